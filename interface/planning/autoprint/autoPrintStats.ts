// The dashboard's continuous-printing figures for one account.
import { query } from "../../shell/data";
import { localMidnight } from "../localTime";
import { OPEN_SESSION_STATUSES, type AutoPrintStats } from "./autoPrintTypes";
import { ownedPrinterCondition } from "./ownedPrinter";

/** A session's share of its printer's daily limit, in per cent, capped at 100; 0 without a positive limit. */
export function sessionUtilizationPct(totalPrintMinutes: number, maxHoursPerDay: number | null): number {
  const limit = Number(maxHoursPerDay ?? 0);
  if (!(limit > 0)) return 0;
  return Math.min(100, (Number(totalPrintMinutes || 0) / 60 / limit) * 100);
}

export async function getAutoPrintStats(userId: string, now: Date = new Date()): Promise<AutoPrintStats> {
  if (!userId) throw new Error("An account is needed for continuous printing");
  const midnight = localMidnight(now).toISOString();
  const [sessions, counts, next] = await Promise.all([
    query<{ total_print_time_min: number | null; safety_max_hours_per_day: number | null }>(
      `SELECT s.total_print_time_min, c.safety_max_hours_per_day
         FROM autoprint_sessions s LEFT JOIN autoprint_config c ON c.printer_id = s.printer_id
        WHERE s.status IN ${OPEN_SESSION_STATUSES} AND ${ownedPrinterCondition("s.printer_id")}`,
      [userId],
    ),
    query<{ completed: number | null; failed: number | null }>(
      `SELECT SUM(event_type = 'print_completed') AS completed, SUM(event_type = 'print_failed') AS failed
         FROM autoprint_logs
        WHERE event_type IN ('print_completed', 'print_failed') AND julianday(created_at) >= julianday(?)
          AND ${ownedPrinterCondition("printer_id")}`,
      [midnight, userId],
    ),
    query<{ estimated_start: string }>(
      `SELECT q.estimated_start FROM print_queue q
         JOIN print_jobs j ON j.id = q.print_job_id AND j.user_id = q.user_id
         JOIN autoprint_config c ON c.printer_id = j.printer_id AND c.enabled = 1
        WHERE q.user_id = ? AND j.status = 'queued' AND q.estimated_start IS NOT NULL AND q.estimated_start <> ''
          AND ${ownedPrinterCondition("j.printer_id")}
        ORDER BY julianday(q.estimated_start), q.estimated_start LIMIT 1`,
      [userId, userId],
    ),
  ]);
  const shares = sessions.map((s) => sessionUtilizationPct(Number(s.total_print_time_min ?? 0), s.safety_max_hours_per_day));
  const mean = shares.length ? shares.reduce((a, b) => a + b, 0) / shares.length : 0;
  return {
    active_sessions: sessions.length,
    prints_today: Number(counts[0]?.completed ?? 0),
    prints_failed_today: Number(counts[0]?.failed ?? 0),
    avg_utilization_pct: Math.round(mean),
    next_scheduled_start: next[0]?.estimated_start ?? null,
  };
}
