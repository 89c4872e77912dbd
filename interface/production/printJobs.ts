// The account's print jobs: one page of them with their timelapse counts, the
// reference lists, and saving a job with its costs, stamps and side effects.
import { v4 as uuidv4 } from "uuid";
import { execute, query, queryPaginated, type PageResult, type SqlValue } from "../shell/data/db";
import { type Candidates, foundWithin, holdsNeedle, idsNamedWith, rowsPointingAtNamed, type SearchedTable, searchNeedle, searchScope } from "../shell/data/textSearch";
import { orderBy, textColumn, textSort, valuedFirst, type ListOrder, type ListSort, type Read } from "../shell/data/listOrder";
import { BY_IDS, rowsInKeyOrder } from "../shell/data/rowsInKeyOrder";
import type { createDocument } from "../finance/documents";
import { localDateText } from "../planning/localTime";
import { calculateJobCost, safeDivide, type JobCostBreakdown, type PricingSettings } from "./costModel";
import { jobCostInput, jobPiecePrice, parseJobNumbers, type PrintJobForm, type QcRecord, writeQcRecord } from "./printJobRules";
import type { recordMovement } from "./stockLedger";
import type { PrinterTechnologyFields } from "../planning/printerTechnology";

export interface PrintJobRow {
  id: string; created_at: string; started_at: string | null; finished_at: string | null;
  model_id: string | null; printer_id: string | null; filament_id: string | null;
  quantity: number; filament_used_g: number; duration_minutes: number;
  filament_cost: number; electricity_cost: number; labor_cost: number; depreciation_cost: number; setup_cost: number;
  extra_cost: number; postprocessing_cost: number; qc_cost: number; packaging_cost: number; total_cost: number;
  unit_cost: number; min_price: number; catalog_price: number; status: string; failed: number;
  failure_reason: string | null; notes: string | null; gcode_path: string | null;
  model_name: string | null; stl_path: string | null; printer_name: string | null; filament_name: string | null;
  filament_color: string | null; recording_count: number; frame_count: number;
  [key: string]: unknown;
}

export interface JobModel { id: string; name: string; [key: string]: unknown }
export interface JobPrinter extends PrinterTechnologyFields {
  id: string; name: string; power_w: number | null; purchase_price: number | null; expected_lifetime_h: number | null; status: string | null;
  [key: string]: unknown;
}
export interface JobFilament {
  id: string; name: string; purchase_price: number | null; weight_initial_g: number | null; weight_current_g: number | null;
  is_abrasive: number | null; requires_drying: number | null;
  [key: string]: unknown;
}
export interface JobReferences { models: JobModel[]; printers: JobPrinter[]; filaments: JobFilament[]; settings: PricingSettings | null }

const JOB_COLUMNS = `SELECT j.*, m.name AS model_name, m.stl_path AS stl_path, p.name AS printer_name, f.name AS filament_name,
    f.color_primary AS filament_color,
    (SELECT COUNT(*) FROM timelapse_recordings t WHERE t.print_job_id = j.id AND t.status <> 'deleted') AS recording_count,
    (SELECT COALESCE(SUM(t.frame_count), 0) FROM timelapse_recordings t WHERE t.print_job_id = j.id AND t.status <> 'deleted') AS frame_count
  FROM print_jobs j
  LEFT JOIN models m ON m.id = j.model_id AND m.user_id = j.user_id
  LEFT JOIN printers p ON p.id = j.printer_id AND p.user_id = j.user_id
  LEFT JOIN filaments f ON f.id = j.filament_id AND f.user_id = j.user_id
  WHERE `;
/**
 * The orders the jobs' table offers; newest first otherwise, both stored time forms compared
 * as instants (the account's index on that expression, its rowid the tie-break).
 */
export const JOB_ORDER: ListOrder = {
  columns: {
    model_name: textColumn("m.name", "idx_models_user_name"), printer_name: textColumn("p.name", "idx_printers_user_name"), quantity: "j.quantity", duration_minutes: "j.duration_minutes",
    unit_cost: "j.unit_cost", total_cost: "j.total_cost", min_price: "j.min_price", status: "j.status",
  },
  unsorted: "julianday(j.created_at) DESC, j.rowid DESC",
};

