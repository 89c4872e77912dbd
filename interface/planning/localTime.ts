// Local calendar days as instants. Days the user sees ("today", a from and a
// to date) are the machine's local days; the database compares instants, so
// each bound becomes an ISO text in UTC.

import { parseDateValue } from "../shell/format/dates";

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Midnight of the local day that holds `now`. */
export function localMidnight(now: Date): Date {
  const midnight = new Date(now.getTime());
  midnight.setHours(0, 0, 0, 0);
  return midnight;
}

/** The local calendar date of an instant, as YYYY-MM-DD. */
export function localDateText(at: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
}

/** The first instant of a local calendar date given as YYYY-MM-DD; refuses anything else. */
export function localDayStart(day: string): Date {
  const match = DAY.exec(day.trim());
  const date = match ? new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])) : null;
  if (!match || !date || date.getDate() !== Number(match[3]) || date.getMonth() !== Number(match[2]) - 1) {
    throw new Error(`Not a calendar date (YYYY-MM-DD): ${day}`);
  }
  date.setFullYear(Number(match[1]));
  return date;
}

/** The first instant of the local day after the given one (the exclusive end of that day). */
export function localDayEnd(day: string): Date {
  const start = localDayStart(day);
  return new Date(start.getFullYear(), start.getMonth(), start.getDate() + 1);
}

/** The first instant of a local calendar month (1 to 12) and of the month after it. */
export function localMonthInstants(year: number, month: number): { from: Date; until: Date } {
  return { from: new Date(year, month - 1, 1), until: new Date(year, month, 1) };
}

/** Minutes since local midnight. */
export function localMinuteOfDay(at: Date): number {
  return at.getHours() * 60 + at.getMinutes();
}

/** "HH:MM" (00:00 to 23:59) as minutes since midnight; null for anything else. */
export function parseClockTime(text: string | null | undefined): number | null {
  const match = /^(\d{2}):(\d{2})$/.exec(String(text ?? "").trim());
  if (!match) return null;
  const [hours, minutes] = [Number(match[1]), Number(match[2])];
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : null;
}

/**
 * The instant by which something due at `text` must be done: a calendar date
 * covers its whole local day, a timestamp is that instant; null when empty or no date.
 */
export function dueInstant(text: string | null | undefined): Date | null {
  const value = String(text ?? "").trim();
  if (DAY.test(value)) {
    try {
      return localDayEnd(value);
    } catch {
      return null;
    }
  }
  return parseDateValue(value);
}
