// Month-to-date business figures of one account for the dashboard, over the local calendar month.
import { query } from "../../shell/data/db";
import { COMPLETED_JOB, clamp, money, num, oneDecimal, ratio } from "./analyticsSql";
import { addDays, addMonths, checkDay, monthStartOf, todayIso } from "./calendar";
import type { ExecutiveKpis } from "./types";
import { localDaysQuarters } from "./keptQuarters";
import { localDayStart } from "../localTime";
import { instantRange } from "../../shell/data/stampBound";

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
  // This and last month's completed jobs and this month's orders come from the totals the schema
  // keeps by quarter hour (a local month is the quarters between its bounds), the queue from
  // its counts by status. The top model counts the month's jobs: the unary + keeps SQLite off
  // the (user_id, status) index, which would read every completed job the account ever had,
  // and on the finished_at range.
  const [monthFrom, monthUntil] = localDaysQuarters(monthStart, until);
  const [prevFrom] = localDaysQuarters(prevStart, monthStart);
  const finishedInMonth = instantRange("j.finished_at", localDayStart(monthStart), localDayStart(until));
  const finished = "user_id = ? AND quarter >= ? AND quarter < ?";
  const [row] = await query<ExecRow>(
    `SELECT
       (SELECT SUM(revenue) FROM print_job_finished_quarters WHERE ${finished}) AS revenue,
       (SELECT SUM(cost) FROM print_job_finished_quarters WHERE ${finished}) AS cost,
       (SELECT SUM(minutes) FROM print_job_finished_quarters WHERE ${finished}) AS minutes,
       (SELECT SUM(revenue) FROM print_job_finished_quarters WHERE ${finished}) AS prev_revenue,
       (SELECT COUNT(*) FROM printers WHERE user_id = ?) AS printers,
       (SELECT SUM(n) FROM order_created_quarters WHERE ${finished}) AS orders,
       (SELECT COALESCE(SUM(n), 0) FROM print_job_status_counts WHERE user_id = ? AND status = 'queued') AS queued,
       (SELECT m.name FROM print_jobs j JOIN models m ON m.id = j.model_id AND m.user_id = j.user_id
         WHERE +j.user_id = ? AND +j.status IN ${COMPLETED_JOB} AND ${finishedInMonth.sql}
         GROUP BY m.id ORDER BY COUNT(*) DESC, m.name LIMIT 1) AS top_model`,
    [
      userId, monthFrom, monthUntil,
      userId, monthFrom, monthUntil,
      userId, monthFrom, monthUntil,
      userId, prevFrom, monthFrom,
      userId,
      userId, monthFrom, monthUntil,
      userId,
      userId, ...finishedInMonth.params,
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