// A job matches when its model's, printer's or filament's name or its status word
// contains the query. The names are matched in their own (small) tables once, not
// folded again for every job the page or its count walks past.
const JOB_SEARCH = ` AND (j.model_id IN (${idsNamedWith("models")}) OR j.printer_id IN (${idsNamedWith("printers")})
  OR j.filament_id IN (${idsNamedWith("filaments")}) OR ${holdsNeedle("j.status")})`;
// The same jobs found from the other side: each name's jobs through its index, and the jobs
// of each status word (the account's few distinct ones, stepped through on the status index).
const byName = (column: string, table: string) => rowsPointingAtNamed("print_jobs", column, table);
const JOB_CANDIDATES = `${byName("model_id", "models")} UNION ALL ${byName("printer_id", "printers")} UNION ALL ${byName("filament_id", "filaments")}
  UNION ALL SELECT rowid FROM print_jobs WHERE user_id = ? AND status IN (
    WITH RECURSIVE word(status) AS (
      SELECT MIN(status) FROM print_jobs WHERE user_id = ?
      UNION ALL SELECT (SELECT MIN(status) FROM print_jobs WHERE user_id = ? AND status > word.status) FROM word WHERE word.status IS NOT NULL)
    SELECT status FROM word WHERE ${holdsNeedle("status")})`;
const jobCandidates = (userId: string, needle: string): Candidates => ({
  sql: JOB_CANDIDATES, params: [userId, needle, userId, userId, needle, userId, userId, needle, userId, userId, userId, userId, needle],
});
const JOBS: SearchedTable = { table: "print_jobs", alias: "j", newest: (alias) => `julianday(${alias}.created_at)`, index: "idx_print_jobs_user_instant" };

// The jobs in a chosen column's order: only what the order and the search read. Sorting
// every job with its names and timelapse figures would work them out for each one first.
const JOB_KEYS = `SELECT j.id FROM print_jobs j
  LEFT JOIN models m ON m.id = j.model_id AND m.user_id = j.user_id
  LEFT JOIN printers p ON p.id = j.printer_id AND p.user_id = j.user_id
  WHERE `;

// The names a job points at, by the column key that sorts by them.
const NAMED: Readonly<Record<string, { table: string; alias: string; reference: string; jobsIndex: string }>> = {
  model_name: { table: "models", alias: "m", reference: "model_id", jobsIndex: "idx_print_jobs_user_model_instant" },
  printer_name: { table: "printers", alias: "p", reference: "printer_id", jobsIndex: "idx_print_jobs_user_printer_instant" },
};

/**
 * The jobs' keys by their model's or printer's name: the account's few models (printers) along
 * their index in the language's collation, each one's jobs on the account's index by it, then the
 * jobs without a named one newest first. A page reads the jobs it shows, not every job sorted.
 */
function keysByName(userId: string, where: string, params: SqlValue[], sort: ListSort): Read | null {
  const text = textSort(JOB_ORDER, sort);
  const named = Object.hasOwn(NAMED, sort.key) ? NAMED[sort.key] : null;
  if (!text || !named) return null;
  const { table, alias, reference, jobsIndex } = named;
  return valuedFirst(
    {
      // The names lead (CROSS JOIN), along their index in either direction, into each one's jobs
      // on their index: with statistics SQLite would rather build a temporary index of all the
      // account's jobs first, or sort every name.
      sql: `SELECT j.id FROM ${table} ${alias}${text.index ? ` INDEXED BY ${text.index}` : ""} CROSS JOIN print_jobs j INDEXED BY ${jobsIndex} ON j.${reference} = ${alias}.id AND j.user_id = ${alias}.user_id
        WHERE ${alias}.user_id = ? AND (${text.expression}) IS NOT NULL AND ${where}${text.valued}`,
      params: [userId, ...params],
    },
    {
      sql: `SELECT j.id FROM print_jobs j LEFT JOIN ${table} ${alias} ON ${alias}.id = j.${reference} AND ${alias}.user_id = j.user_id
        WHERE ${where} AND (${text.expression}) IS NULL${text.unvalued}`,
      params,
    },
  );
}

/**
 * One page of the account's jobs in the table's order (newest first unless a
 * column is chosen), with the ones the search finds among all of them (not only
 * the page shown; one or two letters among the newest jobs, see `searchScope`).
 * The count leaves the names and timelapse figures out (they cannot change how
 * many jobs there are) and stops past the page.
 */
