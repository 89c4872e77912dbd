// The dashboard's group reads beyond the indicators: lists, alerts, charts and
// the business figures. Each covers the signed-in account's rows only.
import { query } from "../../shell/data/db";
import { stampBoundBefore } from "../../shell/data/stampBound";
import { salesSince } from "./salesSince";
import { parseDateValue } from "../../shell/format";
import { localDateText } from "../../planning/localTime";
import { getExecutiveKpis, getStockoutAlerts } from "../../planning/analytics";
import type { ExecutiveKpis, StockoutAlert } from "../../planning/analytics";
import { getAutoPrintStats, type AutoPrintStats } from "../../planning/autoPrint";
import { getRowsWithoutRate, type RowsWithoutRate } from "../../planning/analytics/rowsWithoutRate";
import { todayIso } from "../../planning/analytics/calendar";
import { getDynamicPricingConfig, getPricingLog, getUtilization, pricingMultiplier, type PricingLogEntry } from "../../sales/dynamicPricing";

export interface PrinterLine { id: string; name: string; status: string }
export interface JobLine { id: string; model: string | null; printer: string | null; status: string; progress: number | null }
export interface OrderLine { id: string; customer: string | null; status: string; total: number; currency: string }
export interface Lists { printers: PrinterLine[]; jobs: JobLine[]; orders: OrderLine[] }

export async function readLists(userId: string): Promise<Lists> {
  const [printers, jobs, orders] = await Promise.all([
    query<PrinterLine & Record<string, unknown>>("SELECT id, name, status FROM printers WHERE user_id = ? ORDER BY name COLLATE NOCASE, id", [userId]),
    // The newest eight of each status on the (user_id, status, julianday(created_at)) index,
    // then the newest eight of those: the same rows as sorting every queued and printing job.
    query<JobLine & Record<string, unknown>>(
      `SELECT j.id, m.name AS model, p.name AS printer, j.status, j.progress
         FROM (${["queued", "printing"].map((status) => `SELECT * FROM (SELECT rowid AS r, julianday(created_at) AS at FROM print_jobs
                 WHERE user_id = ?1 AND status = '${status}' ORDER BY julianday(created_at) DESC, rowid DESC LIMIT 8)`).join(" UNION ALL ")}) newest
         JOIN print_jobs j ON j.rowid = newest.r
         LEFT JOIN models m ON m.id = j.model_id AND m.user_id = j.user_id
         LEFT JOIN printers p ON p.id = j.printer_id AND p.user_id = j.user_id
        ORDER BY newest.at DESC, newest.r DESC LIMIT 8`,
      [userId],
    ),
    query<OrderLine & Record<string, unknown>>(
      `SELECT id, customer_name AS customer, status, total_amount AS total, currency FROM orders
        WHERE user_id = ? ORDER BY julianday(created_at) DESC, rowid DESC LIMIT 8`,
      [userId],
    ),
  ]);
  return { printers, jobs, orders };
}

export interface Deadline { id: string; title: string; kind: "order" | "maintenance"; at: string }
export interface NotificationLine { id: string; message: string; isRead: boolean; at: string }
export interface Alerts { stock: StockoutAlert[]; deadlines: Deadline[]; notifications: NotificationLine[] }

export async function readAlerts(userId: string): Promise<Alerts> {
  const [stock, deadlines, notifications] = await Promise.all([
    getStockoutAlerts(userId),
    // The first eight of each open status on the (user_id, status, julianday(due_date)) index,
    // then the first eight of those and the maintenance: the same rows as sorting every open order.
    query<Deadline & Record<string, unknown>>(
      `SELECT id, title, kind, at FROM (
         ${["new", "in_progress"].map((status) => `SELECT * FROM (
           SELECT id, COALESCE(customer_name, order_number, '') AS title, 'order' AS kind, due_date AS at, rowid AS r
             FROM orders WHERE user_id = ?1 AND status = '${status}' AND due_date IS NOT NULL
            ORDER BY julianday(due_date), rowid LIMIT 8)`).join(" UNION ALL ")}
         UNION ALL
         SELECT id, title, 'maintenance' AS kind, next_due_at AS at, rowid AS r
           FROM maintenance_log WHERE user_id = ?1 AND next_due_at IS NOT NULL)
       ORDER BY julianday(at), r LIMIT 8`,
      [userId],
    ),
    query<{ id: string; message: string; is_read: number; created_at: string }>(
      `SELECT id, message, is_read, created_at FROM notifications WHERE user_id = ?
        ORDER BY julianday(created_at) DESC, rowid DESC LIMIT 6`,
      [userId],
    ),
  ]);
  return {
    stock,
    deadlines,
    notifications: notifications.map((n) => ({ id: n.id, message: n.message, isRead: Boolean(n.is_read), at: n.created_at })),
  };
}

export interface Bar { label: string; value: number }
export interface TopModelLine { name: string; count: number; revenue: number }
export interface Charts { salesByDay: Bar[]; filamentUse: Bar[]; topModels: TopModelLine[] }

/**
 * Sums per local calendar day, in day order, rounded to a millionth as the indicators are (the
 * kept hours add the sales in another order than one pass over them would).
 */
