// The print jobs' rules without a database: the quality-control tag in the notes,
// the progress strip, the filament and printer matched to a slicer file, the
// weighted stock cost, automatic assignment, and the job form as cost input.
import { quickAssign } from "../planning/schedulingAgent";
import { printsResin, RESIN_MATERIAL, type PrinterTechnologyFields } from "../planning/printerTechnology";
import type { QuickAssignPrinter } from "../planning/schedulingTypes";
import { safeDivide, type JobCostInput, type PricingSettings } from "./costModel";
import { roundMoney } from "../shell/money";
import type { SlicerFileMetadata } from "./slicerOutput";

export interface QcRecord {
  visual: "pass" | "fail";
  dimensional: "pass" | "fail";
  surface: number;
  defects: string;
  notes: string;
  passed: boolean;
  timestamp: string;
  inspector: string;
}

const QC_OPEN = "[QC:";

/** Where the JSON object that starts at `from` ends (the index after "}"), aware of strings; -1 when it does not close. */
function jsonObjectEnd(text: string, from: number): number {
  if (text[from] !== "{") return -1;
  let depth = 0;
  let inString = false;
  for (let i = from; i < text.length; i++) {
    const c = text[i];
    if (inString) {
      if (c === "\\") i++;
      else if (c === '"') inString = false;
    } else if (c === '"') inString = true;
    else if (c === "{") depth++;
    else if (c === "}" && --depth === 0) return i + 1;
  }
  return -1;
}

/** The tags in the notes as [start, end) ranges; a "]" inside the record's texts does not end one. */
function qcTagRanges(notes: string): Array<[number, number, string]> {
  const ranges: Array<[number, number, string]> = [];
  let at = notes.indexOf(QC_OPEN);
  while (at >= 0) {
    const end = jsonObjectEnd(notes, at + QC_OPEN.length);
    if (end >= 0 && notes[end] === "]") {
      ranges.push([at, end + 1, notes.slice(at + QC_OPEN.length, end)]);
      at = notes.indexOf(QC_OPEN, end + 1);
    } else {
      // A tag whose JSON does not close runs to the next "]" (as it was written), and yields no record.
      const close = notes.indexOf("]", at);
      if (close < 0) break;
      ranges.push([at, close + 1, ""]);
      at = notes.indexOf(QC_OPEN, close + 1);
    }
  }
  return ranges;
}

/** The first tag's record; none when there is no tag or its JSON does not parse. */
export function readQcRecord(notes: string | null | undefined): QcRecord | null {
  const [first] = qcTagRanges(notes ?? "");
  if (!first || !first[2]) return null;
  try {
    const parsed: unknown = JSON.parse(first[2]);
    return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as QcRecord) : null;
  } catch {
    return null;
  }
}

/** The notes without any tag (nor the blanks after each), trimmed. */
export function notesWithoutQc(notes: string | null | undefined): string {
  const text = notes ?? "";
  let out = "";
  let last = 0;
  for (const [start, end] of qcTagRanges(text)) {
    out += text.slice(last, start);
    last = end;
    while (last < text.length && /\s/.test(text[last])) last++;
  }
  return (out + text.slice(last)).trim();
}

/** The notes with the record's tag first, one space, then the rest of the text. */
export function writeQcRecord(notes: string | null | undefined, record: QcRecord): string {
  const rest = notesWithoutQc(notes);
  const tag = `${QC_OPEN}${JSON.stringify(record)}]`;
  return rest ? `${tag} ${rest}` : tag;
}

export type StepState = "pending" | "active" | "completed" | "failed" | "skipped";
export const WORKFLOW_STEPS = ["order", "production", "qc", "postprod", "stock", "sale"] as const;
export type WorkflowStep = (typeof WORKFLOW_STEPS)[number];

/** The job's progress strip from its status and quality record. */
export function workflowSteps(status: string, qc: QcRecord | null): Record<WorkflowStep, StepState> {
  const production: StepState = status === "queued" ? "pending" : status === "printing" ? "active" : "completed";
  let qcStep: StepState = "pending";
  if (status === "queued" || status === "printing") qcStep = "pending";
  else if (status === "finished" && !qc) qcStep = "active";
  else if (qc && !qc.passed) qcStep = "failed";
  else if (qc?.passed) qcStep = "completed";
  else if (status === "archived") qcStep = "skipped";
  const archived: StepState = status === "archived" ? "completed" : "pending";
  return { order: "completed", production, qc: qcStep, postprod: archived, stock: archived, sale: "pending" };
}

export type RowAction = "qualityCheck" | "moveToStock" | "toPostproduction" | "reprint" | "reject" | "edit" | "delete";

