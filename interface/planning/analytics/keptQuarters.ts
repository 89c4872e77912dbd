// The order and job totals the schema keeps are keyed by the UTC quarter hour of their instant
// ("YYYY-MM-DD HH:MM", the minutes 00, 15, 30 or 45). Every zone's midnight falls on a quarter
// hour in UTC, so a local day, month or run of days is exactly the kept quarters from the key of
// its first instant (inclusive) to the key of the instant after it (exclusive).
import { localDayStart } from "../localTime";
import { stampBoundAfter, stampBoundBefore } from "../../shell/data/stampBound";
import { addDays, checkDay, mondayOf, monthStartOf } from "./calendar";

const QUARTER_MS = 15 * 60_000;

/** The key of the first kept quarter that starts at or after `instant`. */
export function quarterKey(instant: Date): string {
  const iso = new Date(Math.ceil(instant.getTime() / QUARTER_MS) * QUARTER_MS).toISOString();
  return `${iso.slice(0, 10)} ${iso.slice(11, 16)}`;
}

/** The keys bounding the local days from `fromDay` (inclusive) to `untilDay` (exclusive), both YYYY-MM-DD. */
export function localDaysQuarters(fromDay: string, untilDay: string): [string, string] {
  return [quarterKey(localDayStart(fromDay)), quarterKey(localDayStart(untilDay))];
}

export type PeriodUnit = "day" | "week" | "month";

export interface LocalPeriod {
  /** The period's first day (a week's Monday, a month's first day), the label its figures carry. */
  label: string;
  /** First day inside and first day after, local calendar dates. */
  fromDay: string;
  untilDay: string;
}

/** The local days, weeks or months that hold the days from `first` to `last` (both included), in order. */
export function localPeriods(first: string, last: string, unit: PeriodUnit): LocalPeriod[] {
  checkDay(first);
  checkDay(last);
  const startOf = unit === "day" ? (day: string) => day : unit === "week" ? mondayOf : monthStartOf;
  const next = (start: string) =>
    unit === "day" ? addDays(start, 1) : unit === "week" ? addDays(start, 7) : monthStartOf(addDays(start, 31));
  const periods: LocalPeriod[] = [];
  for (let start = startOf(first); start <= last; start = next(start)) {
    periods.push({ label: start, fromDay: start, untilDay: next(start) });
  }
  return periods;
}

/**
 * A `periods` table for one statement, read from one JSON parameter: per period clipped to the
 * days from `first` to `last`, its `label`, the quarter keys `f` and `u` bounding it in the kept
 * totals, and for rows compared as instants its first instant and the one after (`fi`, `ui`,
 * ISO texts) with the bare dates that bound them by text (`ft`, `ut`, see stampBound).
 */
export function periodsTable(first: string, last: string, unit: PeriodUnit): { sql: string; param: string } {
  const end = addDays(last, 1);
  const rows = localPeriods(first, last, unit).map((p) => {
    const from = localDayStart(p.fromDay < first ? first : p.fromDay);
    const until = localDayStart(p.untilDay > end ? end : p.untilDay);
    return [p.label, quarterKey(from), quarterKey(until), from.toISOString(), until.toISOString(), stampBoundBefore(from), stampBoundAfter(until)];
  });
  const columns = ["label", "f", "u", "fi", "ui", "ft", "ut"];
  return {
    sql: `periods(${columns.join(", ")}) AS (SELECT ${columns.map((_, i) => `value ->> ${i}`).join(", ")} FROM json_each(?))`,
    param: JSON.stringify(rows),
  };
}
