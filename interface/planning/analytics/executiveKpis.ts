// Month-to-date business figures of one account for the dashboard.
import { query } from "../../shell/data/db";
import { COMPLETED_JOB, clamp, money, num, oneDecimal, ratio } from "./analyticsSql";
import { addDays, addMonths, checkDay, monthStartOf, todayIso } from "./calendar";
import type { ExecutiveKpis } from "./types";

const PRINTER_HOURS_PER_DAY = 16;
const NET_SHARE = 0.9; // what is left of gross profit after overheads

type ExecRow = {
  revenue: number | null;
  cost: number | null;
  minutes: number | null;
  prev_revenue: number | null;
  printers: number;
  orders: number;
  queued: number;
  top_model: string | null;
};

export async function getExecutiveKpis(userId: string, today: string = todayIso()): Promise<ExecutiveKpis> {
  checkDay(today);
  const monthStart = monthStartOf(today);
  const prevStart = addMonths(monthStart, -1);
  const until = addDays(today, 1);
  // This and last month's completed jobs and this month's orders come from the day totals the
  // schema keeps, the queue from its counts by status. The top model counts the month's jobs:
  // the unary + keeps SQLite off the (user_id, status) index, which would read every completed
  // job the account ever had, and on the finished_at range.
  const finished = "user_id = ? AND finished_day >= ? AND finished_day < ?";
  const [row] = await query<ExecRow>(
    `SELECT
       (SELECT SUM(revenue) FROM print_job_finish_totals WHERE ${finished}) AS revenue,
       (SELECT SUM(cost) FROM print_job_finish_totals WHERE ${finished}) AS cost,
       (SELECT SUM(minutes) FROM print_job_finish_totals WHERE ${finished}) AS minutes,
       (SELECT SUM(revenue) FROM print_job_finish_totals WHERE ${finished}) AS prev_revenue,
       (SELECT COUNT(*) FROM printers WHERE user_id = ?) AS printers,
       (SELECT SUM(n) FROM order_day_totals WHERE user_id = ? AND created_day >= ? AND created_day < ?) AS orders,
       (SELECT COALESCE(SUM(n), 0) FROM print_job_status_counts WHERE user_id = ? AND status = 'queued') AS queued,
       (SELECT m.name FROM print_jobs j JOIN models m ON m.id = j.model_id AND m.user_id = j.user_id
         WHERE +j.user_id = ? AND +j.status IN ${COMPLETED_JOB} AND j.finished_at >= ? AND j.finished_at < ?
         GROUP BY m.id ORDER BY COUNT(*) DESC, m.name LIMIT 1) AS top_model`,
    [
      userId, monthStart, until,
      userId, monthStart, until,
      userId, monthStart, until,
      userId, prevStart, monthStart,
      userId,
      userId, monthStart, until,
      userId,
      userId, monthStart, until,
    ],
  );
  const totalRevenue = num(row.revenue);
  const totalCost = num(row.cost);
  const hours = num(row.minutes) / 60;
  const printers = Math.max(1, num(row.printers));
  const previous = num(row.prev_revenue);
  const periodDays = Number(today.slice(8, 10));
  const gross = totalRevenue - totalCost;
  const net = gross * NET_SHARE;
  return {
    totalRevenue: money(totalRevenue),
    totalCost: money(totalCost),
    grossProfit: money(gross),
    grossMarginPct: oneDecimal(ratio(gross, totalRevenue) * 100),
    netProfit: money(net),
    netMarginPct: oneDecimal(ratio(net, totalRevenue) * 100),
    revenuePerPrinterHour: money(ratio(totalRevenue, hours)),
    avgOrderValue: money(ratio(totalRevenue, num(row.orders))),
    utilizationPct: oneDecimal(clamp((hours / (printers * PRINTER_HOURS_PER_DAY * periodDays)) * 100, 0, 100)),
    queueDepth: num(row.queued),
    topModel: row.top_model ?? null,
    cashFlow: money(gross),
    periodDays,
    comparedToPreviousPct: oneDecimal(ratio(totalRevenue - previous, previous) * 100),
  };
}
