// Calendar-day arithmetic on YYYY-MM-DD texts, done in UTC so that no local
// offset or daylight-saving change shifts a day. "Today" is handed in by the
// caller (the local calendar date), which keeps every figure reproducible.
import { todayIso } from "../../finance/currencies";
import { localDateText } from "../localTime";

export { todayIso };

const DAY_MS = 86_400_000;
const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

function toUtc(day: string): number {
  const m = DAY.exec(day);
  if (!m) throw new Error(`Not a calendar date (YYYY-MM-DD): ${day}`);
  const ms = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  if (new Date(ms).toISOString().slice(0, 10) !== day) throw new Error(`Not a calendar date (YYYY-MM-DD): ${day}`);
  return ms;
}

function fromUtc(ms: number): string {
  return new Date(ms).toISOString().slice(0, 10);
}

/** The day itself when it is a real YYYY-MM-DD date; otherwise an error. */
export function checkDay(day: string): string {
  toUtc(day);
  return day;
}

export function addDays(day: string, days: number): string {
  return fromUtc(toUtc(day) + days * DAY_MS);
}

/** Same day of the month `months` later (negative: earlier); an overflow rolls into the next month as SQLite's date() does. */
export function addMonths(day: string, months: number): string {
  const d = new Date(toUtc(day));
  return fromUtc(Date.UTC(d.getUTCFullYear(), d.getUTCMonth() + months, d.getUTCDate()));
}

/** Whole days from `from` to `to` (negative when `to` is earlier). */
export function daysBetween(from: string, to: string): number {
  return Math.round((toUtc(to) - toUtc(from)) / DAY_MS);
}

export function mondayOf(day: string): string {
  const ms = toUtc(day);
  const sinceMonday = (new Date(ms).getUTCDay() + 6) % 7;
  return fromUtc(ms - sinceMonday * DAY_MS);
}

export function monthStartOf(day: string): string {
  return `${checkDay(day).slice(0, 7)}-01`;
}

/** The instant as a number of milliseconds; a bare date counts from its UTC midnight. */
export function instantOf(value: string | Date): number {
  const ms = value instanceof Date ? value.getTime() : Date.parse(value);
  if (!Number.isFinite(ms)) throw new Error(`Not a date or instant: ${String(value)}`);
  return ms;
}

/** The UTC calendar date of an instant or a date. */
export function utcDayOf(value: string | Date): string {
  return fromUtc(instantOf(value));
}

/** The local calendar date of an instant; a bare date is that date itself. */
export function localDayOf(value: string | Date): string {
  if (typeof value === "string" && DAY.test(value)) return checkDay(value);
  return localDateText(new Date(instantOf(value)));
}