export async function loadPrintJobs(
  userId: string, page = 1, pageSize = 50, search = "", sort: ListSort | null = null, superseded?: AbortSignal,
): Promise<PageResult<PrintJobRow>> {
  const needle = searchNeedle(search);
  const owned = await searchScope(JOBS, userId, needle, (n) => jobCandidates(userId, n));
  // a newer keystroke's read has begun: this one's statements not yet sent are left out
  superseded?.throwIfAborted();
  const where = owned.sql + (needle ? JOB_SEARCH : "");
  const params = [...owned.params, ...(needle ? [userId, needle, userId, needle, userId, needle, needle] : [])];
  const count = { matching: `SELECT 1 FROM print_jobs j WHERE ${where}`, params };
  // Newest first walks the index and stops with the page: one statement does it all.
  const keys = sort && (keysByName(userId, where, params, sort) ?? { sql: JOB_KEYS + where + orderBy(JOB_ORDER, sort), params });
  const found = keys
    ? await rowsInKeyOrder(
      await queryPaginated<{ id: string }>(keys.sql, keys.params, page, pageSize, count, superseded),
      (ids, placeholders) => query<PrintJobRow>(`${JOB_COLUMNS}${BY_IDS("j", placeholders)}`, [userId, ...ids]))
    : await queryPaginated<PrintJobRow>(JOB_COLUMNS + where + orderBy(JOB_ORDER), params, page, pageSize, count, superseded);
  return foundWithin(found, owned);
}

export async function getPrintJob(userId: string, id: string): Promise<PrintJobRow | null> {
  const [row] = await query<PrintJobRow>(`${JOB_COLUMNS}j.user_id = ? AND j.id = ?`, [userId, id]);
  return row ?? null;
}

const PRINTER_REFERENCE = `SELECT id, name, power_w, purchase_price, expected_lifetime_h, status, nozzle_material, vat_volume_ml, default_exposure_s
  FROM printers WHERE user_id = ? ORDER BY name`;
const FILAMENT_REFERENCE = "SELECT id, name, purchase_price, weight_initial_g, weight_current_g, is_abrasive, requires_drying FROM filaments WHERE user_id = ?";
const settingsOf = async (userId: string) =>
  ((await query("SELECT * FROM settings WHERE user_id = ? LIMIT 1", [userId]))[0] as PricingSettings | undefined) ?? null;

/** Every reference list of the account (the slicer import scores every filament). */
export async function loadJobReferences(userId: string): Promise<JobReferences> {
  const [models, printers, filaments, settings] = await Promise.all([
    query<JobModel>("SELECT id, name FROM models WHERE user_id = ? ORDER BY name", [userId]),
    query<JobPrinter>(PRINTER_REFERENCE, [userId]),
    query<JobFilament>(`${FILAMENT_REFERENCE} ORDER BY name`, [userId]),
    settingsOf(userId),
  ]);
  return { models, printers, filaments, settings };
}

/**
 * What the page itself needs: the printers (a farm has tens of them) and the
 * settings. Models and filaments are searched in the dialog and fetched one by one.
 */
export async function loadPageReferences(userId: string): Promise<JobReferences> {
  const [printers, settings] = await Promise.all([query<JobPrinter>(PRINTER_REFERENCE, [userId]), settingsOf(userId)]);
  return { models: [], printers, filaments: [], settings };
}

const CHOICES_SHOWN = 50;
/** The first models of the account, by name, whose name contains the text. */
export const searchJobModels = (userId: string, text: string) => searchByName("models", userId, text);
/** The first filaments of the account, by name, whose name contains the text. */
export const searchJobFilaments = (userId: string, text: string) => searchByName("filaments", userId, text);

function searchByName(table: "models" | "filaments", userId: string, text: string): Promise<JobModel[]> {
  const needle = searchNeedle(text);
  return query<JobModel>(
    `SELECT id, name FROM ${table} WHERE user_id = ?${needle ? ` AND ${holdsNeedle("name")}` : ""} ORDER BY name LIMIT ${CHOICES_SHOWN}`,
    needle ? [userId, needle] : [userId],
  );
}

/** The account's filament with what the costs read of it; null when it is not the account's. */
export async function getJobFilament(userId: string, id: string): Promise<JobFilament | null> {
  if (!id) return null;
  const [row] = await query<JobFilament>(`${FILAMENT_REFERENCE} AND id = ?`, [userId, id]);
  return row ?? null;
}