/** The row actions a job offers in its state. */
export function rowActions(job: { status: string; model_id: string | null }, qc: QcRecord | null): RowAction[] {
  const actions: RowAction[] = [];
  if (job.model_id) {
    if (job.status === "finished" && !qc) actions.push("qualityCheck");
    else if (job.status === "finished" && qc?.passed) actions.push("moveToStock", "toPostproduction");
    else if (job.status === "finished" && qc) actions.push("reprint", "reject");
    else if (job.status !== "archived") actions.push("moveToStock");
  }
  actions.push("edit", "delete");
  return actions;
}

export interface FilamentChoice { id: string; name: string }

/** How well a filament's name fits the file's filament type and name. */
export function filamentScore(filamentName: string, meta: Pick<SlicerFileMetadata, "filamentType" | "filamentName">): number {
  const name = filamentName.toLowerCase();
  let score = 0;
  const type = meta.filamentType?.toLowerCase();
  const fileName = meta.filamentName?.toLowerCase();
  if (type && name.includes(type)) score += 3;
  if (fileName && name.includes(fileName)) score += 5;
  for (const word of (fileName ?? "").split(/[\s_-]+/)) if (word.length > 2 && name.includes(word)) score += 3;
  return score;
}

/** The best-scoring filament (the first on a tie), none when nothing scores. */
export function matchFilament<T extends FilamentChoice>(filaments: T[], meta: Pick<SlicerFileMetadata, "filamentType" | "filamentName">): T | null {
  let best: T | null = null;
  let bestScore = 0;
  for (const f of filaments) {
    const score = filamentScore(f.name, meta);
    if (score > bestScore) {
      best = f;
      bestScore = score;
    }
  }
  return best;
}

export function matchPrinter<T extends { name: string }>(printers: T[], printerModel: string | undefined): T | null {
  if (!printerModel) return null;
  const wanted = printerModel.toLowerCase();
  return printers.find((p) => p.name.toLowerCase().includes(wanted)) ?? null;
}

/** The summary of a slicer file kept in a new job's notes. */
export function slicerImportNotes(meta: SlicerFileMetadata): string {
  const parts: Array<[string, unknown, string]> = [
    ["Slicer: ", meta.slicer, ""], ["Model: ", meta.printerModel, ""], ["Material: ", meta.filamentType, ""],
    ["Layer: ", meta.layerHeight, "mm"], ["Nozzle: ", meta.nozzleTemp, "°C"], ["Bed: ", meta.bedTemp, "°C"],
    ["Infill: ", meta.infillPercent, "%"], ["Layers: ", meta.totalLayers, ""],
  ];
  return parts.filter(([, v]) => v !== undefined && v !== null && v !== "").map(([label, v, unit]) => `${label}${v}${unit}`).join(" | ");
}

export interface CostedJob { quantity: number | null; unit_cost: number | null; total_cost: number | null }

/**
 * The price of one of a job's pieces on a document made from it: the job's stored total over
 * its pieces (to the eight places a unit price keeps), so that its pieces come to that total;
 * the unit cost when the job has no total or no pieces.
 */
export function jobPiecePrice(job: CostedJob): number {
  const pieces = Number(job.quantity);
  const total = Number(job.total_cost);
  if (job.total_cost === null || !Number.isFinite(total) || !(pieces > 0)) return Number(job.unit_cost) || 0;
  return roundMoney(total / pieces, 8);
}

/** The unit cost of a stock after adding pieces at another cost. */
export function weightedUnitCost(oldQuantity: number, oldUnitCost: number, addedQuantity: number, addedUnitCost: number): number {
  const total = oldQuantity + addedQuantity;
  if (!(total > 0)) return addedUnitCost;
  return (oldQuantity * oldUnitCost + addedQuantity * addedUnitCost) / total;
}

export const DEFAULT_POSTPRODUCTION_STEPS = ["Usunięcie supportów", "Szlifowanie", "Gruntowanie", "Malowanie", "Montaż", "Kontrola jakości"];
export const QUORASSIGN_MATERIALS = ["PLA", "PETG", "ABS", "ASA", "TPU", "PC"];

export interface AssignableJob { id: string; status: string; printer_id: string | null; filament_name: string | null; duration_minutes: number | null }
export interface AssignablePrinter extends PrinterTechnologyFields { id: string; name: string; status: string | null }
export interface Proposal { jobId: string; material: string; printerId: string | null }

