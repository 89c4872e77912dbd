// What a print job's row offers after printing: stock, post-production, reprint,
// reject and delete; the bulk actions; and applying automatic assignments.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction, type TransactionStatement } from "../shell/data/db";
import { logAuditBulk } from "../shell/audit";
import type { BulkResult } from "../shell/components/bulkResult";
import { DEFAULT_POSTPRODUCTION_STEPS } from "./printJobRules";
import { getPrintJob, defaultSideEffects, type SideEffects } from "./printJobs";
import { receiveIntoStock } from "./stockReceipt";

const freePrinter = (userId: string, printerId: string | null) =>
  printerId ? [{ sql: "UPDATE printers SET status = 'free', updated_at = datetime('now') WHERE id = ? AND user_id = ?", params: [printerId, userId] }] : [];
const archive = (userId: string, id: string, status: string, at: string) => ({
  sql: "UPDATE print_jobs SET status = 'archived', updated_at = ? WHERE id = ? AND user_id = ? AND status = ?",
  params: [at, id, userId, status],
});

async function jobOrThrow(userId: string, jobId: string) {
  const job = await getPrintJob(userId, jobId);
  if (!job) throw new Error("printJobs.errors.notFound");
  return job;
}

/** The job's pieces into stock and the job archived, together; a second call changes nothing. */
export async function moveJobToStock(userId: string, jobId: string, shelfLocation: string, fx: SideEffects = defaultSideEffects): Promise<number> {
  const job = await jobOrThrow(userId, jobId);
  if (!job.model_id) throw new Error("printJobs.errors.noModel");
  if (job.status === "archived") throw new Error("printJobs.errors.changedMeanwhile");
  const location = shelfLocation.trim() || null;
  return receiveIntoStock(userId, {
    modelId: job.model_id, quantity: job.quantity, unitCost: job.unit_cost, printJobId: job.id, shelfLocation: location,
    notes: `Print job moved to stock${location ? ` [${location}]` : ""}`,
  }, archive(userId, job.id, job.status, fx.now().toISOString()), freePrinter(userId, job.printer_id));
}

/** A post-production batch of the job with the default steps, and the job archived, together. */
export async function sendJobToPostproduction(userId: string, jobId: string, fx: SideEffects = defaultSideEffects): Promise<string> {
  const job = await jobOrThrow(userId, jobId);
  if (!job.model_id) throw new Error("printJobs.errors.noModel");
  const id = uuidv4();
  const at = fx.now().toISOString();
  const steps = JSON.stringify(DEFAULT_POSTPRODUCTION_STEPS.map((name) => ({ name, done: false })));
  await transaction([
    archive(userId, job.id, job.status, at),
    {
      sql: `INSERT INTO postproduction (id, user_id, model_id, print_job_id, quantity, status, steps_json, started_at, total_time_minutes, extra_cost, defects_count)
            SELECT ?, ?, ?, ?, ?, 'pending', ?, ?, 0, 0, 0 WHERE changes() = 1`,
      params: [id, userId, job.model_id, job.id, job.quantity, steps, at],
    },
    ...freePrinter(userId, job.printer_id),
  ], (index, result) => {
    if (index === 0 && result.rowsAffected !== 1) throw new Error("printJobs.errors.changedMeanwhile");
  });
  return id;
}

