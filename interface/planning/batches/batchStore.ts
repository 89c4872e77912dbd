// Batches of the account: created with their printer and job links in one
// transaction, listed, read, and moved pending -> printing -> completed, or
// cancelled while not finished.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction } from "../../shell/data";
import { packBatch } from "./packBatch";
import { defaultNestingConfig, type NestingItem } from "./nestingTypes";
import { requireModuleLevel } from "../../shell/permissions/permissions";

export type BatchStatus = "pending" | "printing" | "completed" | "cancelled";

export interface BatchSummary {
  id: string;
  user_id: string;
  printer_id: string | null;
  status: BatchStatus | string;
  job_count: number;
  started_at: string | null;
  completed_at: string | null;
  created_at: string;
}

export interface BatchDetail {
  id: string;
  user_id: string;
  status: string;
  started_at: string | null;
  completed_at: string | null;
  notes: string | null;
  created_at: string;
  printer_id: string | null;
  /** Each job with its model's name (null when the job has no model of the account). */
  jobs: { print_job_id: string; model_name: string | null; placement_x: null; placement_y: null; rotated: false }[];
}

const DEFAULT_BED_MM = 220;

/** Items grouped by material and colour, groups in order of first appearance. */
function groupsOf(items: NestingItem[]): NestingItem[][] {
  const groups = new Map<string, NestingItem[]>();
  for (const item of items) {
    const key = `${item.material ?? ""}\u0000${item.color ?? "\u0001"}`;
    groups.set(key, [...(groups.get(key) ?? []), item]);
  }
  return [...groups.values()];
}

export async function createBatch(userId: string, items: NestingItem[], printerId: string, now: Date = new Date()): Promise<string> {
  if (!userId) throw new Error("userId is required");
  if (!items?.length) throw new Error("At least one job is required");
  if (!printerId) throw new Error("printerId is required");
  await requireModuleLevel(userId, "schedule", "edit");
  const printers = await query<{ bed_size_x: number | null; bed_size_y: number | null }>(
    "SELECT bed_size_x, bed_size_y FROM printers WHERE id = ? AND user_id = ?",
    [printerId, userId],
  );
  if (!printers[0]) throw new Error(`Printer ${printerId} not found`);
  const jobIds = [...new Set(items.map((i) => String(i.print_job_id)))];
  const owned = await query<{ id: string }>(
    `SELECT id FROM print_jobs WHERE user_id = ? AND id IN (${jobIds.map(() => "?").join(", ")})`,
    [userId, ...jobIds],
  );
  const ownedIds = new Set(owned.map((r) => r.id));
  const foreign = jobIds.find((id) => !ownedIds.has(id));
  if (foreign !== undefined) throw new Error(`Print job ${foreign} not found`);

  const bedX = Number(printers[0].bed_size_x) || DEFAULT_BED_MM;
  const bedY = Number(printers[0].bed_size_y) || DEFAULT_BED_MM;
  const groups = groupsOf(items);
  const placements = groups.reduce(
    (sum, group) => sum + packBatch(group.map((i) => ({ ...i, rotation_allowed: true, priority: 0 })), bedX, bedY, defaultNestingConfig).total_items_placed,
    0,
  );
  const batchId = uuidv4();
  await transaction([
    {
      sql: "INSERT INTO batch_prints (id, user_id, status, notes, created_at) VALUES (?, ?, 'pending', ?, ?)",
      params: [batchId, userId, `placements:${placements},groups:${groups.length}`, now.toISOString()],
    },
    { sql: "INSERT INTO batch_print_printers (id, batch_id, printer_id) VALUES (?, ?, ?)", params: [uuidv4(), batchId, printerId] },
    ...items.map((i) => ({ sql: "INSERT INTO batch_print_jobs (id, batch_id, print_job_id) VALUES (?, ?, ?)", params: [uuidv4(), batchId, i.print_job_id] })),
  ]);
  return batchId;
}

export async function listBatches(userId: string): Promise<BatchSummary[]> {
  const rows = await query<BatchSummary & Record<string, unknown>>(
    `SELECT b.id, b.user_id, (SELECT printer_id FROM batch_print_printers WHERE batch_id = b.id ORDER BY rowid LIMIT 1) AS printer_id,
            b.status, (SELECT COUNT(*) FROM batch_print_jobs WHERE batch_id = b.id) AS job_count, b.started_at, b.completed_at, b.created_at
       FROM batch_prints b WHERE b.user_id = ?
      ORDER BY julianday(b.created_at) DESC, b.rowid DESC`,
    [userId],
  );
  return rows.map((r) => ({ ...r, job_count: Number(r.job_count) }));
}

export async function getBatch(userId: string, batchId: string): Promise<BatchDetail | null> {
  const rows = await query<Omit<BatchDetail, "jobs"> & Record<string, unknown>>(
    `SELECT b.id, b.user_id, b.status, b.started_at, b.completed_at, b.notes, b.created_at,
            (SELECT printer_id FROM batch_print_printers WHERE batch_id = b.id ORDER BY rowid LIMIT 1) AS printer_id
       FROM batch_prints b WHERE b.id = ? AND b.user_id = ?`,
    [batchId, userId],
  );
  if (!rows[0]) return null;
  const jobs = await query<{ print_job_id: string; model_name: string | null }>(
    `SELECT l.print_job_id, m.name AS model_name FROM batch_print_jobs l
       LEFT JOIN print_jobs j ON j.id = l.print_job_id AND j.user_id = ?
       LEFT JOIN models m ON m.id = j.model_id AND m.user_id = j.user_id
      WHERE l.batch_id = ? ORDER BY l.rowid`,
    [userId, batchId],
  );
  return {
    ...rows[0],
    jobs: jobs.map((j) => ({ print_job_id: j.print_job_id, model_name: j.model_name ?? null, placement_x: null, placement_y: null, rotated: false })),
  };
}

async function move(userId: string, batchId: string, from: string[], set: string, verb: string): Promise<void> {
  await requireModuleLevel(userId, "schedule", "edit");
  const rows = await query<{ status: string }>("SELECT status FROM batch_prints WHERE id = ? AND user_id = ?", [batchId, userId]);
  if (!rows[0]) throw new Error(`Batch ${batchId} not found`);
  const expected = from.map((s) => `'${s}'`).join(" or ");
  const refused = new Error(`Cannot ${verb} batch in status '${rows[0].status}' (expected ${expected})`);
  if (!from.includes(rows[0].status)) throw refused;
  // The status is checked again in the statement: two changes at once cannot both pass.
  const result = await execute(
    `UPDATE batch_prints SET ${set} WHERE id = ? AND user_id = ? AND status IN (${from.map(() => "?").join(", ")})`,
    [batchId, userId, ...from],
  );
  if (result.rowsAffected === 0) throw refused;
}

export const startBatch = (userId: string, batchId: string) => move(userId, batchId, ["pending"], "status = 'printing', started_at = datetime('now')", "start");
export const completeBatch = (userId: string, batchId: string) =>
  move(userId, batchId, ["printing"], "status = 'completed', completed_at = datetime('now')", "complete");
export const cancelBatch = (userId: string, batchId: string) => move(userId, batchId, ["pending", "printing"], "status = 'cancelled'", "cancel");
