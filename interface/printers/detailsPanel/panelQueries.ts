// Reads of the printer panel: production figures per printer and the
// failure-detection history, both of the signed-in account only.
import { query } from "../../shell/data/db";

export type PrinterStatistics = {
  id: string;
  name: string;
  brand: string | null;
  total_print_hours: number;
  status: string;
  total_jobs: number;
  failed_jobs: number;
  total_filament_g: number;
  avg_job_minutes: number;
};

/** One record per printer of the account, most print hours first; missing figures are 0. */
export async function printerStatistics(userId: string): Promise<PrinterStatistics[]> {
  const rows = await query<PrinterStatistics>(
    `SELECT p.id, p.name, p.brand, p.total_print_hours, p.status,
            COALESCE(j.total_jobs, 0) AS total_jobs, COALESCE(j.failed_jobs, 0) AS failed_jobs,
            COALESCE(j.total_filament_g, 0) AS total_filament_g, COALESCE(j.avg_job_minutes, 0) AS avg_job_minutes
       FROM printers p
       LEFT JOIN (
         SELECT printer_id, COUNT(*) AS total_jobs, SUM(CASE WHEN failed = 1 THEN 1 ELSE 0 END) AS failed_jobs,
                SUM(filament_used_g) AS total_filament_g, AVG(CASE WHEN duration_minutes > 0 THEN duration_minutes END) AS avg_job_minutes
           FROM print_jobs WHERE user_id = ? AND printer_id IS NOT NULL GROUP BY printer_id
       ) j ON j.printer_id = p.id
      WHERE p.user_id = ?
      ORDER BY p.total_print_hours DESC, p.name`,
    [userId, userId],
  );
  return rows.map((r) => ({ ...r, avg_job_minutes: Number(r.avg_job_minutes ?? 0) }));
}

/** 100 − failed / total × 100, and 100 for a printer without jobs. */
export const successRate = (total: number, failed: number): number => (total > 0 ? 100 - (failed / total) * 100 : 100);

export type PanelDetection = {
  id: string;
  printer_id: string;
  printer_name: string;
  failure_type: string;
  confidence: number;
  action_taken: string;
  detected_at: string;
};

export function panelDetections(userId: string, printerId: string, failureType: string): Promise<PanelDetection[]> {
  const where: string[] = ["p.user_id = ?"];
  const params: string[] = [userId];
  if (printerId) {
    where.push("d.printer_id = ?");
    params.push(printerId);
  }
  if (failureType) {
    where.push("d.failure_type = ?");
    params.push(failureType);
  }
  return query<PanelDetection>(
    `SELECT d.id, d.printer_id, p.name AS printer_name, d.failure_type, d.confidence, d.action_taken, d.detected_at
       FROM failure_detections d JOIN printers p ON p.id = d.printer_id
      WHERE ${where.join(" AND ")} ORDER BY datetime(d.detected_at) DESC, d.rowid DESC LIMIT 200`,
    params,
  );
}
