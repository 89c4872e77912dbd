// Reads and writes of the printer monitor, all within the signed-in account:
// monitoring configurations, the overview's warnings and alerts, the
// detection history and the AutoPrint log.
import { v4 as uuidv4 } from "uuid";
import { execute, query, type SqlValue } from "../../shell/data/db";
import { sealSecret } from "../../shell/secrets";
import { FieldError } from "../../shell/components/fieldError";
import { stampBoundBefore } from "../../shell/data/stampBound";

export type MonitorConfig = {
  id: string;
  printer_id: string;
  protocol: "octoprint" | "moonraker";
  base_url: string;
  poll_interval_seconds: number | null;
  webcam_url: string | null;
};

/** The account's printers as the monitor names them, by name. */
export function monitorPrinterNames(userId: string): Promise<{ id: string; name: string }[]> {
  return query<{ id: string; name: string }>("SELECT id, name FROM printers WHERE user_id = ? ORDER BY name COLLATE NOCASE, id", [userId]);
}

export function listMonitorConfigs(userId: string): Promise<MonitorConfig[]> {
  return query<MonitorConfig>(
    "SELECT id, printer_id, protocol, base_url, poll_interval_seconds, webcam_url FROM printer_monitor_config WHERE user_id = ? ORDER BY rowid",
    [userId],
  );
}

export interface NewMonitorConfig {
  printerId: string;
  protocol: string;
  baseUrl: string;
  apiKey: string;
  pollIntervalSeconds: number;
  webcamUrl: string;
}

