// Profit per printer hour, per sales channel, and the share of returning
// customers, for one account.
import { query } from "../../shell/data/db";
import { checkCount, money, num, oneDecimal, ratio } from "./analyticsSql";
import { addDays, addMonths, checkDay, todayIso } from "./calendar";
import { localDaysQuarters } from "./keptQuarters";
import type { ChannelProfitability, PrinterProfitability, RepeatCustomerRate } from "./types";

export async function getPrinterProfitability(userId: string, months = 3, today: string = todayIso()): Promise<PrinterProfitability[]> {
  checkCount("months", months, 1200);
  checkDay(today);
  const rows = await query<{ id: string; name: string; revenue: number | null; cost: number | null; minutes: number | null; jobs: number }>(
    // The completed jobs of the local days come summed per printer and quarter hour from the
    // totals the schema keeps (a row per printer and quarter, however many jobs), then
    // matched to the account's printers.
    `SELECT p.id, p.name, done.revenue, done.cost, done.minutes, COALESCE(done.jobs, 0) AS jobs
       FROM printers p
       LEFT JOIN (
         SELECT printer_id, SUM(revenue) AS revenue, SUM(cost) AS cost, SUM(minutes) AS minutes, SUM(n) AS jobs
           FROM print_job_finished_quarters
          WHERE user_id = ?3 AND quarter >= ?1 AND quarter < ?2 AND has_printer = 1
          GROUP BY printer_id) done ON done.printer_id = p.id
      WHERE p.user_id = ?4`,
    [...localDaysQuarters(addMonths(today, -months), addDays(today, 1)), userId, userId],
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
  // Per channel ("other" when empty) from the totals the schema keeps beside the sales.
  const rows = await query<{ channel: string; revenue: number | null; cost: number | null; n: number }>(
    "SELECT channel, revenue, cost, n FROM sales_channel_totals WHERE user_id = ? ORDER BY revenue DESC, channel",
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
  // From the orders the schema keeps counted per customer name (not cancelled, a name that is not blank).
  const [row] = await query<{ total: number; repeat: number | null }>(
    "SELECT COUNT(*) AS total, SUM(n > 1) AS repeat FROM order_customer_counts WHERE user_id = ?",
    [userId],
  );
  const total = num(row.total);
  const repeat = num(row.repeat);
  return { rate: oneDecimal(ratio(repeat, total) * 100), totalCustomers: total, repeatCustomers: repeat };
}