/** The breakdown of the form, or the names of the fields that are not numbers. */
export function costOfForm(form: PrintJobForm, refs: JobReferences): { breakdown: JobCostBreakdown | null; errors: string[] } {
  const { values, errors } = parseJobNumbers(form);
  if (errors.length > 0 || !refs.settings) return { breakdown: null, errors };
  const filament = refs.filaments.find((f) => f.id === form.filament_id) ?? null;
  const printer = refs.printers.find((p) => p.id === form.printer_id) ?? null;
  return { breakdown: calculateJobCost(jobCostInput(values, filament, printer, refs.settings), refs.settings), errors };
}

export interface SideEffects {
  createDocument: typeof createDocument;
  recordMovement: typeof recordMovement;
  now: () => Date;
}
// The document and stock writes are fetched with the first save that makes one, not with the list.
export const defaultSideEffects: SideEffects = {
  createDocument: async (...args) => (await import("../finance/documents")).createDocument(...args),
  recordMovement: async (...args) => (await import("./stockLedger")).recordMovement(...args),
  now: () => new Date(),
};

const owned = async (table: string, userId: string, id: string | null) => {
  if (!id) return true;
  return (await query(`SELECT 1 FROM ${table} WHERE id = ? AND user_id = ?`, [id, userId])).length === 1;
};

/** Refuses references that are not the account's own. */
async function checkReferences(userId: string, form: PrintJobForm): Promise<void> {
  for (const [table, id, what] of [["models", form.model_id, "model"], ["printers", form.printer_id, "printer"], ["filaments", form.filament_id, "filament"]] as const) {
    if (!(await owned(table, userId, id || null))) throw new Error(`Unknown ${what}: ${id}`);
  }
}

/**
 * Stamps `started_at` / `finished_at` only while empty and runs their side effect only then,
 * so a status set again (or backwards and forwards) issues no second RW and adds no hours twice.
 */
async function stampAndFollow(userId: string, id: string, status: string, refs: JobReferences, fx: SideEffects): Promise<void> {
  const at = fx.now().toISOString();
  const job = await getPrintJob(userId, id);
  if (!job) return;
  if (status === "printing") {
    const stamped = await execute("UPDATE print_jobs SET started_at = ? WHERE id = ? AND user_id = ? AND started_at IS NULL", [at, id, userId]);
    if (stamped.rowsAffected === 1) await consumptionDocument(userId, job, refs, fx);
  } else if (status === "finished") {
    const stamped = await execute("UPDATE print_jobs SET finished_at = ? WHERE id = ? AND user_id = ? AND finished_at IS NULL", [at, id, userId]);
    if (stamped.rowsAffected === 1 && job.printer_id && job.duration_minutes > 0) {
      await execute(
        "UPDATE printers SET total_print_hours = total_print_hours + ?, status = 'free', updated_at = datetime('now') WHERE id = ? AND user_id = ?",
        [job.duration_minutes / 60, job.printer_id, userId],
      );
    }
  }
}

async function consumptionDocument(userId: string, job: PrintJobRow, refs: JobReferences, fx: SideEffects): Promise<void> {
  const filament = refs.filaments.find((f) => f.id === job.filament_id);
  if (!filament || !(job.filament_used_g > 0)) return;
  try {
    await fx.createDocument(userId, "RW", { notes: "Filament consumption for print job", issue_date: localDateText(fx.now()) }, [{
      description: filament.name || "Filament", quantity: job.filament_used_g, unit: "g",
      unit_net_price: safeDivide(filament.purchase_price ?? 0, filament.weight_initial_g ?? 0), vat_rate: 0,
    }]);
  } catch (error) {
    console.error("RW generation failed:", error);
  }
}

const COST_COLUMNS = ["filament_cost", "electricity_cost", "labor_cost", "depreciation_cost", "setup_cost", "extra_cost", "postprocessing_cost", "qc_cost", "packaging_cost", "total_cost", "unit_cost"] as const;

