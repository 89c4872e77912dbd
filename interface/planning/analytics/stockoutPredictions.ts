// When each filament runs out at the pace of the last 30 days.
import { query } from "../../shell/data/db";
import { roundMoney } from "../../shell/money";
import { lastDays, money, num } from "./analyticsSql";
import { addDays, todayIso } from "./calendar";
import type { StockoutPrediction } from "./types";

const REORDER_WITHIN_DAYS = 14;

/** Days the stock lasts at the daily use; null when nothing is used (it never runs out). */
export function daysUntilStockout(stock: number, dailyUse: number): number | null {
  if (!Number.isFinite(stock) || !Number.isFinite(dailyUse)) {
    throw new Error(`Stock and daily use must be numbers, got ${String(stock)} and ${String(dailyUse)}`);
  }
  return dailyUse <= 0 ? null : stock / dailyUse;
}

/** Whole days, halves away from zero. */
export const wholeDays = (days: number): number => roundMoney(days, 0);

/** Nulls (no stock-out) after every number, numbers ascending. */
export function byDaysThenName<T>(days: (t: T) => number | null, name: (t: T) => string): (a: T, b: T) => number {
  return (a, b) => {
    const da = days(a);
    const db = days(b);
    if (da !== db) {
      if (da === null) return 1;
      if (db === null) return -1;
      return da - db;
    }
    return name(a).localeCompare(name(b));
  };
}

// Stock lasts under 15 days at the daily use (consumed / 30): a margin of half a
// day over the 14 that rounding can reach, so the rules below still decide.
const MAY_NEED_REORDER = "consumed > 0 AND stock * 30 < 15 * consumed";

async function readPredictions(userId: string, today: string, reorderOnly: boolean): Promise<StockoutPrediction[]> {
  const window = lastDays(today, 30);
  // One ranged look-up per filament on the ledger's (item_id, created_at) index.
  const rows = await query<{ id: string; name: string; stock: number; consumed: number | null }>(
    `SELECT id, name, stock, consumed FROM (
       SELECT f.id, f.name, f.weight_current_g AS stock,
              (SELECT SUM(ABS(m.quantity)) FROM movement_ledger m
                WHERE m.item_id = f.id AND m.created_at >= ? AND m.created_at < ? AND m.user_id = f.user_id
                  AND m.movement_type IN ('consumption', 'release', 'sale')) AS consumed
         FROM filaments f WHERE f.user_id = ?)${reorderOnly ? ` WHERE ${MAY_NEED_REORDER}` : ""}`,
    [window.from, window.until, userId],
  );
  const predictions = rows.map((r): StockoutPrediction => {
    const stock = num(r.stock);
    const dailyUse = num(r.consumed) / 30;
    const days = daysUntilStockout(stock, dailyUse);
    const remaining = days === null ? null : wholeDays(days);
    return {
      itemId: r.id,
      itemName: r.name,
      currentStock: stock,
      avgDailyConsumption: money(dailyUse),
      predictedStockOutDate: remaining === null ? "N/A" : addDays(today, remaining),
      daysRemaining: remaining,
      needsReorder: remaining !== null && remaining <= REORDER_WITHIN_DAYS,
    };
  });
  return predictions.sort(byDaysThenName((p) => p.daysRemaining, (p) => p.itemName));
}

/** Every filament of the account, the soonest stock-out first. */
export function getStockoutPredictions(userId: string, today: string = todayIso()): Promise<StockoutPrediction[]> {
  return readPredictions(userId, today, false);
}

/** The predictions that need reordering; the rest never leave the database. */
export async function getReorderPredictions(userId: string, today: string = todayIso()): Promise<StockoutPrediction[]> {
  return (await readPredictions(userId, today, true)).filter((p) => p.needsReorder);
}
