// Times of the sample rows, relative to the moment of seeding so that the
// pages always show a farm that is busy "today".
import { todayIso } from "../../finance/currencies";

export interface DemoClock {
  /** The seeding instant, ISO. */
  now: string;
  /** Today's local calendar date. */
  today: string;
  /** The instant `daysAgo` days before today at `hour`:00 local time, ISO (negative: ahead). */
  at(daysAgo: number, hour: number): string;
  /** The local calendar date of that instant. */
  dateAt(daysAgo: number, hour: number): string;
  /** The seeding instant as a column default writes it ("YYYY-MM-DD HH:MM:SS", UTC). */
  stamp: string;
  /** An instant of `at` as a column default writes it. */
  stampAt(daysAgo: number, hour: number): string;
}

/**
 * An instant as SQLite's datetime('now') writes it. The stamps of rows whose pages leave them
 * to the column default take this form, so sample rows sort among the user's own as theirs do.
 */
export const columnDefaultStamp = (iso: string): string => `${iso.slice(0, 10)} ${iso.slice(11, 19)}`;

export function demoClock(now: Date): DemoClock {
  const local = (daysAgo: number, hour: number) =>
    new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysAgo, hour, 0, 0, 0);
  return {
    now: now.toISOString(),
    today: todayIso(now),
    at: (daysAgo, hour) => local(daysAgo, hour).toISOString(),
    dateAt: (daysAgo, hour) => todayIso(local(daysAgo, hour)),
    stamp: columnDefaultStamp(now.toISOString()),
    stampAt: (daysAgo, hour) => columnDefaultStamp(local(daysAgo, hour).toISOString()),
  };
}
