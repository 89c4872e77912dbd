// The six farm indicators of the analytics page, read in one statement.
import { query } from "../../shell/data/db";
import { clamp, lastDays, money, num, oneDecimal, ratio } from "./analyticsSql";
import { todayIso } from "./calendar";
import { localDaysQuarters } from "./keptQuarters";
import { localDayStart } from "../localTime";
import { instantRange } from "../../shell/data/stampBound";
import type { AnalyticsKpi, Trend } from "./types";

type KpiRow = {
  printers: number;
  /** The orders the PLN total counts (a foreign one without a rate is in neither). */
  order_count: number;
  order_total: number | null;
  prev_order_total: number | null;
  order_filament: number | null;
  prev_order_filament: number | null;
  fulfillment_days: number | null;
  scheduled_hours: number | null;
  job_filament: number | null;
};

/** "up" above 105 % of the earlier value, "down" below 95 % of it. */
export function marginTrend(current: number, previous: number): Trend {
  if (current > previous * 1.05) return "up";
  if (current < previous * 0.95) return "down";
  return "flat";
}

/**
 * Filament cost as a percentage of the orders' total, rounded once to one decimal as every
 * percentage is (the page shows it with one); 0 without revenue.
 */
export function filamentCostShare(filamentCost: number, revenue: number): number {
  return oneDecimal(Math.max(0, ratio(filamentCost, revenue) * 100));
}

export async function getBusinessKpis(userId: string, today: string = todayIso()): Promise<AnalyticsKpi[]> {
  const month = lastDays(today, 30);
  const before = lastDays(today, 60).from; // the 30 days ahead of `month`
  const week = lastDays(today, 7);
  // Orders, their linked jobs' filament, fulfilment times and completed jobs are read from
  // the totals the schema keeps by quarter hour (a local day is the quarters between its
  // bounds, whatever the farm's size); schedules are reached per printer on
  // (printer_id, start_time), a week's range each.
  const [monthFrom, monthUntil] = localDaysQuarters(month.from, month.until);
  const [beforeFrom] = localDaysQuarters(before, month.from);
  const scheduled = instantRange("s.start_time", localDayStart(week.from), localDayStart(week.until));
  const quarters = "user_id = ? AND quarter >= ? AND quarter < ?";
  const [row] = await query<KpiRow>(
    `SELECT
       (SELECT COUNT(*) FROM printers WHERE user_id = ?) AS printers,
       (SELECT SUM(n - unrated_n) FROM order_created_quarters WHERE ${quarters}) AS order_count,
       (SELECT SUM(pln_total) FROM order_created_quarters WHERE ${quarters}) AS order_total,
       (SELECT SUM(pln_total) FROM order_created_quarters WHERE ${quarters}) AS prev_order_total,
       (SELECT SUM(job_filament) FROM order_created_quarters WHERE ${quarters}) AS order_filament,
       (SELECT SUM(job_filament) FROM order_created_quarters WHERE ${quarters}) AS prev_order_filament,
       (SELECT SUM(days) / SUM(n) FROM order_completed_quarters WHERE ${quarters}) AS fulfillment_days,
       (SELECT SUM((julianday(s.end_time) - julianday(s.start_time)) * 24)
          FROM printers p CROSS JOIN scheduled_jobs s ON s.printer_id = p.id
         WHERE p.user_id = ? AND +s.user_id = ? AND ${scheduled.sql}) AS scheduled_hours,
       (SELECT SUM(filament_cost) FROM print_job_created_quarters WHERE ${quarters}) AS job_filament`,
    [
      userId,
      userId, monthFrom, monthUntil,
      userId, monthFrom, monthUntil,
      userId, beforeFrom, monthFrom,
      userId, monthFrom, monthUntil,
      userId, beforeFrom, monthFrom,
      userId, monthFrom, monthUntil,
      userId, userId, ...scheduled.params,
      userId, monthFrom, monthUntil,
    ],
  );
  const printers = num(row.printers);
  const orders = num(row.order_count);
  const revenue = num(row.order_total);
  const margin = Math.max(0, revenue - num(row.order_filament));
  const previousMargin = Math.max(0, num(row.prev_order_total) - num(row.prev_order_filament));
  // Without printers nothing can have been scheduled on them: 0 %, not a division by zero.
  const utilization = printers === 0 ? 0 : clamp((num(row.scheduled_hours) / (printers * 7 * 24)) * 100, 0, 100);
  return [
    { key: "revenue_per_printer_month", label: "Revenue / Printer / Month", value: money(revenue / Math.max(1, printers)), unit: "PLN", periodDays: 30 },
    { key: "avg_order_value", label: "Avg Order Value", value: money(ratio(revenue, orders)), unit: "PLN", periodDays: 30 },
    { key: "avg_fulfillment_time", label: "Avg Fulfillment Time", value: oneDecimal(num(row.fulfillment_days)), unit: "days", periodDays: 30 },
    { key: "utilization", label: "Printer Utilization", value: oneDecimal(utilization), unit: "%", periodDays: 7 },
    {
      key: "filament_cost_pct", label: "Filament Cost %",
      value: filamentCostShare(num(row.job_filament), revenue), unit: "%", periodDays: 30,
    },
    { key: "margin_trend", label: "Margin Trend", value: money(margin), unit: "PLN", trend: marginTrend(margin, previousMargin), periodDays: 30 },
  ];
}
