// Revenue forecast: a least-squares line through the daily order totals of the
// last 180 days, extended day by day past the last day with orders.
import { query } from "../../shell/data/db";
import { checkCount, clamp, lastDays, money, num } from "./analyticsSql";
import { addDays, daysBetween, todayIso } from "./calendar";
import { periodsTable } from "./keptQuarters";
import type { RevenueForecast } from "./types";

export const MIN_DATA_DAYS = 30;
const HISTORY_DAYS = 180;

export interface LinearTrend {
  slope: number;
  intercept: number;
  r2: number;
}

/** Least-squares fit of y over x; a fit with no spread in y (or in x) counts as exact. */
export function linearTrend(points: readonly { x: number; y: number }[]): LinearTrend {
  const n = points.length;
  if (n === 0) return { slope: 0, intercept: 0, r2: 1 };
  const meanX = points.reduce((s, p) => s + p.x, 0) / n;
  const meanY = points.reduce((s, p) => s + p.y, 0) / n;
  const sxy = points.reduce((s, p) => s + p.x * p.y, 0) - n * meanX * meanY;
  const sxx = points.reduce((s, p) => s + p.x * p.x, 0) - n * meanX * meanX;
  if (n === 1 || sxx === 0) return { slope: 0, intercept: meanY, r2: 1 };
  const slope = sxy / sxx;
  const intercept = meanY - slope * meanX;
  const total = points.reduce((s, p) => s + (p.y - meanY) ** 2, 0);
  const residual = points.reduce((s, p) => s + (p.y - (slope * p.x + intercept)) ** 2, 0);
  return { slope, intercept, r2: total === 0 ? 1 : 1 - residual / total };
}

function emptyForecast(): RevenueForecast {
  return { dates: [], values: [], confidence: 0, minDataDays: MIN_DATA_DAYS, hasEnoughData: false };
}

export async function getRevenueForecast(userId: string, days: number, today: string = todayIso()): Promise<RevenueForecast> {
  checkCount("days", days, 3650);
  const window = lastDays(today, HISTORY_DAYS);
  // Per local day from the totals the schema keeps: the quarters of each day of the window, not its orders.
  const periods = periodsTable(window.from, addDays(window.until, -1), "day");
  const rows = await query<{ day: string | null; total: number | null }>(
    `WITH ${periods.sql}
     SELECT p.label AS day, SUM(o.pln_total) AS total
       FROM periods p CROSS JOIN order_created_quarters o ON o.user_id = ? AND o.quarter >= p.f AND o.quarter < p.u
      GROUP BY 1 ORDER BY 1`,
    [periods.param, userId],
  );
  const daily = rows.filter((r): r is { day: string; total: number | null } => typeof r.day === "string");
  if (daily.length < MIN_DATA_DAYS) return emptyForecast();
  const first = daily[0].day;
  const last = daily[daily.length - 1].day;
  const trend = linearTrend(daily.map((r) => ({ x: daysBetween(first, r.day), y: num(r.total) })));
  const span = daysBetween(first, last);
  const dates: string[] = [];
  const values: number[] = [];
  for (let k = 1; k <= days; k++) {
    dates.push(addDays(last, k));
    values.push(money(Math.max(0, trend.slope * (span + k) + trend.intercept)));
  }
  return { dates, values, confidence: clamp(trend.r2, 0, 1), minDataDays: MIN_DATA_DAYS, hasEnoughData: true };
}