const httpAddress = (text: string) => /^https?:\/\/[^\s/?#]+(\/[^\s]*)?$/.test(text);

/** Adds an enabled configuration; the key is sealed. One configuration per printer. A refusal names its form field. */
export async function addMonitorConfig(userId: string, input: NewMonitorConfig): Promise<string> {
  const baseUrl = input.baseUrl.trim();
  if (!input.printerId) throw new FieldError("printer_id", "printerMonitorPage.errors.printerRequired");
  if (input.protocol !== "octoprint" && input.protocol !== "moonraker") throw new FieldError("protocol", "printerMonitorPage.errors.protocolUnknown");
  if (!baseUrl) throw new FieldError("base_url", "printerMonitorPage.errors.baseUrlRequired");
  if (!httpAddress(baseUrl)) throw new FieldError("base_url", "printerMonitorPage.errors.addressInvalid");
  if (!Number.isInteger(input.pollIntervalSeconds) || input.pollIntervalSeconds < 5) throw new FieldError("poll_interval", "printerMonitorPage.errors.intervalInvalid");
  const webcam = input.webcamUrl.trim();
  if (webcam && !httpAddress(webcam)) throw new FieldError("webcam_url", "printerMonitorPage.errors.addressInvalid");
  const owned = await query("SELECT 1 FROM printers WHERE id = ? AND user_id = ?", [input.printerId, userId]);
  if (owned.length === 0) throw new FieldError("printer_id", "printerMonitorPage.errors.printerNotFound");
  const monitored = await query("SELECT 1 FROM printer_monitor_config WHERE printer_id = ? AND user_id = ?", [input.printerId, userId]);
  if (monitored.length > 0) throw new FieldError("printer_id", "printerMonitorPage.errors.alreadyMonitored");
  const key = input.apiKey.trim() ? await sealSecret(input.apiKey.trim()) : null;
  const id = uuidv4();
  await execute(
    `INSERT INTO printer_monitor_config (id, user_id, printer_id, protocol, base_url, api_key, poll_interval_seconds, webcam_url, enabled)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)`,
    [id, userId, input.printerId, input.protocol, baseUrl, key, input.pollIntervalSeconds, webcam || null],
  );
  return id;
}

export async function deleteMonitorConfig(userId: string, configId: string): Promise<void> {
  const result = await execute("DELETE FROM printer_monitor_config WHERE id = ? AND user_id = ?", [configId, userId]);
  if (result.rowsAffected === 0) throw new Error(`Configuration not found: ${configId}`);
}

/** Finished jobs of the last 24 hours without a model, newest first, at most 10. */
export function jobsWithoutModel(userId: string): Promise<{ id: string }[]> {
  // The bare date two days back bounds the index as stampBoundBefore() does; datetime() decides.
  return query<{ id: string }>(
    `SELECT id FROM print_jobs WHERE user_id = ? AND status IN ('finished', 'archived') AND finished_at >= date('now', '-2 days')
        AND model_id IS NULL AND datetime(finished_at) >= datetime('now', '-24 hours') ORDER BY datetime(finished_at) DESC LIMIT 10`,
    [userId],
  );
}

export type OpenAlert = { id: string; printer_id: string; printer_name: string; failure_type: string; confidence: number };

/** Open detections above 0.7 of the account's printers, newest first. */
export function openAlerts(userId: string): Promise<OpenAlert[]> {
  return query<OpenAlert>(
    `SELECT d.id, d.printer_id, p.name AS printer_name, d.failure_type, d.confidence
       FROM failure_detections d JOIN printers p ON p.id = d.printer_id
      WHERE p.user_id = ? AND d.resolved_at IS NULL AND d.confidence > 0.7
      ORDER BY datetime(d.detected_at) DESC, d.rowid DESC`,
    [userId],
  );
}

/** Resolves every open detection of the account's printer; gives how many. */
export async function resolvePrinterDetections(userId: string, printerId: string, resolvedBy: string): Promise<number> {
  const result = await execute(
    `UPDATE failure_detections SET resolved_at = datetime('now'), resolved_by = ?
      WHERE printer_id = ? AND resolved_at IS NULL AND printer_id IN (SELECT id FROM printers WHERE user_id = ?)`,
    [resolvedBy, printerId, userId],
  );
  return result.rowsAffected;
}

/** The server id the printer's endpoint is mapped to, or null. */
export async function obicoIdOfPrinter(userId: string, printerId: string): Promise<string | null> {
  const rows = await query<{ obico_printer_id: string }>(
    "SELECT obico_printer_id FROM printer_endpoints WHERE printer_id = ? AND user_id = ? AND obico_printer_id IS NOT NULL ORDER BY created_at, id LIMIT 1",
    [printerId, userId],
  );
  return rows[0]?.obico_printer_id ?? null;
}

export interface DetectionFilters {
  printerId?: string;
  failureType?: string;
  from?: string;
  to?: string;
  state?: "" | "no" | "yes";
}

export type HistoryDetection = {
  id: string;
  printer_id: string;
  printer_name: string;
  failure_type: string;
  confidence: number;
  action_taken: string;
  detected_at: string;
  resolved_at: string | null;
  notes: string | null;
};

/** The account's detections by the filters, newest first, at most 200. A to-date covers its whole day. */
export function detectionHistory(userId: string, f: DetectionFilters): Promise<HistoryDetection[]> {
  const where = ["p.user_id = ?"];
  const params: SqlValue[] = [userId];
  const add = (sql: string, value: SqlValue) => {
    where.push(sql);
    params.push(value);
  };
  if (f.printerId) add("d.printer_id = ?", f.printerId);
  if (f.failureType) add("d.failure_type = ?", f.failureType);
  if (f.from) add("datetime(d.detected_at) >= datetime(?)", f.from);
  if (f.to) add("datetime(d.detected_at) < datetime(?, '+1 day')", f.to);
  if (f.state === "no") where.push("d.resolved_at IS NULL");
  if (f.state === "yes") where.push("d.resolved_at IS NOT NULL");
  return query<HistoryDetection>(
    `SELECT d.id, d.printer_id, p.name AS printer_name, d.failure_type, d.confidence, d.action_taken, d.detected_at, d.resolved_at, d.notes
       FROM failure_detections d JOIN printers p ON p.id = d.printer_id
      WHERE ${where.join(" AND ")} ORDER BY datetime(d.detected_at) DESC, d.rowid DESC LIMIT 200`,
    params,
  );
}

export type AutoPrintLogRow = { id: string; session_id: string | null; printer_id: string; event_type: string; print_job_id: string | null; message: string | null; created_at: string };

export function autoPrintLogs(userId: string, f: { printerId?: string; eventType?: string; day?: string }): Promise<AutoPrintLogRow[]> {
  const where = ["p.user_id = ?"];
  const params: SqlValue[] = [userId];
  if (f.printerId) {
    where.push("l.printer_id = ?");
    params.push(f.printerId);
  }
  if (f.eventType) {
    where.push("l.event_type = ?");
    params.push(f.eventType);
  }
  if (f.day) {
    where.push("date(l.created_at) = ?");
    params.push(f.day);
  }
  return query<AutoPrintLogRow>(
    `SELECT l.id, l.session_id, l.printer_id, l.event_type, l.print_job_id, l.message, l.created_at
       FROM autoprint_logs l JOIN printers p ON p.id = l.printer_id
      WHERE ${where.join(" AND ")} ORDER BY datetime(l.created_at) DESC, l.rowid DESC LIMIT 200`,
    params,
  );
}

/** Jobs finished since the local midnight, by printer. */
export async function printsToday(userId: string, now = new Date()): Promise<Map<string, number>> {
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const rows = await query<{ printer_id: string; n: number }>(
    // The unary + keeps SQLite on the (user_id, status, finished_at) range: grouping in the
    // order of a printer index would read every job the printers ever ran.
    `SELECT printer_id, COUNT(*) AS n FROM print_jobs
      WHERE user_id = ? AND status IN ('finished', 'archived') AND finished_at >= ? AND +printer_id IS NOT NULL
        AND datetime(finished_at) >= datetime(?)
      GROUP BY +printer_id`,
    [userId, stampBoundBefore(midnight), midnight.toISOString()],
  );
  return new Map(rows.map((r) => [r.printer_id, Number(r.n)]));
}
