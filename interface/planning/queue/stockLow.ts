// Filaments of the account at or below their low-stock threshold, announced on
// the event bus every time the queue is recalculated.
import { query } from "../../shell/data";
import { eventBus } from "../../shell/notices/eventBus";

export async function checkAndEmitStockLow(userId: string): Promise<string[]> {
  const rows = await query<{ id: string; weight_current_g: number; low_stock_threshold_g: number }>(
    `SELECT id, weight_current_g, low_stock_threshold_g FROM filaments
      WHERE user_id = ? AND low_stock_threshold_g > 0 AND weight_current_g <= low_stock_threshold_g
      ORDER BY rowid`,
    [userId],
  );
  for (const r of rows) {
    eventBus.emit({ type: "stock_low", itemId: r.id, currentQty: Number(r.weight_current_g), threshold: Number(r.low_stock_threshold_g) });
  }
  return rows.map((r) => r.id);
}
