// Continuous-printing sessions of a printer: at most one active or paused at a
// time, with every change written to the session's event log.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data";
import { OPEN_SESSION_STATUSES, type AutoPrintSession } from "./autoPrintTypes";
import { ownedPrinterCondition, requireOwnedPrinter } from "./ownedPrinter";

export const SESSION_COLUMNS = "s.id, s.printer_id, s.started_at, s.ended_at, s.prints_completed, s.prints_failed, s.total_print_time_min, s.status";

/** The printer's newest session that has not ended, or null. */
export async function getActiveAutoPrintSession(userId: string, printerId: string): Promise<AutoPrintSession | null> {
  const rows = await query<AutoPrintSession & Record<string, unknown>>(
    `SELECT ${SESSION_COLUMNS} FROM autoprint_sessions s
      WHERE s.printer_id = ? AND s.status IN ${OPEN_SESSION_STATUSES} AND ${ownedPrinterCondition("s.printer_id")}
      ORDER BY julianday(s.started_at) DESC, s.rowid DESC LIMIT 1`,
    [printerId, userId],
  );
  return rows[0] ?? null;
}

function activeSessionError(printerId: string, sessionId: string): Error {
  return new Error(`Printer ${printerId} already has an active session (${sessionId}). End or pause it first.`);
}

export async function startAutoPrintSession(userId: string, printerId: string, now: Date = new Date()): Promise<AutoPrintSession> {
  await requireOwnedPrinter(userId, printerId);
  const existing = await getActiveAutoPrintSession(userId, printerId);
  if (existing) throw activeSessionError(printerId, existing.id);
  const session: AutoPrintSession = {
    id: uuidv4(),
    printer_id: printerId,
    started_at: now.toISOString(),
    ended_at: null,
    prints_completed: 0,
    prints_failed: 0,
    total_print_time_min: 0,
    status: "active",
  };
  // The insert checks again: two starts that interleave store one session.
  const inserted = await execute(
    `INSERT INTO autoprint_sessions (id, printer_id, started_at, ended_at, prints_completed, prints_failed, total_print_time_min, status)
     SELECT ?, ?, ?, NULL, 0, 0, 0, 'active'
      WHERE NOT EXISTS (SELECT 1 FROM autoprint_sessions WHERE printer_id = ? AND status IN ${OPEN_SESSION_STATUSES})`,
    [session.id, printerId, session.started_at, printerId],
  );
  if (inserted.rowsAffected === 0) {
    const other = await getActiveAutoPrintSession(userId, printerId);
    throw activeSessionError(printerId, other?.id ?? "unknown");
  }
  await writeLog(session.id, printerId, "session_started", `Session started for printer ${printerId}`, now);
  return session;
}

interface SessionOwner {
  id: string;
  printer_id: string;
  status: string;
  ended_at: string | null;
  owner: string | null;
}

/** The session when the account owns it; null when no such session exists; an error for another account's. */
async function findSession(userId: string, sessionId: string): Promise<SessionOwner | null> {
  const rows = await query<SessionOwner & Record<string, unknown>>(
    `SELECT s.id, s.printer_id, s.status, s.ended_at, p.user_id AS owner
       FROM autoprint_sessions s LEFT JOIN printers p ON p.id = s.printer_id WHERE s.id = ?`,
    [sessionId],
  );
  const row = rows[0];
  if (!row) return null;
  if (row.owner !== userId) throw new Error(`AutoPrint session not found: ${sessionId}`);
  return row;
}

async function requireSession(userId: string, sessionId: string): Promise<SessionOwner> {
  const session = await findSession(userId, sessionId);
  if (!session) throw new Error(`AutoPrint session not found: ${sessionId}`);
  return session;
}

export async function endAutoPrintSession(userId: string, sessionId: string, status: string, now: Date = new Date()): Promise<void> {
  const endStatus = String(status ?? "").trim();
  if (!endStatus || endStatus === "active" || endStatus === "paused") throw new Error(`Not an end status for a session: ${status}`);
  const session = await requireSession(userId, sessionId);
  const result = await execute("UPDATE autoprint_sessions SET status = ?, ended_at = ? WHERE id = ? AND ended_at IS NULL", [
    endStatus,
    now.toISOString(),
    sessionId,
  ]);
  if (result.rowsAffected === 0) throw new Error(`AutoPrint session ${sessionId} has already ended`);
  await writeLog(sessionId, session.printer_id, "session_ended", `Session ended: ${endStatus}`, now);
}

async function moveSession(userId: string, sessionId: string, from: string, to: string): Promise<SessionOwner> {
  const session = await requireSession(userId, sessionId);
  const result = await execute("UPDATE autoprint_sessions SET status = ? WHERE id = ? AND status = ? AND ended_at IS NULL", [
    to,
    sessionId,
    from,
  ]);
  if (result.rowsAffected === 0) throw new Error(`AutoPrint session ${sessionId} is not ${from} (it is ${session.status})`);
  return session;
}

export async function pauseAutoPrintSession(userId: string, sessionId: string, now: Date = new Date()): Promise<void> {
  const session = await moveSession(userId, sessionId, "active", "paused");
  await writeLog(sessionId, session.printer_id, "session_paused", "Session paused by user", now);
}

export async function resumeAutoPrintSession(userId: string, sessionId: string, now: Date = new Date()): Promise<void> {
  const session = await moveSession(userId, sessionId, "paused", "active");
  await writeLog(sessionId, session.printer_id, "session_resumed", "Session resumed", now);
}

async function writeLog(sessionId: string, printerId: string, eventType: string, message: string, now: Date): Promise<void> {
  await execute(
    `INSERT INTO autoprint_logs (id, session_id, printer_id, event_type, print_job_id, message, created_at)
     VALUES (?, ?, ?, ?, NULL, ?, ?)`,
    [uuidv4(), sessionId, printerId, eventType, message, now.toISOString()],
  );
}

/** One event of a session; a session that does not exist is logged under the printer "unknown". */
export async function logAutoPrintEvent(
  userId: string,
  sessionId: string,
  eventType: string,
  message?: string | null,
  now: Date = new Date(),
): Promise<void> {
  const type = String(eventType ?? "").trim();
  if (!type) throw new Error("An event type is needed");
  const session = await findSession(userId, sessionId);
  await writeLog(sessionId, session?.printer_id ?? "unknown", type, message ?? "", now);
}
