// Printer mappings to the failure-detection server and the detections it
// reported. Mappings are read for the whole farm (the poller serves every
// account); page reads and writes by id are scoped to the signed-in account.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data/db";

export interface PrinterMapping {
  printer_id: string;
  obico_printer_id: string;
  auto_pause_enabled: boolean;
  confidence_threshold: number;
  poll_interval_seconds: number;
}

export const FAILURE_TYPES = ["spaghetti", "warping", "blob", "layer_shift", "other"] as const;
export type FailureType = (typeof FAILURE_TYPES)[number];

export type Detection = {
  id: string;
  printer_id: string;
  print_job_id: string | null;
  failure_type: FailureType;
  confidence: number;
  snapshot_path: string | null;
  action_taken: "paused" | "notified" | "ignored";
  detected_at: string;
  resolved_at: string | null;
  resolved_by: string | null;
  notes: string | null;
};

export const failureTypeOf = (word: unknown): FailureType =>
  FAILURE_TYPES.includes(word as FailureType) ? (word as FailureType) : "other";

export async function getPrinterMappings(): Promise<PrinterMapping[]> {
  const rows = await query<{ printer_id: string; obico_printer_id: string; obico_auto_pause: number | null; obico_confidence_threshold: number | null; obico_poll_interval: number | null }>(
    `SELECT printer_id, obico_printer_id, obico_auto_pause, obico_confidence_threshold, obico_poll_interval
       FROM printer_endpoints WHERE obico_printer_id IS NOT NULL ORDER BY created_at, id`,
  );
  return rows.map((r) => ({
    printer_id: r.printer_id,
    obico_printer_id: r.obico_printer_id,
    auto_pause_enabled: r.obico_auto_pause !== 0,
    confidence_threshold: r.obico_confidence_threshold ?? 0.9,
    poll_interval_seconds: r.obico_poll_interval ?? 15,
  }));
}

/** The refusal of a mapping for a printer that has no endpoint to keep it. */
export class MappingNeedsEndpoint extends Error {
  constructor(printerId: string) {
    super(`[ObicoClient] No printer_endpoints row found for printer_id="${printerId}". Ensure the printer has an endpoint configured before mapping to Obico.`);
    this.name = "MappingNeedsEndpoint";
  }
}

/** Maps the printer's endpoints to a server printer (null unmaps); with a user, only that account's printer. */
export async function savePrinterMapping(printerId: string, obicoPrinterId: string | null, userId?: string): Promise<void> {
  const owner = userId ? " AND user_id = ?" : "";
  const result = await execute(
    `UPDATE printer_endpoints SET obico_printer_id = ?, updated_at = datetime('now') WHERE printer_id = ?${owner}`,
    [obicoPrinterId, printerId, ...(userId ? [userId] : [])],
  );
  if (result.rowsAffected === 0) throw new MappingNeedsEndpoint(printerId);
}

export type NewDetection = Omit<Detection, "id" | "detected_at" | "resolved_at" | "resolved_by"> & Partial<Pick<Detection, "resolved_at" | "resolved_by">>;

/** Stores a detection under the printer's account; gives its id. */
export async function saveDetection(detection: NewDetection): Promise<string> {
  const id = uuidv4();
  await execute(
    `INSERT INTO failure_detections (id, printer_id, print_job_id, failure_type, confidence, snapshot_path, action_taken, resolved_at, resolved_by, notes, user_id)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, (SELECT user_id FROM printers WHERE id = ?))`,
    [
      id, detection.printer_id, detection.print_job_id, failureTypeOf(detection.failure_type), detection.confidence, detection.snapshot_path,
      detection.action_taken, detection.resolved_at ?? null, detection.resolved_by ?? null, detection.notes, detection.printer_id,
    ],
  );
  return id;
}

/** The newest detections of the account's printers (of one printer when given). */
export async function getRecentDetections(userId: string, printerId?: string, limit = 50): Promise<Detection[]> {
  const one = printerId ? " AND d.printer_id = ?" : "";
  return query<Detection>(
    `SELECT d.* FROM failure_detections d JOIN printers p ON p.id = d.printer_id
      WHERE p.user_id = ?${one} ORDER BY datetime(d.detected_at) DESC, d.rowid DESC LIMIT ?`,
    [userId, ...(printerId ? [printerId] : []), Math.max(0, Math.floor(limit))],
  );
}

/** Marks the detection resolved by the user; notes are replaced only when given. Fails for another account's detection. */
export async function resolveDetection(detectionId: string, userId: string, notes?: string): Promise<void> {
  const result = await execute(
    `UPDATE failure_detections SET resolved_at = datetime('now'), resolved_by = ?, notes = COALESCE(?, notes)
      WHERE id = ? AND printer_id IN (SELECT id FROM printers WHERE user_id = ?)`,
    [userId, notes ?? null, detectionId, userId],
  );
  if (result.rowsAffected === 0) throw new Error(`No failure detection ${detectionId} of this account`);
}
