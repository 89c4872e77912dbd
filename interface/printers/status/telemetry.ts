// Telemetry samples of the status service: written once per pass, read for
// the monitor's charts and job list, and pruned after 30 days so the table
// does not grow until the disk is full (8,640 rows per printer a day).
import { v4 as uuidv4 } from "uuid";
import { afterOtherStatements, execute, query, type SqlValue } from "../../shell/data/db";
import type { PrinterLiveStatus } from "./liveStatus";

export const TELEMETRY_KEEP_DAYS = 30;
export const TELEMETRY_PRUNE_BATCH = 2_000;

const whole = (value: number | null) => (value === null ? null : Math.round(value));

/** One sample per record, in one statement (an insert per row costs a round trip each). */
export async function writeTelemetry(records: PrinterLiveStatus[]): Promise<void> {
  if (records.length === 0) return;
  const params: SqlValue[] = [];
  for (const r of records) params.push(uuidv4(), r.printerId, r.state, r.jobName, whole(r.progressPct), whole(r.hotendTemp), whole(r.bedTemp));
  const values = records.map(() => "(?, ?, ?, ?, ?, ?, ?, datetime('now'))").join(", ");
  await execute(
    `INSERT INTO printer_telemetry (id, printer_id, state, job_name, progress, hotend_temp, bed_temp, polled_at) VALUES ${values}`,
    params,
  );
}

// The old samples of a batch, from every printer: the printers stepped through on the
// (printer, instant) index (a distinct read of the printers would pass every sample), each
// one's samples before the cutoff on the same index.
const OLD_SAMPLES = `
  WITH RECURSIVE printer(id) AS (
    SELECT MIN(printer_id) FROM printer_telemetry
    UNION ALL SELECT (SELECT MIN(printer_id) FROM printer_telemetry WHERE printer_id > printer.id) FROM printer WHERE printer.id IS NOT NULL)
  SELECT t.rowid FROM printer p CROSS JOIN printer_telemetry t INDEXED BY idx_printer_telemetry_time
   WHERE p.id IS NOT NULL AND t.printer_id = p.id AND t.polled_at < datetime('now', ?) LIMIT ?`;

/**
 * Deletes samples older than the kept days in batches of every printer's samples, one
 * statement each, the pages' waiting statements going first before each one: the run
 * at sign-in never holds up the first page. Gives the count deleted.
 */
export async function pruneTelemetry(keepDays = TELEMETRY_KEEP_DAYS, batch = TELEMETRY_PRUNE_BATCH): Promise<number> {
  const cutoff = `-${Math.max(0, Math.floor(keepDays))} days`;
  let deleted = 0;
  for (;;) {
    await afterOtherStatements();
    const result = await execute(`DELETE FROM printer_telemetry WHERE rowid IN (${OLD_SAMPLES})`, [cutoff, batch]);
    deleted += result.rowsAffected;
    if (result.rowsAffected < batch) return deleted;
  }
}

export interface TemperatureSample {
  timestamp: string;
  hotendTemp: number;
  bedTemp: number;
}

/** The printer's samples of the last `hours`, oldest first; with a user, only that account's printer. */
export async function getTemperatureHistory(printerId: string, hours = 24, userId?: string): Promise<TemperatureSample[]> {
  const owner = userId ? " AND printer_id IN (SELECT id FROM printers WHERE id = ? AND user_id = ?)" : "";
  const rows = await query<{ polled_at: string; hotend_temp: number | null; bed_temp: number | null }>(
    `SELECT polled_at, hotend_temp, bed_temp FROM printer_telemetry
      WHERE printer_id = ? AND polled_at >= datetime('now', ?)${owner} ORDER BY polled_at, rowid`,
    [printerId, `-${Number(hours)} hours`, ...(userId ? [printerId, userId] : [])],
  );
  return rows.map((r) => ({ timestamp: r.polled_at, hotendTemp: r.hotend_temp ?? 0, bedTemp: r.bed_temp ?? 0 }));
}

export interface JobHistoryEntry {
  id: string;
  printerId: string;
  fileName: string;
  completedAt: string;
  duration: number;
  /** True for a job that finished; an archived one counts as not matched. */
  matched: boolean;
  matchedJobId?: string;
}

export async function getPrinterJobHistory(printerId: string, limit = 50, userId?: string): Promise<JobHistoryEntry[]> {
  const owner = userId ? " AND user_id = ?" : "";
  const rows = await query<{ id: string; file_name: string | null; finished_at: string | null; duration_minutes: number | null; status: string }>(
    `SELECT id, file_name, finished_at, duration_minutes, status FROM print_jobs
      WHERE printer_id = ? AND status IN ('finished', 'archived')${owner}
      ORDER BY finished_at IS NULL, datetime(finished_at) DESC, rowid DESC LIMIT ?`,
    [printerId, ...(userId ? [userId] : []), Math.max(0, Math.floor(limit))],
  );
  return rows.map((r) => ({
    id: r.id,
    printerId,
    fileName: r.file_name ?? "",
    completedAt: r.finished_at ?? "",
    duration: r.duration_minutes ?? 0,
    matched: r.status === "finished",
  }));
}