/** A queued copy of the job; the old one archived as failed. Answers the new id. */
export async function reprintJob(userId: string, jobId: string, fx: SideEffects = defaultSideEffects): Promise<string> {
  const job = await jobOrThrow(userId, jobId);
  const id = uuidv4();
  const at = fx.now().toISOString();
  const label = job.model_name ?? job.id.slice(0, 8);
  await transaction([
    {
      sql: "UPDATE print_jobs SET status = 'archived', failed = 1, failure_reason = 'QC failed — reprinted', updated_at = ? WHERE id = ? AND user_id = ? AND status = ?",
      params: [at, job.id, userId, job.status],
    },
    {
      sql: `INSERT INTO print_jobs (id, user_id, model_id, printer_id, filament_id, quantity, filament_used_g, duration_minutes,
              filament_cost, electricity_cost, labor_cost, depreciation_cost, setup_cost, extra_cost, postprocessing_cost, qc_cost,
              packaging_cost, total_cost, unit_cost, min_price, catalog_price, status, failed, notes, retry_of, created_at, updated_at)
            SELECT ?, user_id, model_id, printer_id, filament_id, quantity, filament_used_g, duration_minutes,
              filament_cost, electricity_cost, labor_cost, depreciation_cost, setup_cost, extra_cost, postprocessing_cost, qc_cost,
              packaging_cost, total_cost, unit_cost, min_price, catalog_price, 'queued', 0, ?, id, ?, ?
            FROM print_jobs WHERE id = ? AND user_id = ? AND changes() = 1`,
      params: [id, `Reprint of ${label}`, at, at, job.id, userId],
    },
  ], (index, result) => {
    if (result.rowsAffected !== 1) throw new Error(index === 0 ? "printJobs.errors.changedMeanwhile" : "printJobs.errors.notFound");
  });
  if (job.filament_id && job.filament_used_g > 0) {
    const [filament] = await query<{ purchase_price: number; weight_initial_g: number }>("SELECT purchase_price, weight_initial_g FROM filaments WHERE id = ? AND user_id = ?", [job.filament_id, userId]);
    try {
      await fx.recordMovement(userId, {
        movementType: "consumption", itemId: job.filament_id, quantity: job.filament_used_g,
        unitCost: filament && filament.weight_initial_g > 0 ? filament.purchase_price / filament.weight_initial_g : 0,
        printJobRef: id, notes: `Reprint of ${job.model_name ?? ""}`.trim(),
      });
    } catch (error) {
      console.error("movement_ledger reprint consumption record failed:", error);
    }
  }
  return id;
}

export async function rejectJob(userId: string, jobId: string, fx: SideEffects = defaultSideEffects): Promise<void> {
  const done = await execute(
    "UPDATE print_jobs SET status = 'archived', failed = 1, failure_reason = 'QC failed — rejected/scrapped', updated_at = ? WHERE id = ? AND user_id = ? AND status <> 'archived'",
    [fx.now().toISOString(), jobId, userId],
  );
  if (done.rowsAffected !== 1) throw new Error("printJobs.errors.changedMeanwhile");
}

// A job that never started has printed nothing: its filament is still on the spool.
const NOT_PRINTED = "status = 'queued' AND started_at IS NULL AND finished_at IS NULL";
export const FILAMENT_RETURNED_NOTE = "Print job deleted before printing: reserved filament returned";

/**
 * Deletes the account's job. A job that has not printed gives back the filament its creation
 * took: each of its consumption movements not yet undone gets its correction, and the spool its
 * grams again (a reprint's copy took none from the spool), all with the delete or not at all.
 */