/** Saves a new job (no id) or the account's job with that id; answers the id. Nothing is stored when the form is refused. */
export async function savePrintJob(
  userId: string, id: string | null, form: PrintJobForm, refs: JobReferences, fx: SideEffects = defaultSideEffects,
): Promise<string> {
  const { values, errors } = parseJobNumbers(form);
  if (errors.length > 0) throw new Error(`Not a valid number: ${errors.join(", ")}`);
  if (!refs.settings) throw new Error("printJobs.errors.noSettings");
  // A new job names what it prints; jobs that came in without a model can still be edited.
  if (!id && !form.model_id) throw new Error("printJobs.errors.modelRequired");
  await checkReferences(userId, form);
  const breakdown = costOfForm(form, refs).breakdown!;
  const nullable = (v: string) => (v.trim() ? v.trim() : null);
  const row: Record<string, SqlValue> = {
    model_id: form.model_id || null, printer_id: form.printer_id || null, filament_id: form.filament_id || null,
    quantity: values.quantity, filament_used_g: values.filament_used_g, duration_minutes: Math.round(values.duration_minutes),
    ...Object.fromEntries(COST_COLUMNS.map((c) => [c, breakdown[c]])),
    min_price: breakdown.min_unit_price, catalog_price: breakdown.catalog_unit_price,
    status: form.status, failed: form.failed ? 1 : 0, failure_reason: nullable(form.failure_reason), notes: nullable(form.notes),
    // The imported file names the job when a printer reports the print finished.
    ...(form.file_name ? { file_name: form.file_name, gcode_path: form.gcode_path || null } : {}),
    updated_at: fx.now().toISOString(),
  };
  const columns = Object.keys(row);
  if (id) {
    const done = await execute(
      `UPDATE print_jobs SET ${columns.map((c) => `${c} = ?`).join(", ")} WHERE id = ? AND user_id = ?`,
      [...columns.map((c) => row[c]), id, userId],
    );
    if (done.rowsAffected !== 1) throw new Error("printJobs.errors.notFound");
  } else {
    id = uuidv4();
    await execute(
      `INSERT INTO print_jobs (id, user_id, ${columns.join(", ")}) VALUES (?, ?, ${columns.map(() => "?").join(", ")})`,
      [id, userId, ...columns.map((c) => row[c])],
    );
    await consumeFilament(userId, id, form, values.filament_used_g, refs, fx);
  }
  await stampAndFollow(userId, id, form.status, refs, fx);
  return id;
}

async function consumeFilament(userId: string, jobId: string, form: PrintJobForm, grams: number, refs: JobReferences, fx: SideEffects) {
  const filament = refs.filaments.find((f) => f.id === form.filament_id);
  if (!filament || !(grams > 0)) return;
  await execute("UPDATE filaments SET weight_current_g = MAX(0, weight_current_g - ?) WHERE id = ? AND user_id = ?", [grams, filament.id, userId]);
  const model = refs.models.find((m) => m.id === form.model_id);
  try {
    await fx.recordMovement(userId, {
      movementType: "consumption", itemId: filament.id, quantity: grams,
      unitCost: safeDivide(filament.purchase_price ?? 0, filament.weight_initial_g ?? 0), printJobRef: jobId,
      notes: `Print job: ${model?.name ?? jobId.slice(0, 8)}`,
    });
  } catch (error) {
    console.error("movement_ledger consumption record failed:", error);
  }
}

export interface QcDecision { visual: "pass" | "fail"; dimensional: "pass" | "fail"; surface: number; defects: string; notes: string }

/** Stores the quality record in the job's notes; a pass issues the PW of the job's pieces. */
export async function recordQualityCheck(
  userId: string, jobId: string, decision: QcDecision, passed: boolean, inspector: string, fx: SideEffects = defaultSideEffects,
): Promise<QcRecord> {
  if (!Number.isInteger(decision.surface) || decision.surface < 1 || decision.surface > 5) throw new Error("Surface quality is 1 to 5 stars");
  const job = await getPrintJob(userId, jobId);
  if (!job) throw new Error("printJobs.errors.notFound");
  const record: QcRecord = { ...decision, passed, timestamp: fx.now().toISOString(), inspector };
  await execute("UPDATE print_jobs SET notes = ?, updated_at = ? WHERE id = ? AND user_id = ?", [writeQcRecord(job.notes, record), record.timestamp, jobId, userId]);
  if (passed && job.model_id) {
    const name = job.model_name || "Produkt";
    try {
      await fx.createDocument(userId, "PW", { notes: `QC passed — ${name}`, issue_date: localDateText(fx.now()) }, [{
        description: name, model_id: job.model_id, quantity: job.quantity, unit: "szt.", unit_net_price: jobPiecePrice(job), vat_rate: 0,
      }]);
    } catch (error) {
      console.error("PW generation failed:", error);
    }
  }
  return record;
}
