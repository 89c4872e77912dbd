// Daily figures of one metric over a span of local calendar days, folded into
// weeks or months when the span is long enough that daily points would crowd the chart.
import { query, type SqlValue } from "../../shell/data/db";
import { money, num, oneDecimal } from "./analyticsSql";
import { addDays, instantOf, localDayOf, mondayOf, monthStartOf } from "./calendar";
import { periodsTable, type PeriodUnit } from "./keptQuarters";
import type { TimeSeriesPoint } from "./types";

export type SeriesMetric = "revenue" | "orders" | "print_hours" | "filament_usage";

interface MetricQuery {
  /** What the periods are joined with and summed, `?` standing for the account. */
  sql: string;
  round: (value: number) => number;
}

// Orders and completed jobs come from the totals the schema keeps by quarter hour, a local
// period being the quarters between its bounds; the ledger's rows are compared as instants.
const keptQuarters = (table: string) => `CROSS JOIN ${table} o ON o.user_id = ? AND o.quarter >= p.f AND o.quarter < p.u`;
const METRICS: Record<SeriesMetric, MetricQuery> = {
  revenue: { sql: `SUM(o.pln_total) AS value FROM periods p ${keptQuarters("order_created_quarters")}`, round: money },
  orders: { sql: `SUM(o.n) AS value FROM periods p ${keptQuarters("order_created_quarters")}`, round: (v) => v },
  print_hours: { sql: `SUM(o.minutes) / 60.0 AS value FROM periods p ${keptQuarters("print_job_created_quarters")}`, round: oneDecimal },
  filament_usage: {
    sql: `SUM(ABS(o.quantity)) AS value FROM periods p CROSS JOIN movement_ledger o
           ON o.user_id = ? AND o.movement_type IN ('consumption', 'release') AND o.created_at >= p.ft AND o.created_at < p.ut
          AND julianday(o.created_at) >= julianday(p.fi) AND julianday(o.created_at) < julianday(p.ui)`,
    round: money,
  },
};

/** The buckets of aggregateSeries for a span: days up to 31 days, weeks up to 90, months beyond. */
function periodUnit(spanDays: number): PeriodUnit {
  return spanDays <= 31 ? "day" : spanDays <= 90 ? "week" : "month";
}

export function isSeriesMetric(metric: string): metric is SeriesMetric {
  return Object.prototype.hasOwnProperty.call(METRICS, metric);
}

/**
 * Daily points unchanged for spans up to 31 days; summed per week (labelled
 * with its Monday) up to 90 days; per month (labelled with its first day) beyond.
 */
export function aggregateSeries(points: readonly TimeSeriesPoint[], spanDays: number): TimeSeriesPoint[] {
  const sorted = [...points].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
  if (spanDays <= 31) return sorted.map((p) => ({ ...p }));
  const labelOf = spanDays <= 90 ? mondayOf : monthStartOf;
  const sums = new Map<string, number>();
  for (const p of sorted) {
    const label = labelOf(p.date);
    sums.set(label, (sums.get(label) ?? 0) + p.value);
  }
  return [...sums].map(([date, value]) => ({ date, value }));
}

/** Span between two instants in whole days, rounded up. */
export function spanInDays(from: string | Date, to: string | Date): number {
  return Math.ceil((instantOf(to) - instantOf(from)) / 86_400_000);
}

export async function getTimeSeries(userId: string, metric: string, from: string | Date, to: string | Date): Promise<TimeSeriesPoint[]> {
  const first = localDayOf(from);
  const last = localDayOf(to);
  if (last < first) throw new Error(`The series ends (${last}) before it starts (${first})`);
  if (!isSeriesMetric(metric)) return [];
  const { sql, round } = METRICS[metric];
  const span = spanInDays(from, to);
  // Formed per local day, week or month in SQL, so that a long span sends a row per bucket.
  const periods = periodsTable(first, last, periodUnit(span));
  const params: SqlValue[] = [periods.param, userId];
  const rows = await query<{ day: string | null; value: number | null }>(`WITH ${periods.sql} SELECT p.label AS day, ${sql} GROUP BY p.label`, params);
  const points = rows
    .filter((r): r is { day: string; value: number | null } => typeof r.day === "string")
    .map((r) => ({ date: r.day, value: num(r.value) }));
  // Already bucketed: this only orders the labels.
  return aggregateSeries(points, span).map((p) => ({ date: p.date, value: round(p.value) }));
}

/**
 * The series with every day (week, month) of the span present and the quiet ones
 * at 0, so that a chart shows the days without orders as the days they are
 * rather than joining the busy days into one line or one dot. No points stay none.
 */
export function fillSeries(points: readonly TimeSeriesPoint[], from: string | Date, to: string | Date): TimeSeriesPoint[] {
  if (points.length === 0) return [];
  const span = spanInDays(from, to);
  const labelOf = span <= 31 ? (day: string) => day : span <= 90 ? mondayOf : monthStartOf;
  const values = new Map(points.map((p) => [p.date, p.value]));
  const filled: TimeSeriesPoint[] = [];
  const last = localDayOf(to);
  for (let day = localDayOf(from); day <= last; day = addDays(day, 1)) {
    const label = labelOf(day);
    if (filled.at(-1)?.date !== label) filled.push({ date: label, value: values.get(label) ?? 0 });
  }
  return filled;
}
