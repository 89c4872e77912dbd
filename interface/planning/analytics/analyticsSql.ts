// SQL pieces shared by the analytics functions: which jobs count as completed,
// how a job's or an order's amount becomes PLN, and day windows.
import { plnAmountSql } from "../../finance/currencies";
import { roundMoney } from "../../shell/money";
import { addDays, checkDay } from "./calendar";

export const COMPLETED_JOB = "('finished', 'archived')";

/** An order's total in PLN; NULL for a foreign order without a rate, which PLN sums leave out. */
export function orderPlnSql(alias: string): string {
  return plnAmountSql(`${alias}.total_amount`, `${alias}.fx_rate`, `${alias}.currency`);
}

// A job's currency and rate describe its actual_revenue only; the catalogue
// price and the costs come from the account's PLN settings, so the rate is
// applied to actual_revenue and never to the estimates that stand in for it.
// A foreign actual_revenue without a rate gives NULL: left out, not estimated.
function jobRevenueSql(alias: string, estimate: string): string {
  const actual = plnAmountSql(`${alias}.actual_revenue`, `${alias}.fx_rate`, `${alias}.currency`);
  return `(CASE WHEN ${alias}.actual_revenue IS NOT NULL THEN ${actual} ELSE ${estimate} END)`;
}

/** Job revenue in PLN, estimated from the catalogue price when no revenue was recorded. */
export function catalogRevenueSql(alias: string): string {
  return jobRevenueSql(alias, `${alias}.catalog_price * ${alias}.quantity`);
}

/** Job revenue in PLN, estimated as cost plus 30 % when no revenue was recorded. */
export function costRevenueSql(alias: string): string {
  return jobRevenueSql(alias, `${alias}.total_cost * 1.3`);
}

export interface DayWindow {
  /** First day inside the window (YYYY-MM-DD). */
  from: string;
  /** First day after the window. */
  until: string;
}

// Stamps are stored as "YYYY-MM-DD HH:MM:SS" or as ISO "YYYY-MM-DDTHH:MM:SS.sssZ",
// both UTC. Against bare-date bounds, `col >= from AND col < until` is exact for
// both forms (a stamp of day D sorts after "D" and before "D+1") and keeps the
// column's index usable, which wrapping the column in datetime() would not.

/** The last `days` days before today and today itself. */
export function lastDays(today: string, days: number): DayWindow {
  checkDay(today);
  return { from: addDays(today, -days), until: addDays(today, 1) };
}

/** A whole number in 1..max, or an error naming the argument. */
export function checkCount(name: string, value: number, max: number): number {
  if (!Number.isInteger(value) || value < 1 || value > max) {
    throw new Error(`${name} must be a whole number from 1 to ${max}, got ${String(value)}`);
  }
  return value;
}

/** A finite number read from a row (SQL NULL and absent sums count as 0). */
export function num(value: unknown): number {
  if (value === null || value === undefined) return 0;
  const n = typeof value === "number" ? value : Number(value);
  if (!Number.isFinite(n)) throw new Error(`Not a number in the database: ${String(value)}`);
  return n;
}

export const money = (value: number): number => roundMoney(value, 2);
/** Percentages and hours: one decimal, halves away from zero. */
export const oneDecimal = (value: number): number => roundMoney(value, 1);

/** a / b, or `fallback` when b is 0 (an empty set has no ratio). */
export function ratio(a: number, b: number, fallback = 0): number {
  return b === 0 ? fallback : a / b;
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}