export async function deleteJob(userId: string, jobId: string): Promise<void> {
  const [job] = await query<{ unprinted: number; retry_of: string | null }>(
    `SELECT (${NOT_PRINTED}) AS unprinted, retry_of FROM print_jobs WHERE id = ? AND user_id = ?`, [jobId, userId]);
  if (!job) throw new Error("printJobs.errors.notFound");
  if (Number(job.unprinted) !== 1) {
    const done = await execute("DELETE FROM print_jobs WHERE id = ? AND user_id = ?", [jobId, userId]);
    if (done.rowsAffected !== 1) throw new Error("printJobs.errors.notFound");
    return;
  }
  const reserved = await query<{ id: string; item_id: string; quantity: number }>(
    `SELECT o.id, o.item_id, o.quantity FROM movement_ledger o
      WHERE o.user_id = ? AND o.print_job_ref = ? AND o.movement_type = 'consumption' AND o.quantity > 0
        AND NOT EXISTS (SELECT 1 FROM movement_ledger c WHERE c.user_id = o.user_id AND c.movement_type = 'correction' AND c.document_ref = o.id)`,
    [userId, jobId]);
  const statements: TransactionStatement[] = [
    // Still not started: a print begun meanwhile keeps its consumption.
    { sql: `DELETE FROM print_jobs WHERE id = ? AND user_id = ? AND ${NOT_PRINTED}`, params: [jobId, userId] },
  ];
  for (const m of reserved) {
    statements.push({
      sql: `INSERT INTO movement_ledger (id, user_id, movement_type, item_id, quantity, unit_cost, document_ref, print_job_ref, notes, created_at)
            SELECT ?, o.user_id, 'correction', o.item_id, o.quantity, COALESCE(o.unit_cost, 0), o.id, o.print_job_ref, ?, datetime('now')
              FROM movement_ledger o WHERE o.id = ? AND o.user_id = ?`,
      params: [uuidv4(), FILAMENT_RETURNED_NOTE, m.id, userId],
    });
    if (!job.retry_of) {
      statements.push({
        sql: `UPDATE filaments SET weight_current_g = CASE WHEN weight_initial_g > 0 THEN MIN(weight_initial_g, weight_current_g + ?) ELSE weight_current_g + ? END,
                updated_at = datetime('now') WHERE id = ? AND user_id = ?`,
        params: [m.quantity, m.quantity, m.item_id, userId],
      });
    }
  }
  await transaction(statements, (index, result) => {
    if (index === 0 && result.rowsAffected !== 1) throw new Error("printJobs.errors.changedMeanwhile");
  });
}

/** Puts the printer on each selected job; rows already on it, or with no printer chosen, are skipped. Only changed rows are audited. */
export async function bulkAssignPrinter(userId: string, jobIds: string[], printerId: string | null): Promise<BulkResult> {
  const result: BulkResult = { success: 0, skipped: 0, failed: 0 };
  if (!printerId || (await query("SELECT 1 FROM printers WHERE id = ? AND user_id = ?", [printerId, userId])).length === 0) {
    return { ...result, skipped: jobIds.length };
  }
  const audit = [];
  for (const id of jobIds) {
    try {
      const [before] = await query<{ printer_id: string | null }>("SELECT printer_id FROM print_jobs WHERE id = ? AND user_id = ?", [id, userId]);
      if (!before) throw new Error("printJobs.errors.notFound");
      if (before.printer_id === printerId) {
        result.skipped += 1;
        continue;
      }
      await execute("UPDATE print_jobs SET printer_id = ?, updated_at = ? WHERE id = ? AND user_id = ?", [printerId, new Date().toISOString(), id, userId]);
      result.success += 1;
      audit.push({ userId, module: "print_jobs", recordId: id, operation: "update", changedFields: [{ field: "printer_id", oldValue: before.printer_id, newValue: printerId }] });
    } catch {
      result.failed += 1;
    }
  }
  if (audit.length) await logAuditBulk(audit);
  return result;
}

export async function bulkDeleteJobs(userId: string, jobIds: string[]): Promise<BulkResult> {
  const result: BulkResult = { success: 0, skipped: 0, failed: 0 };
  const audit = [];
  for (const id of jobIds) {
    try {
      await deleteJob(userId, id);
      result.success += 1;
      audit.push({ userId, module: "print_jobs", recordId: id, operation: "delete", changedFields: null });
    } catch {
      result.failed += 1;
    }
  }
  if (audit.length) await logAuditBulk(audit);
  return result;
}

/** Sets the printers of the accepted proposals; answers how many jobs got one. */
export async function applyAssignments(userId: string, proposals: Array<{ jobId: string; printerId: string | null }>): Promise<number> {
  let count = 0;
  for (const p of proposals) {
    if (!p.printerId) continue;
    const done = await execute(
      "UPDATE print_jobs SET printer_id = ?, updated_at = ? WHERE id = ? AND user_id = ? AND EXISTS (SELECT 1 FROM printers WHERE id = ? AND user_id = ?)",
      [p.printerId, new Date().toISOString(), p.jobId, userId, p.printerId, userId],
    );
    count += done.rowsAffected;
  }
  return count;
}
