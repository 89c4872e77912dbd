// Post-production batches: a checklist of steps per batch of printed parts, and
// the finished batch handed to stock (its pieces received once, with the job's).
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { logAudit } from "../shell/audit";
import { createDocument } from "../finance/documents";
import { localDateText } from "../planning/localTime";
import { DEFAULT_POSTPRODUCTION_STEPS, jobPiecePrice, readQcRecord } from "./printJobRules";
import { receiveIntoStock } from "./stockReceipt";

export interface PostprodStep { name: string; done: boolean; time_minutes?: number }
export const POSTPROD_STATUSES = ["pending", "in_progress", "completed", "archived"];

export interface PostprodRow {
  id: string; model_id: string | null; print_job_id: string | null; quantity: number; status: string; steps_json: string;
  assigned_to: string | null; started_at: string | null; completed_at: string | null; total_time_minutes: number;
  extra_cost: number; quality_rating: number | null; defects_count: number; notes: string | null; created_at: string;
  model_name: string | null;
  [key: string]: unknown;
}

export interface PostprodForm {
  model_id: string; print_job_id: string; quantity: string | number; status: string; steps: PostprodStep[];
  assigned_to: string; extra_cost: string | number; quality_rating: string | number; defects_count: string | number; notes: string;
}

export const defaultSteps = (): PostprodStep[] => DEFAULT_POSTPRODUCTION_STEPS.map((name) => ({ name, done: false }));
export const emptyPostprodForm = (): PostprodForm => ({
  model_id: "", print_job_id: "", quantity: 1, status: "pending", steps: defaultSteps(), assigned_to: "", extra_cost: 0,
  quality_rating: 0, defects_count: 0, notes: "",
});

export function parseSteps(json: string | null): PostprodStep[] {
  try {
    const parsed: unknown = JSON.parse(json ?? "[]");
    return Array.isArray(parsed) ? parsed.filter((s): s is PostprodStep => !!s && typeof s === "object" && typeof (s as PostprodStep).name === "string") : [];
  } catch {
    return [];
  }
}

/** The status after a save: completed when every step is done; a completed batch with an open step is in progress again. */
export function statusAfterSave(previous: string, steps: PostprodStep[]): string {
  if (steps.length > 0 && steps.every((s) => s.done)) return "completed";
  if (previous === "completed") return "in_progress";
  return previous;
}

/** Minutes of every step in the dialog, blank names included; missing minutes count 0. */
export const totalMinutes = (steps: PostprodStep[]) => steps.reduce((sum, s) => sum + (Number.isFinite(Number(s.time_minutes)) ? Number(s.time_minutes ?? 0) : 0), 0);

export type PostprodField = "quantity" | "extra_cost" | "quality_rating" | "defects_count" | "steps";
/** The form's numbers, or the fields that are not valid. */
export function checkPostprodForm(form: PostprodForm): { values: Record<Exclude<PostprodField, "steps">, number>; errors: PostprodField[] } {
  const num = (v: string | number) => (typeof v === "number" ? v : v.trim() === "" ? 0 : Number(v.trim().replace(",", ".")));
  const values = { quantity: num(form.quantity), extra_cost: num(form.extra_cost), quality_rating: num(form.quality_rating), defects_count: num(form.defects_count) };
  const errors: PostprodField[] = [];
  if (!Number.isInteger(values.quantity) || values.quantity < 1) errors.push("quantity");
  if (!Number.isFinite(values.extra_cost) || values.extra_cost < 0) errors.push("extra_cost");
  if (!Number.isInteger(values.quality_rating) || values.quality_rating < 0 || values.quality_rating > 5) errors.push("quality_rating");
  if (!Number.isInteger(values.defects_count) || values.defects_count < 0) errors.push("defects_count");
  if (form.steps.some((s) => s.time_minutes !== undefined && !(Number.isFinite(Number(s.time_minutes)) && Number(s.time_minutes) >= 0))) errors.push("steps");
  return { values, errors };
}

export const loadBatches = (userId: string) => query<PostprodRow>(
  `SELECT b.*, m.name AS model_name FROM postproduction b LEFT JOIN models m ON m.id = b.model_id AND m.user_id = b.user_id
    WHERE b.user_id = ? ORDER BY julianday(b.created_at) DESC, b.rowid DESC`, [userId]);

