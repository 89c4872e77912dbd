// Calendar dates (YYYY-MM-DD) as the user's own calendar counts them.
import { localToday } from "../shell/spreadsheet/exportWorkbook";

/** Today's local calendar date at the instant. */
export const localDate = (now: Date) => localToday(now);

/** The calendar date `days` after the given one. */
export function addDays(date: string, days: number): string {
  const [y, m, d] = date.split("-").map(Number);
  const next = new Date(Date.UTC(y, m - 1, d + days));
  return next.toISOString().slice(0, 10);
}
