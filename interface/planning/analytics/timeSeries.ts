// Daily figures of one metric over a span, folded into weeks or months when
// the span is long enough that daily points would crowd the chart.
import { query, type SqlValue } from "../../shell/data/db";
import { money, num, oneDecimal } from "./analyticsSql";
import { addDays, instantOf, mondayOf, monthStartOf, utcDayOf } from "./calendar";
import type { TimeSeriesPoint } from "./types";

export type SeriesMetric = "revenue" | "orders" | "print_hours" | "filament_usage";

interface MetricQuery {
  /** The statement, with BUCKET standing for the day, week or month of the row's date. */
  sql: string;
  round: (value: number) => number;
}

// `?` are the account, the first day and the day after the last. Orders and completed jobs
// come from the day totals the schema keeps (`created_day` holds the stamp's first ten
// characters, which the bare-date window compares as the stamp itself; `day` its UTC date).
const KEPT_DAYS = "o.user_id = ? AND o.created_day >= ? AND o.created_day < ?";
const METRICS: Record<SeriesMetric, MetricQuery> = {
  revenue: {
    sql: `SELECT BUCKET AS day, SUM(o.pln_total) AS value FROM order_day_totals o WHERE ${KEPT_DAYS} GROUP BY 1`,
    round: money,
  },
  orders: {
    sql: `SELECT BUCKET AS day, SUM(o.n) AS value FROM order_day_totals o WHERE ${KEPT_DAYS} GROUP BY 1`,
    round: (v) => v,
  },
  print_hours: {
    sql: `SELECT BUCKET AS day, SUM(o.minutes) / 60.0 AS value FROM print_job_day_totals o WHERE ${KEPT_DAYS} GROUP BY 1`,
    round: oneDecimal,
  },
  filament_usage: {
    sql: `SELECT BUCKET AS day, SUM(ABS(o.quantity)) AS value FROM movement_ledger o
          WHERE o.user_id = ? AND o.movement_type IN ('consumption', 'release') AND o.created_at >= ? AND o.created_at < ? GROUP BY day`,
    round: money,
  },
};

// The same buckets as aggregateSeries, formed in SQL so that a long span sends
// one row per week or month rather than one per day. 'weekday 0' moves to the
// coming Sunday (or stays on one); six days back is that week's Monday. The kept
// totals hold the date itself (empty when the stamp has none), the ledger its stamp.
function bucketSql(spanDays: number, metric: SeriesMetric): string {
  const date = metric === "filament_usage" ? "o.created_at" : "NULLIF(o.day, '')";
  if (spanDays <= 31) return `date(${date})`;
  if (spanDays <= 90) return `date(${date}, 'weekday 0', '-6 days')`;
  return `date(${date}, 'start of month')`;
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
  const first = utcDayOf(from);
  const last = utcDayOf(to);
  if (last < first) throw new Error(`The series ends (${last}) before it starts (${first})`);
  if (!isSeriesMetric(metric)) return [];
  const { sql, round } = METRICS[metric];
  const span = spanInDays(from, to);
  const params: SqlValue[] = [userId, first, addDays(last, 1)];
  const rows = await query<{ day: string | null; value: number | null }>(sql.replace("BUCKET", bucketSql(span, metric)), params);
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
  const last = utcDayOf(to);
  for (let day = utcDayOf(from); day <= last; day = addDays(day, 1)) {
    const label = labelOf(day);
    if (filled.at(-1)?.date !== label) filled.push({ date: label, value: values.get(label) ?? 0 });
  }
  return filled;
}
