// Return on each printer's purchase: what its jobs earned against what it
// cost to buy and maintain, and how many days it takes to pay for itself.
import { query } from "../../shell/data/db";
import { COMPLETED_JOB, catalogRevenueSql, money, num } from "./analyticsSql";
import { checkDay, todayIso } from "./calendar";
import type { PrinterRoi } from "./types";

/** Days until the purchase is earned back at the daily return; null when it never is. */
export function paybackDays(purchase: number, revenue: number, maintenance: number, daysOwned: number): number | null {
  const dailyReturn = (revenue - maintenance) / Math.max(1, daysOwned);
  if (!(dailyReturn > 0)) return null;
  // A hair below an exact whole number of days is that number, not the next one.
  return Math.max(0, Math.ceil(purchase / dailyReturn - 1e-9));
}

export async function getPrinterROI(userId: string, today: string = todayIso()): Promise<PrinterRoi[]> {
  checkDay(today);
  const rows = await query<{
    id: string; name: string; purchase: number | null; acquired: string | null; days_owned: number | null;
    revenue: number | null; maintenance: number | null;
  }>(
    // A completed job earns for the printer it ran on: its own printer, or, when it names
    // none, each printer the schedule put it on. Each (printer, job) pair counts once: a
    // job with a printer is one pair, and the schedule's pairs are made distinct first.
    // The jobs with a printer come summed per printer from the earnings the schema keeps.
    `SELECT p.id, p.name, p.purchase_price AS purchase,
            COALESCE(NULLIF(p.purchase_date, ''), p.created_at) AS acquired,
            julianday(?) - julianday(date(COALESCE(date(NULLIF(p.purchase_date, '')), p.created_at))) AS days_owned,
            earned.revenue,
            (SELECT SUM(ml.cost) FROM maintenance_log ml WHERE ml.printer_id = p.id AND ml.user_id = p.user_id) AS maintenance
       FROM printers p
       LEFT JOIN (
         SELECT printer_id, SUM(revenue) AS revenue FROM (
           SELECT printer_id, revenue FROM printer_job_earnings WHERE user_id = ?
           UNION ALL
           SELECT s.printer_id, ${catalogRevenueSql("j")} FROM (SELECT DISTINCT printer_id, print_job_id FROM scheduled_jobs WHERE user_id = ?) s
             JOIN print_jobs j ON j.id = s.print_job_id AND j.user_id = ? AND j.printer_id IS NULL AND j.status IN ${COMPLETED_JOB})
          GROUP BY printer_id) earned ON earned.printer_id = p.id
      WHERE p.user_id = ? ORDER BY p.name, p.id`,
    [today, userId, userId, userId, userId],
  );
  return rows.map((r) => {
    const purchase = money(num(r.purchase));
    const revenue = money(num(r.revenue));
    const maintenance = money(num(r.maintenance));
    return {
      printerId: r.id,
      printerName: r.name,
      purchaseCost: purchase,
      totalRevenue: revenue,
      totalMaintenanceCost: maintenance,
      netProfit: money(revenue - purchase - maintenance),
      paybackPeriodDays: paybackDays(purchase, revenue, maintenance, Math.floor(num(r.days_owned))),
      acquisitionDate: r.acquired ?? "",
    };
  });
}
