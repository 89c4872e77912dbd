// The dashboard's reads, each over the signed-in account's rows only.
import { query } from "../../shell/data/db";
import { salesSince } from "./salesSince";

export interface Indicators {
  sales30d: number;
  profit30d: number;
  activePrints: number;
  itemsInStock: number;
  openOrders: number;
  lowFilament: number;
}

/** The six indicators in one statement; the 30 days end now and are compared as instants, a sale as corrected. */
export async function readIndicators(userId: string, now: Date = new Date()): Promise<Indicators> {
  const sales = salesSince(userId, new Date(now.getTime() - 30 * 86_400_000));
  // Counts by status from those the schema keeps. The sums are rounded to a millionth: the kept
  // hours add the sales in another order than one pass over them would, which moves the last
  // binary digit (and with it a half cent on screen); a millionth is the same whatever the order.
  const rows = await query<Record<string, number | null>>(
    `SELECT
       round((SELECT COALESCE(SUM(total_price + corrections_gross), 0) FROM sales WHERE ${sales.edgeRows})
         + (SELECT COALESCE(SUM(revenue), 0) FROM sales_hour_totals WHERE ${sales.keptHours}), 6) AS sales30d,
       round((SELECT COALESCE(SUM(total_price + corrections_gross - total_cost), 0) FROM sales WHERE ${sales.edgeRows})
         + (SELECT COALESCE(SUM(margin), 0) FROM sales_hour_totals WHERE ${sales.keptHours}), 6) AS profit30d,
       (SELECT COALESCE(SUM(n), 0) FROM print_job_status_counts WHERE user_id = ?1 AND status IN ('queued', 'printing')) AS activePrints,
       (SELECT COALESCE(SUM(quantity), 0) FROM stock WHERE user_id = ?1) AS itemsInStock,
       (SELECT COALESCE(SUM(n), 0) FROM order_status_counts WHERE user_id = ?1 AND status IN ('new', 'in_progress')) AS openOrders,
       (SELECT COUNT(*) FROM filaments WHERE user_id = ?1 AND weight_current_g < low_stock_threshold_g) AS lowFilament`,
    sales.params,
  );
  const r = rows[0] ?? {};
  return {
    sales30d: Number(r.sales30d ?? 0),
    profit30d: Number(r.profit30d ?? 0),
    activePrints: Number(r.activePrints ?? 0),
    itemsInStock: Number(r.itemsInStock ?? 0),
    openOrders: Number(r.openOrders ?? 0),
    lowFilament: Number(r.lowFilament ?? 0),
  };
}

/** Health of one printer from its failure detections, 0 to 100. */
export function printerHealth(detections24h: number, openDetections: number, highestOpenConfidence: number | null): number {
  let score = 100 - 10 * detections24h - 20 * openDetections;
  if ((highestOpenConfidence ?? 0) > 0.9) score -= 30;
  return Math.max(0, Math.min(100, score));
}

export interface PrinterHealthRow {
  id: string;
  name: string;
  detections24h: number;
  health: number;
}

/** Printers watched by the failure-detection server, by name, at most six. */
export async function readPrinterHealth(userId: string, now: Date = new Date()): Promise<PrinterHealthRow[]> {
  const since = new Date(now.getTime() - 86_400_000).toISOString();
  const rows = await query<{ id: string; name: string; recent: number; open: number; top: number | null }>(
    `SELECT p.id, p.name,
       (SELECT COUNT(*) FROM failure_detections d WHERE d.printer_id = p.id AND julianday(d.detected_at) >= julianday(?2)) AS recent,
       (SELECT COUNT(*) FROM failure_detections d WHERE d.printer_id = p.id AND d.resolved_at IS NULL) AS open,
       (SELECT MAX(confidence) FROM failure_detections d WHERE d.printer_id = p.id AND d.resolved_at IS NULL) AS top
     FROM printers p
     WHERE p.user_id = ?1 AND EXISTS (SELECT 1 FROM printer_endpoints e WHERE e.printer_id = p.id AND e.obico_printer_id IS NOT NULL)
     ORDER BY p.name LIMIT 6`,
    [userId, since],
  );
  return rows.map((r) => ({ id: r.id, name: r.name, detections24h: r.recent, health: printerHealth(r.recent, r.open, r.top) }));
}
