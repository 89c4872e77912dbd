// Profit per printer hour, per sales channel, and the share of returning
// customers, for one account.
import { query } from "../../shell/data/db";
import { COMPLETED_JOB, checkCount, costRevenueSql, money, num, oneDecimal, ratio } from "./analyticsSql";
import { addDays, addMonths, checkDay, todayIso } from "./calendar";
import type { ChannelProfitability, PrinterProfitability, RepeatCustomerRate } from "./types";

export async function getPrinterProfitability(userId: string, months = 3, today: string = todayIso()): Promise<PrinterProfitability[]> {
  checkCount("months", months, 1200);
  checkDay(today);
  const rows = await query<{ id: string; name: string; revenue: number | null; cost: number | null; minutes: number | null; jobs: number }>(
    // Jobs are read once over the finished_at range (the unary + keeps SQLite
    // off the (user_id, status) index, which holds every job ever completed),
    // summed per printer, then matched to the account's printers.
    `SELECT p.id, p.name, done.revenue, done.cost, done.minutes, COALESCE(done.jobs, 0) AS jobs
       FROM printers p
       LEFT JOIN (
         SELECT j.printer_id, SUM(${costRevenueSql("j")}) AS revenue, SUM(j.total_cost) AS cost,
                SUM(j.duration_minutes) AS minutes, COUNT(*) AS jobs
           FROM print_jobs j
          WHERE j.finished_at >= ? AND j.finished_at < ? AND +j.user_id = ? AND +j.status IN ${COMPLETED_JOB}
          GROUP BY j.printer_id) done ON done.printer_id = p.id
      WHERE p.user_id = ?`,
    [addMonths(today, -months), addDays(today, 1), userId, userId],
  );
  return rows
    .map((r) => {
      const revenue = num(r.revenue);
      const hours = num(r.minutes) / 60;
      return {
        printerId: r.id,
        printerName: r.name,
        revenue: money(revenue),
        hours: oneDecimal(hours),
        profitPerHour: money(ratio(revenue - num(r.cost), hours)),
        jobCount: num(r.jobs),
      };
    })
    .sort((a, b) => b.revenue - a.revenue || a.printerName.localeCompare(b.printerName));
}

export async function getChannelProfitability(userId: string): Promise<ChannelProfitability[]> {
  const rows = await query<{ channel: string; revenue: number | null; cost: number | null; n: number }>(
    `SELECT COALESCE(NULLIF(TRIM(channel), ''), 'other') AS channel, SUM(total_price) AS revenue,
            SUM(total_cost) AS cost, COUNT(*) AS n
       FROM sales WHERE user_id = ? GROUP BY 1 ORDER BY revenue DESC, channel`,
    [userId],
  );
  return rows.map((r) => {
    const revenue = num(r.revenue);
    const cost = num(r.cost);
    return {
      channel: r.channel,
      revenue: money(revenue),
      cost: money(cost),
      marginPct: oneDecimal(ratio(revenue - cost, revenue) * 100),
      orderCount: num(r.n),
    };
  });
}

export async function getRepeatCustomerRate(userId: string): Promise<RepeatCustomerRate> {
  const [row] = await query<{ total: number; repeat: number | null }>(
    `SELECT COUNT(*) AS total, SUM(n > 1) AS repeat FROM (
       SELECT COUNT(*) AS n FROM orders
        WHERE user_id = ? AND status <> 'cancelled' AND TRIM(customer_name) <> ''
        GROUP BY customer_name)`,
    [userId],
  );
  const total = num(row.total);
  const repeat = num(row.repeat);
  return { rate: oneDecimal(ratio(repeat, total) * 100), totalCustomers: total, repeatCustomers: repeat };
}
