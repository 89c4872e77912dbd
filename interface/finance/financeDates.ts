// Calendar arithmetic of the finance figures: "today" is the local calendar
// date, and days past due count whole calendar days from the due date.
import { todayIso } from "./currencies";

export { todayIso };

const DAY_MS = 86_400_000;
const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})/;

function dayNumber(date: string): number | null {
  const m = ISO_DATE.exec(date);
  if (!m) return null;
  const t = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Number.isNaN(t) ? null : t / DAY_MS;
}

/** Whole days from the due date to today (negative before it), or null when no date. */
export function daysPastDue(dueDate: string | null | undefined, today: string): number | null {
  if (!dueDate) return null;
  const due = dayNumber(dueDate);
  const now = dayNumber(today);
  return due === null || now === null ? null : now - due;
}

/** The first day of the month and of the next one, "YYYY-MM-DD". */
export function monthBounds(year: number, month: number): { first: string; next: string; last: string } {
  if (!Number.isInteger(year) || !Number.isInteger(month) || month < 1 || month > 12) throw new Error("Invalid month");
  const pad = (n: number) => String(n).padStart(2, "0");
  const nextYear = month === 12 ? year + 1 : year;
  const nextMonth = month === 12 ? 1 : month + 1;
  const lastDay = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return { first: `${year}-${pad(month)}-01`, next: `${nextYear}-${pad(nextMonth)}-01`, last: `${year}-${pad(month)}-${pad(lastDay)}` };
}

/** The local calendar date `days` before `today`. */
export function daysBefore(today: string, days: number): string {
  const n = dayNumber(today);
  if (n === null) throw new Error(`Not a calendar date: ${today}`);
  return new Date((n - days) * DAY_MS).toISOString().slice(0, 10);
}
