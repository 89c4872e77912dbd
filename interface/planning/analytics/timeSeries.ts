// Daily figures of one metric over a span, folded into weeks or months when
// the span is long enough that daily points would crowd the chart.
import { query, type SqlValue } from "../../shell/data/db";
import { COMPLETED_JOB, money, num, oneDecimal, orderPlnSql } from "./analyticsSql";
import { addDays, instantOf, mondayOf, monthStartOf, utcDayOf } from "./calendar";
import type { TimeSeriesPoint } from "./types";

export type SeriesMetric = "revenue" | "orders" | "print_hours" | "filament_usage";

interface MetricQuery {
  sql: string;
  round: (value: number) => number;
}

// Each query groups by the UTC day of its date column; `?` are the account,
// the first day and the day after the last.
const METRICS: Record<SeriesMetric, MetricQuery> = {
  revenue: {
    sql: `SELECT date(o.created_at) AS day, SUM(${orderPlnSql("o")}) AS value FROM orders o
          WHERE o.user_id = ? AND o.status <> 'cancelled' AND o.created_at >= ? AND o.created_at < ? GROUP BY day`,
    round: money,
  },
  orders: {
    sql: `SELECT date(created_at) AS day, COUNT(*) AS value FROM orders
          WHERE user_id = ? AND status <> 'cancelled' AND created_at >= ? AND created_at < ? GROUP BY day`,
    round: (v) => v,
  },
  print_hours: {
    sql: `SELECT date(created_at) AS day, SUM(duration_minutes) / 60.0 AS value FROM print_jobs
          WHERE user_id = ? AND status IN ${COMPLETED_JOB} AND created_at >= ? AND created_at < ? GROUP BY day`,
    round: oneDecimal,
  },
  filament_usage: {
    sql: `SELECT date(created_at) AS day, SUM(ABS(quantity)) AS value FROM movement_ledger
          WHERE user_id = ? AND movement_type IN ('consumption', 'release') AND created_at >= ? AND created_at < ? GROUP BY day`,
    round: money,
  },
};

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
  const params: SqlValue[] = [userId, first, addDays(last, 1)];
  const rows = await query<{ day: string | null; value: number | null }>(sql, params);
  const daily = rows
    .filter((r): r is { day: string; value: number | null } => typeof r.day === "string")
    .map((r) => ({ date: r.day, value: num(r.value) }));
  return aggregateSeries(daily, spanInDays(from, to)).map((p) => ({ date: p.date, value: round(p.value) }));
}
