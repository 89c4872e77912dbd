// What a print job's row offers after printing: stock, post-production, reprint,
// reject and delete; the bulk actions; and applying automatic assignments.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction } from "../shell/data/db";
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

export async function deleteJob(userId: string, jobId: string): Promise<void> {
  const done = await execute("DELETE FROM print_jobs WHERE id = ? AND user_id = ?", [jobId, userId]);
  if (done.rowsAffected !== 1) throw new Error("printJobs.errors.notFound");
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
