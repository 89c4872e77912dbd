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
}

export function demoClock(now: Date): DemoClock {
  const local = (daysAgo: number, hour: number) =>
    new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysAgo, hour, 0, 0, 0);
  return {
    now: now.toISOString(),
    today: todayIso(now),
    at: (daysAgo, hour) => local(daysAgo, hour).toISOString(),
    dateAt: (daysAgo, hour) => todayIso(local(daysAgo, hour)),
  };
}
