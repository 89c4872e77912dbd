// The Gantt scheduler's reads and writes for one account: scheduled jobs and
// maintenance blocks in a range, the jobs still without a slot, placing a job
// on a printer (refused when it overlaps another job there) and new blocks.
import { v4 as uuidv4 } from "uuid";
import { logAudit } from "../../shell/audit";
import { execute, query } from "../../shell/data";
import { parseDateValue } from "../../shell/format/dates";
import { requireModuleLevel } from "../../shell/permissions/permissions";

export interface ScheduledJob {
  id: string;
  print_job_id: string;
  printer_id: string;
  start_time: string;
  end_time: string;
  is_at_risk: number;
  model_name: string;
  deadline: string | null;
}

export interface MaintenanceBlock {
  id: string;
  printer_id: string;
  start_time: string;
  end_time: string;
  reason: string | null;
}

export interface UnassignedJob {
  id: string;
  model_name: string;
  duration_minutes: number;
  deadline: string | null;
}

const DEADLINE = "COALESCE(NULLIF(j.deadline, ''), o.due_date)";
const JOB_JOINS = `LEFT JOIN models m ON m.id = j.model_id AND m.user_id = j.user_id
                   LEFT JOIN orders o ON o.id = j.order_id AND o.user_id = j.user_id`;
const overlapping = (startCol: string, endCol: string) => `julianday(${startCol}) < julianday(?) AND julianday(${endCol}) > julianday(?)`;

export async function loadScheduledJobs(userId: string, rangeStart: Date, rangeEnd: Date): Promise<ScheduledJob[]> {
  return query<ScheduledJob & Record<string, unknown>>(
    `SELECT s.id, s.print_job_id, s.printer_id, s.start_time, s.end_time, COALESCE(s.is_at_risk, 0) AS is_at_risk,
            COALESCE(m.name, '') AS model_name, ${DEADLINE} AS deadline
       FROM scheduled_jobs s
       LEFT JOIN print_jobs j ON j.id = s.print_job_id AND j.user_id = s.user_id
       ${JOB_JOINS}
      WHERE s.user_id = ? AND ${overlapping("s.start_time", "s.end_time")}
      ORDER BY julianday(s.start_time), s.rowid`,
    [userId, rangeEnd.toISOString(), rangeStart.toISOString()],
  );
}

export async function loadMaintenanceBlocks(userId: string, rangeStart: Date, rangeEnd: Date): Promise<MaintenanceBlock[]> {
  return query<MaintenanceBlock & Record<string, unknown>>(
    `SELECT id, printer_id, start_time, end_time, reason FROM maintenance_blocks
      WHERE user_id = ? AND ${overlapping("start_time", "end_time")} ORDER BY julianday(start_time)`,
    [userId, rangeEnd.toISOString(), rangeStart.toISOString()],
  );
}

/** Queued jobs of the account without a slot, soonest deadline first, those without one last. */
export async function loadUnassignedJobs(userId: string): Promise<UnassignedJob[]> {
  return query<UnassignedJob & Record<string, unknown>>(
    `SELECT j.id, COALESCE(m.name, j.id) AS model_name, j.duration_minutes, ${DEADLINE} AS deadline
       FROM print_jobs j ${JOB_JOINS}
      WHERE j.user_id = ? AND j.status = 'queued' AND NOT EXISTS (SELECT 1 FROM scheduled_jobs s WHERE s.print_job_id = j.id)
      ORDER BY (${DEADLINE}) IS NULL, julianday(${DEADLINE}), j.rowid`,
    [userId],
  );
}

export interface AssignResult {
  success: boolean;
  conflict?: { id: string; print_job_id: string; start_time: string; end_time: string };
  error?: string;
}

/** Places the job on the printer from `start` for its duration; a job already placed moves. */
export async function assignJobToSlot(userId: string, printJobId: string, printerId: string, start: Date): Promise<AssignResult> {
  if (Number.isNaN(start.getTime())) return { success: false, error: "Not a start time" };
  try {
    await requireModuleLevel(userId, "schedule", "edit");
  } catch (error) {
    return { success: false, error: (error as Error).message };
  }
  const [jobs, printers] = await Promise.all([
    query<{ duration_minutes: number | null }>("SELECT duration_minutes FROM print_jobs WHERE id = ? AND user_id = ?", [printJobId, userId]),
    query("SELECT 1 FROM printers WHERE id = ? AND user_id = ?", [printerId, userId]),
  ]);
  if (!jobs[0]) return { success: false, error: `Print job not found: ${printJobId}` };
  if (!printers[0]) return { success: false, error: `Printer not found: ${printerId}` };
  const startIso = start.toISOString();
  const endIso = new Date(start.getTime() + Number(jobs[0].duration_minutes ?? 0) * 60_000).toISOString();
  const clash = await query<{ id: string; print_job_id: string; start_time: string; end_time: string }>(
    `SELECT id, print_job_id, start_time, end_time FROM scheduled_jobs
      WHERE printer_id = ? AND print_job_id <> ? AND ${overlapping("start_time", "end_time")}
      ORDER BY julianday(start_time) LIMIT 1`,
    [printerId, printJobId, endIso, startIso],
  );
  if (clash[0]) return { success: false, conflict: clash[0] };
  const existing = await query<{ id: string; printer_id: string; start_time: string }>(
    "SELECT id, printer_id, start_time FROM scheduled_jobs WHERE print_job_id = ? AND user_id = ? ORDER BY rowid LIMIT 1",
    [printJobId, userId],
  );
  const now = new Date().toISOString();
  const before = existing[0];
  const id = before?.id ?? uuidv4();
  if (before) {
    await execute("UPDATE scheduled_jobs SET printer_id = ?, start_time = ?, end_time = ?, updated_at = ? WHERE id = ? AND user_id = ?", [
      printerId, startIso, endIso, now, id, userId,
    ]);
  } else {
    await execute(
      `INSERT INTO scheduled_jobs (id, user_id, print_job_id, printer_id, start_time, end_time, is_at_risk, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)`,
      [id, userId, printJobId, printerId, startIso, endIso, now, now],
    );
  }
  void logAudit({
    userId,
    module: "scheduler",
    recordId: id,
    operation: before ? "update" : "create",
    changedFields: [
      { field: "print_job_id", oldValue: before ? printJobId : null, newValue: printJobId },
      { field: "printer_id", oldValue: before?.printer_id ?? null, newValue: printerId },
      { field: "start_time", oldValue: before?.start_time ?? null, newValue: startIso },
    ],
  }).catch(() => {});
  return { success: true };
}

/** A block on one of the account's printers; the end must come after the start. */
export async function createMaintenanceBlock(userId: string, printerId: string, start: Date | string, end: Date | string): Promise<string> {
  const from = parseDateValue(start);
  const to = parseDateValue(end);
  if (!printerId) throw new Error("A printer is needed");
  if (!from || !to) throw new Error("A block needs a start and an end");
  if (to <= from) throw new Error("A block must end after it starts");
  await requireModuleLevel(userId, "schedule", "edit");
  const owned = await query("SELECT 1 FROM printers WHERE id = ? AND user_id = ?", [printerId, userId]);
  if (!owned[0]) throw new Error(`Printer not found: ${printerId}`);
  const id = uuidv4();
  await execute(
    "INSERT INTO maintenance_blocks (id, user_id, printer_id, start_time, end_time, reason, created_at) VALUES (?, ?, ?, ?, ?, NULL, ?)",
    [id, userId, printerId, from.toISOString(), to.toISOString(), new Date().toISOString()],
  );
  return id;
}
