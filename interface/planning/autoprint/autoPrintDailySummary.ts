// The morning notification that sums up the last 24 hours of continuous
// printing. One is stored per account and local day: a guard holds off a
// second check of the same account while one runs, and the insert itself
// refuses when a summary of the day exists.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data";
import { announceNotificationStored } from "../../shell/drawer/notifications";
import { parseDateValue } from "../../shell/format/dates";
import { roundMoney } from "../../shell/money";
import { localDateText, localMidnight, parseClockTime } from "../localTime";
import { OPEN_SESSION_STATUSES, type DailySummary } from "./autoPrintTypes";
import { ownedPrinterCondition } from "./ownedPrinter";

export const SUMMARY_TITLE = "Podsumowanie AutoPrint (24h)";
const DAY_MS = 24 * 3_600_000;

interface SummaryJob {
  started_at: string | null;
  finished_at: string | null;
  filament_used_g: number | null;
  actual_revenue: number | null;
  currency: string | null;
  fx_rate: number | null;
}

/** A job's revenue in PLN: its amount times its rate, unless it is in PLN or has no rate. */
export function revenueInPln(job: Pick<SummaryJob, "actual_revenue" | "currency" | "fx_rate">): number {
  const amount = Number(job.actual_revenue ?? 0);
  const rate = job.fx_rate === null || job.fx_rate === undefined ? null : Number(job.fx_rate);
  return job.currency === "PLN" || rate === null || !Number.isFinite(rate) ? amount : amount * rate;
}

/** The figures of the 24 hours before `now`, over the account's printers. */
export async function buildAutoPrintDailySummary(userId: string, now: Date): Promise<DailySummary> {
  const from = new Date(now.getTime() - DAY_MS).toISOString();
  const to = now.toISOString();
  const inWindow = (column: string) => `julianday(${column}) >= julianday(?) AND julianday(${column}) <= julianday(?)`;
  const [counts, top, jobs, sessions] = await Promise.all([
    query<{ completed: number | null; failed: number | null; stops: number | null }>(
      `SELECT SUM(event_type = 'print_completed') AS completed, SUM(event_type = 'print_failed') AS failed,
              SUM(event_type = 'safety_limit_reached') AS stops
         FROM autoprint_logs WHERE ${inWindow("created_at")} AND ${ownedPrinterCondition("printer_id")}`,
      [from, to, userId],
    ),
    query<{ name: string | null; printer_id: string; prints: number }>(
      `SELECT l.printer_id, p.name, COUNT(*) AS prints
         FROM autoprint_logs l JOIN printers p ON p.id = l.printer_id AND p.user_id = ?
        WHERE l.event_type = 'print_completed' AND ${inWindow("l.created_at")}
        GROUP BY l.printer_id ORDER BY prints DESC, p.name LIMIT 1`,
      [userId, from, to],
    ),
    query<SummaryJob & Record<string, unknown>>(
      `SELECT started_at, finished_at, filament_used_g, actual_revenue, currency, fx_rate FROM print_jobs
        WHERE user_id = ? AND status IN ('finished', 'archived') AND ${inWindow("finished_at")}
          AND id IN (SELECT print_job_id FROM autoprint_logs
                      WHERE print_job_id IS NOT NULL AND ${inWindow("created_at")} AND ${ownedPrinterCondition("printer_id")})`,
      [userId, from, to, from, to, userId],
    ),
    query<{ n: number }>(
      `SELECT COUNT(*) AS n FROM autoprint_sessions
        WHERE (${inWindow("started_at")} OR status IN ${OPEN_SESSION_STATUSES}) AND ${ownedPrinterCondition("printer_id")}`,
      [from, to, userId],
    ),
  ]);
  let hours = 0;
  let grams = 0;
  let revenue = 0;
  for (const job of jobs) {
    const start = parseDateValue(job.started_at);
    const end = parseDateValue(job.finished_at);
    if (start && end) hours += (end.getTime() - start.getTime()) / 3_600_000;
    grams += Number(job.filament_used_g ?? 0);
    revenue += revenueInPln(job);
  }
  const summary: DailySummary = {
    date: localDateText(now),
    prints_completed: Number(counts[0]?.completed ?? 0),
    prints_failed: Number(counts[0]?.failed ?? 0),
    total_print_time_hours: roundMoney(hours, 2),
    filament_used_g: roundMoney(grams, 1),
    revenue_pln: roundMoney(revenue, 2),
    active_sessions: Number(sessions[0]?.n ?? 0),
    emergency_stops: Number(counts[0]?.stops ?? 0),
  };
  if (top[0]) summary.top_printer = { name: top[0].name ?? top[0].printer_id, prints: Number(top[0].prints) };
  return summary;
}

/** The notification's text, one figure a line. */
export function dailySummaryMessage(s: DailySummary): string {
  const lines = [
    SUMMARY_TITLE,
    `Ukończonych druków: ${s.prints_completed}`,
    `Awarii: ${s.prints_failed}`,
    `Zużyty materiał: ${s.filament_used_g}g`,
    `Przychód: ${s.revenue_pln.toFixed(2)} PLN`,
    `Czas druku: ${s.total_print_time_hours}h`,
    `Sesje: ${s.active_sessions} | Emergency stop: ${s.emergency_stops}`,
  ];
  if (s.top_printer) lines.push(`Top drukarka: ${s.top_printer.name} (${s.top_printer.prints} druków)`);
  return lines.join("\n");
}

const SUMMARY_OF_TODAY = `SELECT 1 FROM notifications
  WHERE user_id = ? AND category = 'printers' AND substr(message, 1, ${SUMMARY_TITLE.length}) = ?
    AND julianday(created_at) >= julianday(?)`;

const inFlight = new Set<string>();

/** Stores the day's summary for the account during the hour of `at`; true when one was stored. */
export async function sendAutoPrintDailySummary(userId: string, at = "07:00", now: Date = new Date()): Promise<boolean> {
  if (!userId) throw new Error("An account is needed for continuous printing");
  const minute = parseClockTime(at);
  if (minute === null) throw new Error(`Not a time of day (HH:MM): ${at}`);
  if (now.getHours() !== Math.floor(minute / 60)) return false;
  const midnight = localMidnight(now).toISOString();
  const key = `${userId}|${localDateText(now)}`;
  if (inFlight.has(key)) return false;
  inFlight.add(key);
  try {
    const stored = await query(SUMMARY_OF_TODAY, [userId, SUMMARY_TITLE, midnight]);
    if (stored.length > 0) return false;
    const summary = await buildAutoPrintDailySummary(userId, now);
    const severity = summary.prints_failed > 0 || summary.emergency_stops > 0 ? "warning" : "info";
    const result = await execute(
      `INSERT INTO notifications (id, user_id, category, severity, message, is_read, created_at)
       SELECT ?, ?, 'printers', ?, ?, 0, ? WHERE NOT EXISTS (${SUMMARY_OF_TODAY})`,
      [uuidv4(), userId, severity, dailySummaryMessage(summary), now.toISOString(), userId, SUMMARY_TITLE, midnight],
    );
    if (result.rowsAffected === 0) return false;
    announceNotificationStored();
    return true;
  } finally {
    inFlight.delete(key);
  }
}