/** Saves a new batch (no id) or the account's batch; answers the id. */
export async function saveBatch(userId: string, id: string | null, form: PostprodForm, now = new Date()): Promise<string> {
  const { values, errors } = checkPostprodForm(form);
  if (errors.length) throw new Error(`Not valid: ${errors.join(", ")}`);
  if (form.model_id && (await query("SELECT 1 FROM models WHERE id = ? AND user_id = ?", [form.model_id, userId])).length === 0) throw new Error(`Unknown model: ${form.model_id}`);
  const steps = form.steps.map((s) => ({ ...s, name: s.name.trim() })).filter((s) => s.name !== "");
  const status = statusAfterSave(form.status, form.steps);
  const at = now.toISOString();
  const cols = {
    model_id: form.model_id || null, print_job_id: form.print_job_id || null, quantity: values.quantity, status,
    steps_json: JSON.stringify(steps), assigned_to: form.assigned_to.trim() || null, total_time_minutes: totalMinutes(form.steps),
    extra_cost: values.extra_cost, quality_rating: values.quality_rating || null, defects_count: values.defects_count,
    notes: form.notes.trim() || null, updated_at: at,
  };
  if (id) {
    const keys = Object.keys(cols) as Array<keyof typeof cols>;
    const done = await execute(
      `UPDATE postproduction SET ${keys.map((k) => `${k} = ?`).join(", ")}, completed_at = ? WHERE id = ? AND user_id = ?`,
      [...keys.map((k) => cols[k]), status === "completed" ? at : null, id, userId],
    );
    if (done.rowsAffected !== 1) throw new Error("postproduction.errors.notFound");
    return id;
  }
  const newId = uuidv4();
  const keys = Object.keys(cols) as Array<keyof typeof cols>;
  await execute(
    `INSERT INTO postproduction (id, user_id, started_at, ${keys.join(", ")}) VALUES (?, ?, ?, ${keys.map(() => "?").join(", ")})`,
    [newId, userId, at, ...keys.map((k) => cols[k])],
  );
  return newId;
}

export async function deleteBatch(userId: string, id: string): Promise<void> {
  const done = await execute("DELETE FROM postproduction WHERE id = ? AND user_id = ?", [id, userId]);
  if (done.rowsAffected !== 1) throw new Error("postproduction.errors.notFound");
}

/**
 * Hands a completed batch to stock, archived in the same transaction, so a second
 * click changes nothing. Pieces the job already received are not received again, and
 * pieces its passed quality check already documented get no second PW.
 */
export async function batchToWarehouse(userId: string, batchId: string, deps = { createDocument, now: () => new Date() }): Promise<number> {
  const [batch] = await query<PostprodRow & { default_price: number | null }>(
    `SELECT b.*, m.name AS model_name, m.default_price FROM postproduction b LEFT JOIN models m ON m.id = b.model_id AND m.user_id = b.user_id
      WHERE b.id = ? AND b.user_id = ?`, [batchId, userId]);
  if (!batch) throw new Error("postproduction.errors.notFound");
  if (!batch.model_id || batch.status !== "completed") throw new Error("postproduction.errors.notCompleted");
  const [job] = batch.print_job_id
    ? await query<{ unit_cost: number; total_cost: number | null; quantity: number; notes: string | null }>(
      "SELECT unit_cost, total_cost, quantity, notes FROM print_jobs WHERE id = ? AND user_id = ?", [batch.print_job_id, userId])
    : [];
  const unitCost = job?.unit_cost ?? 0;
  const at = deps.now().toISOString();
  const name = batch.model_name || "Produkt";
  const received = await receiveIntoStock(userId, {
    modelId: batch.model_id, quantity: batch.quantity, unitCost, printJobId: batch.print_job_id, unitPrice: batch.default_price ?? 0,
    notes: `Postproduction completed — ${batch.model_name ?? batch.model_id}`,
  }, {
    sql: "UPDATE postproduction SET status = 'archived', updated_at = ? WHERE id = ? AND user_id = ? AND status = 'completed'",
    params: [at, batchId, userId],
  });
  void logAudit({ userId, module: "postproduction", recordId: batchId, operation: "update", changedFields: [{ field: "status", oldValue: batch.status, newValue: "archived" }] });
  const documented = job && readQcRecord(job.notes)?.passed ? job.quantity : 0;
  const pieces = Math.min(received, Math.max(0, batch.quantity - documented));
  if (pieces > 0) {
    try {
      await deps.createDocument(userId, "PW", { notes: `Post-production completed — ${name}`, issue_date: localDateText(deps.now()) }, [{
        description: name, model_id: batch.model_id, quantity: pieces, unit: "szt.", unit_net_price: job ? jobPiecePrice(job) : 0, vat_rate: 0,
      }]);
    } catch (error) {
      console.error("PW generation failed:", error);
    }
  }
  return received;
}
