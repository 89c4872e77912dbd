// Pure rules of recurring orders: due dates, the items kept in the notes and
// the monthly value of a template.
import { roundMoney } from "../shell/money";

export const RECURRING_FREQUENCIES = ["weekly", "biweekly", "monthly", "quarterly", "custom"] as const;
export type RecurringFrequency = (typeof RECURRING_FREQUENCIES)[number];

export interface RecurringItem {
  model_id: string | null;
  quantity: number;
  unit_price: number;
}

const DAY_MS = 86_400_000;
const ITEMS_OPEN = "<!--ITEMS:";
const ITEMS_CLOSE = "-->";

function parseDay(date: string): { y: number; m: number; d: number } {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) throw new Error(`Invalid date ${date}`);
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const check = new Date(Date.UTC(y, m - 1, d));
  if (check.getUTCFullYear() !== y || check.getUTCMonth() !== m - 1 || check.getUTCDate() !== d) throw new Error(`Invalid date ${date}`);
  return { y, m, d };
}

const isoDay = (ms: number) => new Date(ms).toISOString().slice(0, 10);

function addMonths(date: string, months: number): string {
  const { y, m, d } = parseDay(date);
  const target = m - 1 + months;
  const lastDay = new Date(Date.UTC(y, target + 1, 0)).getUTCDate();
  return isoDay(Date.UTC(y, target, Math.min(d, lastDay)));
}

/** Days between occurrences of a "custom" template: its interval, 30 when it has none. */
export function customIntervalDays(intervalDays: number | null | undefined): number {
  return intervalDays != null && Number.isInteger(intervalDays) && intervalDays > 0 ? intervalDays : 30;
}

/** The next due date after `date`: months keep their day or take the last day of a shorter month. */
export function computeNextDueDate(date: string, frequency: string, intervalDays?: number | null): string {
  const { y, m, d } = parseDay(date);
  const start = Date.UTC(y, m - 1, d);
  switch (frequency) {
    case "weekly":
      return isoDay(start + 7 * DAY_MS);
    case "biweekly":
      return isoDay(start + 14 * DAY_MS);
    case "monthly":
      return addMonths(date, 1);
    case "quarterly":
      return addMonths(date, 3);
    default: {
      return isoDay(start + customIntervalDays(intervalDays) * DAY_MS);
    }
  }
}

function isItem(value: unknown): value is RecurringItem {
  if (typeof value !== "object" || value === null) return false;
  const v = value as Record<string, unknown>;
  return (v.model_id === null || v.model_id === undefined || typeof v.model_id === "string")
    && typeof v.quantity === "number" && Number.isFinite(v.quantity)
    && typeof v.unit_price === "number" && Number.isFinite(v.unit_price);
}

/** The items of the first marker in the notes; null without a marker or when it does not hold a list of items. */
export function parseRecurringItems(notes: string | null | undefined): RecurringItem[] | null {
  if (!notes) return null;
  const open = notes.indexOf(ITEMS_OPEN);
  if (open < 0) return null;
  const close = notes.indexOf(ITEMS_CLOSE, open + ITEMS_OPEN.length);
  if (close < 0) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(notes.slice(open + ITEMS_OPEN.length, close));
  } catch {
    return null;
  }
  if (!Array.isArray(parsed) || !parsed.every(isItem)) return null;
  return parsed.map((i) => ({ model_id: i.model_id ?? null, quantity: i.quantity, unit_price: i.unit_price }));
}

/** Template notes: the user's notes, a line break and the items marker; the marker alone without notes. */
export function notesWithItems(notes: string | null | undefined, items: readonly RecurringItem[]): string {
  const marker = `${ITEMS_OPEN}${JSON.stringify(items)}${ITEMS_CLOSE}`;
  const text = (notes ?? "").trim();
  return text ? `${text}\n${marker}` : marker;
}

/** The user's notes of a template, without the items marker. */
export function notesWithoutItems(notes: string | null | undefined): string {
  if (!notes) return "";
  return notes.replace(/\n?<!--ITEMS:[\s\S]*?-->/, "").trim();
}

export function itemsTotal(items: readonly RecurringItem[]): number {
  return roundMoney(items.reduce((sum, i) => sum + i.quantity * i.unit_price, 0));
}

/** How many occurrences fall in a month. */
export function monthlyFactor(frequency: string, intervalDays: number | null | undefined): number {
  switch (frequency) {
    case "weekly":
      return 4;
    case "biweekly":
      return 2;
    case "monthly":
      return 1;
    case "quarterly":
      return 1 / 3;
    default:
      // The interval the generation uses, so the forecast counts what is generated.
      return 30 / customIntervalDays(intervalDays);
  }
}

/** The frequency's label key. */
export function frequencyKey(frequency: string): string {
  const known: Record<string, string> = {
    weekly: "orders.frequencyWeekly", biweekly: "orders.frequencyBiweekly",
    monthly: "orders.frequencyMonthly", quarterly: "orders.frequencyQuarterly",
  };
  return known[frequency] ?? "orders.frequencyCustom";
}