/** Proposals for the queued jobs without a printer, each free printer used once. */
export function quorAssignProposals(jobs: AssignableJob[], printers: AssignablePrinter[], now = new Date()): Proposal[] {
  const candidates = jobs.filter((j) => j.status === "queued" && !j.printer_id);
  const used = new Set<string>();
  const available = printers.filter((p) => !p.status || p.status === "free");
  const proposals: Proposal[] = [];
  for (const job of candidates) {
    const left = available.filter((p) => !used.has(p.id));
    const material = job.filament_name?.trim().split(/\s+/)[0] || "PLA";
    if (left.length === 0) {
      proposals.push({ jobId: job.id, material, printerId: null });
      continue;
    }
    const offered: QuickAssignPrinter[] = left.map((p) => ({
      id: p.id, name: p.name, status: "free", supportedMaterials: printsResin(p) ? [RESIN_MATERIAL] : QUORASSIGN_MATERIALS, currentJobEndTime: null,
    }));
    const chosen = quickAssign({ id: job.id, requiredMaterial: material, durationMinutes: job.duration_minutes ?? 0 }, offered, now).assignments[0]?.printerId ?? null;
    if (chosen) used.add(chosen);
    proposals.push({ jobId: job.id, material, printerId: chosen });
  }
  return proposals;
}

export interface PrintJobForm {
  model_id: string; printer_id: string; filament_id: string;
  quantity: string | number; filament_used_g: string | number; duration_minutes: string | number;
  extra_cost: string | number; setup_cost: string | number; postprocessing_cost: string | number;
  qc_cost: string | number; packaging_cost: string | number;
  status: string; failed: boolean; failure_reason: string; notes: string;
  /** The slicer file the job was imported from (its name, and its path when it is G-code); kept as stored when absent. */
  file_name?: string; gcode_path?: string;
}

export const PRINT_JOB_STATUSES = ["queued", "printing", "finished", "archived"];
const NUMBER_FIELDS = ["quantity", "filament_used_g", "duration_minutes", "extra_cost", "setup_cost", "postprocessing_cost", "qc_cost", "packaging_cost"] as const;
export type NumberField = (typeof NUMBER_FIELDS)[number];

export function emptyPrintJobForm(settings: PricingSettings | null): PrintJobForm {
  const setting = (key: string) => {
    const v = Number(settings?.[key]);
    return Number.isFinite(v) ? v : 0;
  };
  return {
    model_id: "", printer_id: "", filament_id: "", quantity: 1, filament_used_g: "", duration_minutes: "", extra_cost: 0,
    setup_cost: setting("setup_cost_per_job"), postprocessing_cost: setting("postprocessing_cost_per_unit"),
    qc_cost: setting("qc_cost_per_unit"), packaging_cost: setting("default_packaging_cost"),
    status: "queued", failed: false, failure_reason: "", notes: "",
  };
}

/** The form's numbers, or the fields that are not numbers (an empty amount reads as 0; quantity must be at least 1). */
export function parseJobNumbers(form: PrintJobForm): { values: Record<NumberField, number>; errors: NumberField[] } {
  const values = {} as Record<NumberField, number>;
  const errors: NumberField[] = [];
  for (const key of NUMBER_FIELDS) {
    const raw = form[key];
    const text = typeof raw === "number" ? String(raw) : raw.trim().replace(",", ".");
    const n = text === "" ? (key === "quantity" ? NaN : 0) : Number(text);
    if (!Number.isFinite(n) || n < 0 || (key === "quantity" && (n < 1 || !Number.isInteger(n)))) errors.push(key);
    values[key] = Number.isFinite(n) ? n : 0;
  }
  if (!PRINT_JOB_STATUSES.includes(form.status)) throw new Error(`Unknown status: ${form.status}`);
  return { values, errors };
}

export interface CostFilament { purchase_price: number | null; weight_initial_g: number | null; is_abrasive: number | null; requires_drying: number | null }
export interface CostPrinter { power_w: number | null; purchase_price: number | null; expected_lifetime_h: number | null }

/** The job form as the cost model's input: the form's amounts always given, so a 0 overrides a setting. */
export function jobCostInput(
  values: Record<NumberField, number>, filament: CostFilament | null, printer: CostPrinter | null, settings: PricingSettings,
): JobCostInput {
  const setting = (key: string) => {
    const v = Number(settings?.[key]);
    return Number.isFinite(v) ? v : 0;
  };
  const lifetime = printer?.expected_lifetime_h ?? null;
  return {
    filamentUsedG: values.filament_used_g,
    durationMinutes: values.duration_minutes,
    filamentPricePerGram: safeDivide(filament?.purchase_price ?? 0, filament?.weight_initial_g ?? 0),
    printerPowerW: printer?.power_w ?? 0,
    quantity: values.quantity,
    extraCost: values.extra_cost,
    setupCost: values.setup_cost,
    postprocessingCost: values.postprocessing_cost,
    qcCost: values.qc_cost,
    packagingCost: values.packaging_cost,
    nozzleWearCost: filament?.is_abrasive === 1 ? setting("default_nozzle_wear_cost") : 0,
    dryingCost: filament?.requires_drying === 1 ? setting("default_drying_cost") : 0,
    printerDepreciationPerHour: printer?.purchase_price != null && lifetime != null && lifetime > 0 ? printer.purchase_price / lifetime : undefined,
  };
}
