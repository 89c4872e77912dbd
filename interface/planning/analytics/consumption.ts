// Filament consumption: average daily use, stock-out forecasts with reorder
// points, and the alerts the dashboard raises from them.
import { query } from "../../shell/data/db";
import { checkCount, lastDays, money, num } from "./analyticsSql";
import { addDays, todayIso } from "./calendar";
import { byDaysThenName, daysUntilStockout, wholeDays } from "./stockoutPredictions";
import type { AlertSeverity, ConsumptionForecast, StockoutAlert } from "./types";

const CONSUMING = "('consumption', 'release', 'sale', 'internal_consumption')";
const DEFAULT_LEAD_DAYS = 7;
const SAFETY_DAYS = 7;
const ALERT_WITHIN_DAYS = 14;

function consumedSql(itemColumn: string, userColumn: string): string {
  return `(SELECT SUM(ABS(m.quantity)) FROM movement_ledger m
            WHERE m.item_id = ${itemColumn} AND m.created_at >= ? AND m.created_at < ? AND m.user_id = ${userColumn}
              AND m.movement_type IN ${CONSUMING})`;
}

export async function getAverageDailyConsumption(userId: string, itemId: string, days = 30, today: string = todayIso()): Promise<number> {
  checkCount("days", days, 3650);
  const window = lastDays(today, days);
  const [row] = await query<{ consumed: number | null }>(`SELECT ${consumedSql("?", "?")} AS consumed`, [
    itemId, window.from, window.until, userId,
  ]);
  return num(row.consumed) / days;
}

type ForecastRow = {
  id: string; name: string; weight: number; reorder_point_g: number | null; lead_time_days: number | null; consumed: number | null;
};

/** Forecasts of the account's filaments: those named only when `ids` is given, and those the outer condition keeps. */
async function readForecasts(userId: string, today: string, ids: readonly string[] | null, outer = ""): Promise<ConsumptionForecast[]> {
  const window = lastDays(today, 30);
  const only = ids ? ` AND f.id IN (${ids.map(() => "?").join(", ")})` : "";
  const rows = await query<ForecastRow>(
    `SELECT id, name, weight, reorder_point_g, lead_time_days, consumed FROM (
       SELECT f.id, f.name, f.weight_current_g AS weight, f.reorder_point_g, f.lead_time_days,
              ${consumedSql("f.id", "f.user_id")} AS consumed
         FROM filaments f WHERE f.user_id = ?${only})${outer ? ` WHERE ${outer}` : ""}`,
    [window.from, window.until, userId, ...(ids ?? [])],
  );
  const forecasts = rows.map((r): ConsumptionForecast => {
    const weight = num(r.weight);
    const dailyUse = num(r.consumed) / 30;
    const lead = r.lead_time_days === null ? DEFAULT_LEAD_DAYS : num(r.lead_time_days);
    const reorderPoint = r.reorder_point_g === null ? dailyUse * lead + dailyUse * SAFETY_DAYS : num(r.reorder_point_g);
    const days = daysUntilStockout(weight, dailyUse);
    const remaining = days === null ? null : wholeDays(days);
    return {
      filament_id: r.id,
      filament_name: r.name,
      current_weight_g: weight,
      avg_daily_consumption_g: money(dailyUse),
      days_until_stockout: remaining,
      reorder_point_g: money(reorderPoint),
      needs_reorder: reorderPoint > 0 && weight <= reorderPoint,
      predicted_stockout_date: remaining === null ? null : addDays(today, remaining),
    };
  });
  return forecasts.sort(byDaysThenName((f) => f.days_until_stockout, (f) => f.filament_name));
}

/** The forecasts of the account's filaments; of those named only (a page of them) when `filamentIds` is given. */
export async function getConsumptionForecasts(userId: string, today: string = todayIso(), filamentIds?: readonly string[]): Promise<ConsumptionForecast[]> {
  if (filamentIds && filamentIds.length === 0) return [];
  return readForecasts(userId, today, filamentIds ?? null);
}

export function alertSeverity(days: number): AlertSeverity | null {
  if (days <= 3) return "critical";
  if (days <= 7) return "warning";
  if (days <= ALERT_WITHIN_DAYS) return "info";
  return null;
}

/** The alerts the forecasts raise: reorder due or stock-out within 14 days, the soonest first. */
export function alertsOf(forecasts: readonly ConsumptionForecast[]): StockoutAlert[] {
  const alerts: StockoutAlert[] = [];
  for (const f of forecasts) {
    const soon = f.days_until_stockout !== null && f.days_until_stockout <= ALERT_WITHIN_DAYS;
    if (!f.needs_reorder && !soon) continue;
    const days = f.days_until_stockout ?? 0;
    const severity = alertSeverity(days);
    if (severity) alerts.push({ filament_id: f.filament_id, filament_name: f.filament_name, days_until_stockout: days, severity });
  }
  return alerts.sort(byDaysThenName((a) => a.days_until_stockout, (a) => a.filament_name));
}

// The filaments that can raise an alert, so the others never leave the database:
// with use, stock for under 15 days (half a day over what rounds to 14); without,
// only a reorder point the stock has reached (the point computed from use is then 0).
const MAY_ALERT = `(consumed > 0 AND weight * 30 < ${ALERT_WITHIN_DAYS + 1} * consumed)
   OR (COALESCE(consumed, 0) = 0 AND reorder_point_g > 0 AND weight <= reorder_point_g)`;

export async function getStockoutAlerts(userId: string, today: string = todayIso()): Promise<StockoutAlert[]> {
  return alertsOf(await readForecasts(userId, today, null, MAY_ALERT));
}
