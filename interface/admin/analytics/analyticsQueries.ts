// The analytics page's reads beyond the analytics functions: quote accuracy,
// the pricing panel, the three reports and the margin waterfall's sums. Every
// read covers the signed-in account's rows only.
import { query } from "../../shell/data/db";
import { COMPLETED_JOB, costRevenueSql, num } from "../../planning/analytics/analyticsSql";
import { checkDay } from "../../planning/analytics/calendar";
import { localDayEnd, localDayStart } from "../../planning/localTime";
import { instantRange } from "../../shell/data/stampBound";
import type { PricingPanelConfig, QuoteAccuracyRow, WaterfallSums } from "./analyticsRules";

const nullableNumber = (v: unknown): number | null => (v === null || v === undefined ? null : num(v));

/** The account's 50 newest accuracy records with their quotes' estimates. */
export async function readQuoteAccuracy(userId: string): Promise<QuoteAccuracyRow[]> {
  const rows = await query<Record<string, unknown>>(
    `SELECT a.created_at, q.estimated_cost, a.actual_cost, q.estimated_time_min, a.actual_time_min
       FROM quote_accuracy a JOIN auto_quotes q ON q.id = a.quote_id
      WHERE q.user_id = ?
      ORDER BY julianday(a.created_at) DESC, a.rowid DESC LIMIT 50`,
    [userId],
  );
  return rows.map((r) => ({
    createdAt: String(r.created_at ?? ""),
    estimatedCost: nullableNumber(r.estimated_cost),
    actualCost: nullableNumber(r.actual_cost),
    estimatedMinutes: nullableNumber(r.estimated_time_min),
    actualMinutes: nullableNumber(r.actual_time_min),
  }));
}

export interface PricingLogRow {
  at: string;
  utilization: number | null;
  multiplier: number | null;
  reason: string | null;
}

export interface PricingPanelData {
  busy: number;
  printers: number;
  config: PricingPanelConfig | null;
  log: PricingLogRow[];
}

export async function readPricingPanel(userId: string): Promise<PricingPanelData> {
  // Asked for together: one after the other, each waited behind the page's other reads.
  const [[counts], [config], log] = await Promise.all([
    query<{ busy: number; printers: number }>(
      "SELECT COALESCE(SUM(status = 'busy'), 0) AS busy, COUNT(*) AS printers FROM printers WHERE user_id = ?",
      [userId],
    ),
    query<Record<string, unknown>>(
      `SELECT enabled, utilization_threshold, high_multiplier, low_multiplier
         FROM dynamic_pricing_config WHERE user_id = ? LIMIT 1`,
      [userId],
    ),
    query<Record<string, unknown>>(
      `SELECT COALESCE(timestamp, created_at) AS at, utilization, multiplier, reason FROM dynamic_pricing_log
        WHERE user_id = ? ORDER BY julianday(COALESCE(timestamp, created_at)) DESC, rowid DESC LIMIT 10`,
      [userId],
    ),
  ]);
  return {
    busy: num(counts?.busy),
    printers: num(counts?.printers),
    config: config
      ? {
          enabled: config.enabled === 1,
          threshold: num(config.utilization_threshold),
          highMultiplier: num(config.high_multiplier),
          lowMultiplier: num(config.low_multiplier),
        }
      : null,
    log: log.map((r) => ({
      at: String(r.at ?? ""),
      utilization: nullableNumber(r.utilization),
      multiplier: nullableNumber(r.multiplier),
      reason: r.reason === null || r.reason === undefined ? null : String(r.reason),
    })),
  };
}

export interface SalesReportRow extends Record<string, string | number | null> {
  sold_at: string;
  model: string | null;
  customer: string | null;
  channel: string | null;
  quantity: number;
  unit_price: number;
  total_price: number;
  unit_cost: number;
  total_cost: number;
  profit: number;
}

/** Sales since `since` (all when null), newest first. */
export function readSalesReport(userId: string, since: string | null): Promise<SalesReportRow[]> {
  return query<SalesReportRow>(
    `SELECT s.sold_at, m.name AS model, s.customer_name AS customer, s.channel, s.quantity, s.unit_price,
            s.total_price, s.unit_cost, s.total_cost, s.profit
       FROM sales s LEFT JOIN models m ON m.id = s.model_id AND m.user_id = s.user_id
      WHERE s.user_id = ?1 AND (?2 IS NULL OR julianday(s.sold_at) >= julianday(?2))
      ORDER BY julianday(s.sold_at) DESC, s.rowid DESC`,
    [userId, since],
  );
}

export interface StockReportRow extends Record<string, string | number | null> {
  model: string | null;
  quantity: number;
  unit_cost: number;
  unit_price: number;
  cost_value: number;
  sale_value: number;
  location: string | null;
}

export function readStockReport(userId: string): Promise<StockReportRow[]> {
  return query<StockReportRow>(
    `SELECT m.name AS model, s.quantity, s.unit_cost, s.unit_price, s.quantity * s.unit_cost AS cost_value,
            s.quantity * s.unit_price AS sale_value, s.shelf_location AS location
       FROM stock s LEFT JOIN models m ON m.id = s.model_id AND m.user_id = s.user_id
      WHERE s.user_id = ? ORDER BY m.name COLLATE NOCASE, s.rowid`,
    [userId],
  );
}

export interface ProductionReportRow extends Record<string, string | number | null> {
  created_at: string;
  model: string | null;
  printer: string | null;
  quantity: number;
  filament_used_g: number;
  duration_minutes: number;
  total_cost: number;
  unit_cost: number;
  status: string;
}

export function readProductionReport(userId: string, since: string | null): Promise<ProductionReportRow[]> {
  return query<ProductionReportRow>(
    `SELECT j.created_at, m.name AS model, p.name AS printer, j.quantity, j.filament_used_g, j.duration_minutes,
            j.total_cost, j.unit_cost, j.status
       FROM print_jobs j LEFT JOIN models m ON m.id = j.model_id AND m.user_id = j.user_id
            LEFT JOIN printers p ON p.id = j.printer_id AND p.user_id = j.user_id
      WHERE j.user_id = ?1 AND (?2 IS NULL OR julianday(j.created_at) >= julianday(?2))
      ORDER BY julianday(j.created_at) DESC, j.rowid DESC`,
    [userId, since],
  );
}

/** Revenue and the four costs of the jobs completed from the start of `from` to the end of `to`. */
export async function readWaterfallSums(userId: string, from: string, to: string): Promise<WaterfallSums> {
  checkDay(from);
  checkDay(to);
  // The days are the local calendar's; a finish is an instant, compared with their first and last instants.
  const finished = instantRange("j.finished_at", localDayStart(from), localDayEnd(to));
  const [row] = await query<Record<string, unknown>>(
    `SELECT COALESCE(SUM(${costRevenueSql("j")}), 0) AS revenue, COALESCE(SUM(j.filament_cost), 0) AS material,
            COALESCE(SUM(j.electricity_cost), 0) AS energy, COALESCE(SUM(j.labor_cost), 0) AS labour,
            COALESCE(SUM(j.depreciation_cost), 0) AS depreciation
       FROM print_jobs j
      WHERE j.user_id = ? AND j.status IN ${COMPLETED_JOB} AND ${finished.sql}`,
    [userId, ...finished.params],
  );
  return {
    revenue: num(row?.revenue),
    material: num(row?.material),
    energy: num(row?.energy),
    labour: num(row?.labour),
    depreciation: num(row?.depreciation),
  };
}