function salesPerLocalDay(rows: readonly { at: string; total: number }[]): Bar[] {
  const days = new Map<string, number>();
  for (const row of rows) {
    const at = parseDateValue(row.at);
    if (!at) continue;
    const day = localDateText(at);
    days.set(day, (days.get(day) ?? 0) + Number(row.total ?? 0));
  }
  return [...days]
    .sort(([a], [b]) => (a < b ? -1 : 1))
    .map(([day, total]) => ({ label: day.slice(5), value: Math.round(total * 1e6) / 1e6 }));
}

/** The last 30 days before `now`, compared as instants, sales as corrected; the sales by day are the local calendar's. */
export async function readCharts(userId: string, now: Date = new Date()): Promise<Charts> {
  const since = new Date(now.getTime() - 30 * 86_400_000);
  // `col >= ?3` bounds the index (see stampBoundBefore); julianday() decides exactly.
  const params = [userId, since.toISOString(), stampBoundBefore(since)];
  const recent = salesSince(userId, since);
  const [sales, filament, models] = await Promise.all([
    // The kept hours and the rows of the first hour themselves, each at its instant, added up
    // per local day below.
    query<{ at: string; total: number }>(
      `SELECT strftime('%Y-%m-%dT%H:%M:%fZ', sold_at) AS at, total_price + corrections_gross AS total FROM sales WHERE ${recent.edgeRows}
       UNION ALL
       SELECT hour || ':00:00Z', revenue FROM sales_hour_totals WHERE ${recent.keptHours}`,
      recent.params,
    ),
    // The window's rows are summed per filament and per model first, then named. The unary
    // plus keeps each sum on the window's index: grouped in the order of the filament's or
    // model's own index, SQLite would read every job or sale the account ever had.
    query<{ name: string; grams: number }>(
      `SELECT f.name, g.grams FROM (
         SELECT filament_id, SUM(filament_used_g) AS grams FROM print_jobs
          WHERE user_id = ?1 AND created_at >= ?3 AND julianday(created_at) >= julianday(?2) GROUP BY +filament_id) g
         CROSS JOIN filaments f ON f.id = g.filament_id AND f.user_id = ?1
        ORDER BY g.grams DESC, f.name LIMIT 8`,
      params,
    ),
    query<{ name: string; count: number; revenue: number }>(
      `SELECT m.name, g.count, g.revenue FROM (
         SELECT model_id, COUNT(*) AS count, SUM(total_price + corrections_gross) AS revenue FROM sales
          WHERE user_id = ?1 AND sold_at >= ?3 AND julianday(sold_at) >= julianday(?2) GROUP BY +model_id) g
         CROSS JOIN models m ON m.id = g.model_id AND m.user_id = ?1
        ORDER BY g.count DESC, g.revenue DESC, m.name LIMIT 5`,
      params,
    ),
  ]);
  return {
    salesByDay: salesPerLocalDay(sales),
    filamentUse: filament.map((f) => ({ label: f.name.slice(0, 10), value: Number(f.grams) })),
    topModels: models.map((m) => ({ name: m.name, count: Number(m.count), revenue: Number(m.revenue) })),
  };
}

export type PricingStateName = "surge" | "discount" | "normal" | "disabled";
export interface PricingWidget {
  enabled: boolean;
  state: PricingStateName;
  multiplier: number;
  utilization: number;
  surges: number | null;
  discounts: number | null;
  recent: PricingLogEntry[];
}
export interface Business {
  executive: ExecutiveKpis;
  /** Orders and jobs the PLN figures leave out for want of a rate. */
  withoutRate: RowsWithoutRate;
  autoPrint: AutoPrintStats;
  pricing: PricingWidget | null;
}

export function pricingState(multiplier: number, enabled: boolean): PricingStateName {
  if (!enabled) return "disabled";
  return multiplier > 1 ? "surge" : multiplier < 1 ? "discount" : "normal";
}

async function readPricing(userId: string, now: Date): Promise<PricingWidget> {
  const config = await getDynamicPricingConfig(userId);
  if (!config.enabled) return { enabled: false, state: "disabled", multiplier: 1, utilization: 0, surges: null, discounts: null, recent: [] };
  const utilization = await getUtilization(userId, now);
  const multiplier = pricingMultiplier(utilization, config);
  const log = await getPricingLog(userId, 200);
  const weekAgo = now.getTime() - 7 * 86_400_000;
  const week = log.filter((e) => (parseDateValue(e.timestamp)?.getTime() ?? 0) >= weekAgo);
  return {
    enabled: true,
    state: pricingState(multiplier, true),
    multiplier,
    utilization,
    surges: week.filter((e) => e.multiplier > 1).length,
    discounts: week.filter((e) => e.multiplier < 1).length,
    recent: log.slice(0, 5),
  };
}

/** The executive figures and continuous printing together; a pricing failure only empties its widget. */
export async function readBusiness(userId: string, now: Date = new Date()): Promise<Business> {
  const [executive, withoutRate, autoPrint] = await Promise.all([getExecutiveKpis(userId, todayIso(now)), getRowsWithoutRate(userId), getAutoPrintStats(userId, now)]);
  const pricing = await readPricing(userId, now).catch((error) => {
    console.warn("[Dashboard] pricing not read:", error);
    return null;
  });
  return { executive, withoutRate, autoPrint, pricing };
}
