// Turns database rows into the planner's pending jobs and printer profiles,
// learning each model's print time and each printer's materials and failure
// rate from the print history. Pure: the rows and the instant come in.
import { parseDateValue } from "../shell/format/dates";
import { roundMoney } from "../shell/money";
import { namesResin, printsResin, RESIN_MATERIAL, type PrinterTechnologyFields } from "./printerTechnology";
import { defaultJobMinutes, type JobPriority, type PendingJob, type PrinterProfile, type PrinterState, type Volume } from "./schedulingTypes";

export interface PrinterRow extends PrinterTechnologyFields {
  id: string;
  name: string;
  status: string | null;
  power_w: number | null;
  build_volume: string | null;
  nozzle_diameter_mm: number | null;
  total_print_hours: number | null;
}

export interface FilamentRow {
  id: string;
  material: string | null;
  color: string | null;
  material_form?: string | null;
}

const isResin = (f: FilamentRow) => f.material_form === "resin" || namesResin(f.material);

export interface PrintJobRow {
  id: string;
  printer_id: string | null;
  model_id: string | null;
  filament_id: string | null;
  status: string | null;
  failed: number | null;
  quantity: number | null;
  duration_minutes: number | null;
  filament_used_g: number | null;
  started_at: string | null;
}

/** A production order with its model's name and its customer order's due date. */
export interface ProductionOrderRow {
  id: string;
  order_id: string | null;
  model_id: string | null;
  model_name: string | null;
  printer_id: string | null;
  quantity: number | null;
  status: string | null;
  priority: string | null;
  scheduled_start: string | null;
  scheduled_end: string | null;
  due_date: string | null;
}

export interface CostRates {
  electricity_price_per_kwh?: number | null;
  depreciation_per_hour?: number | null;
}

/** Grams assumed for one unit of a model that has no print history. */
export const defaultJobGrams = 50;
const defaultMaterials = ["PLA", "PETG", "ABS"];
const defaultBuildVolume: Volume = { x: 220, y: 220, z: 250 };

const num = (value: unknown, fallback = 0): number => {
  const n = typeof value === "number" ? value : Number(value);
  return value != null && Number.isFinite(n) ? n : fallback;
};
const isCompleted = (j: PrintJobRow) => (j.status === "finished" || j.status === "archived") && num(j.failed) !== 1;
const isFailed = (j: PrintJobRow) => num(j.failed) === 1;
const pieces = (j: PrintJobRow) => Math.max(1, num(j.quantity, 1));
const startedMs = (j: PrintJobRow) => parseDateValue(j.started_at)?.getTime() ?? null;

interface ModelHistory {
  filamentId: string | null;
  filamentStarted: number;
  minutes: number[];
  grams: number[];
}

const mean = (values: number[]) => values.reduce((s, v) => s + v, 0) / values.length;

function modelHistories(jobs: PrintJobRow[], filaments: Map<string, FilamentRow>): Map<string, ModelHistory> {
  const out = new Map<string, ModelHistory>();
  for (const job of jobs) {
    if (!job.model_id) continue;
    let h = out.get(job.model_id);
    if (!h) out.set(job.model_id, (h = { filamentId: null, filamentStarted: -Infinity, minutes: [], grams: [] }));
    if (job.filament_id && filaments.has(job.filament_id)) {
      // Jobs never started count as the oldest.
      const at = startedMs(job) ?? -Infinity;
      if (h.filamentId === null || at > h.filamentStarted) {
        h.filamentId = job.filament_id;
        h.filamentStarted = at;
      }
    }
    if (!isCompleted(job)) continue;
    // A job's minutes and grams are for all its pieces; the history keeps one piece's.
    const minutes = num(job.duration_minutes);
    const grams = num(job.filament_used_g);
    if (minutes > 0) h.minutes.push(minutes / pieces(job));
    if (grams > 0) h.grams.push(grams / pieces(job));
  }
  return out;
}

function priorityOf(value: string | null): JobPriority {
  const p = (value ?? "").toLowerCase();
  return p === "urgent" || p === "high" || p === "low" ? p : "normal";
}

/** One pending job per production order, timed and materialled from the model's history. */
export function buildPendingJobs(orders: ProductionOrderRow[], jobs: PrintJobRow[], filamentRows: FilamentRow[]): PendingJob[] {
  const filaments = new Map(filamentRows.map((f) => [f.id, f]));
  const histories = modelHistories(jobs, filaments);
  return orders.map((o) => {
    const h = o.model_id ? histories.get(o.model_id) : undefined;
    const filamentId = h?.filamentId ?? null;
    const filament = filamentId ? filaments.get(filamentId) : undefined;
    const quantity = Math.trunc(num(o.quantity, 1));
    const unitMinutes = h?.minutes.length ? Math.round(mean(h.minutes)) : defaultJobMinutes;
    const unitGrams = h?.grams.length ? Math.round(mean(h.grams)) : defaultJobGrams;
    return {
      id: o.id,
      orderId: o.order_id ?? null,
      modelId: o.model_id ?? "",
      modelName: o.model_name || `Model #${o.model_id || "unknown"}`,
      printerId: o.printer_id ?? null,
      filamentId,
      quantity,
      durationMinutes: unitMinutes * quantity,
      filamentUsedG: unitGrams * quantity,
      priority: priorityOf(o.priority),
      deadline: o.due_date || null,
      status: o.status === "in_progress" ? "in_progress" : "planned",
      scheduledStart: o.scheduled_start ?? null,
      scheduledEnd: o.scheduled_end ?? null,
      requiredMaterial: filament?.material || "PLA",
      requiredColor: filament?.color || null,
      buildVolumeNeeded: { x: 0, y: 0, z: 0 },
    };
  });
}

/** "250x210x210" in millimetres; anything else gives the common 220 x 220 x 250. */
export function parseBuildVolume(text: string | null | undefined): Volume {
  const parts = String(text ?? "").split(/x/i).map((p) => p.trim()).filter((p) => p !== "").map(Number).filter(Number.isFinite);
  return parts.length >= 3 ? { x: parts[0], y: parts[1], z: parts[2] } : { ...defaultBuildVolume };
}

function statusOf(value: string | null): PrinterState {
  const s = (value ?? "").toLowerCase();
  return s === "printing" || s === "maintenance" || s === "offline" ? s : "free";
}

/** One profile per printer, from its own print jobs. */
export function buildPrinterProfiles(
  printers: PrinterRow[],
  jobs: PrintJobRow[],
  filamentRows: FilamentRow[],
  rates: CostRates,
  now: Date,
): PrinterProfile[] {
  const filaments = new Map(filamentRows.map((f) => [f.id, f]));
  const byPrinter = new Map<string, PrintJobRow[]>();
  for (const job of jobs) {
    if (!job.printer_id) continue;
    const list = byPrinter.get(job.printer_id);
    if (list) list.push(job);
    else byPrinter.set(job.printer_id, [job]);
  }
  const nowIso = now.toISOString();
  const electricity = num(rates.electricity_price_per_kwh, 1);
  const depreciation = num(rates.depreciation_per_hour, 2.5);
  return printers.map((p) => {
    const own = byPrinter.get(p.id) ?? [];
    // A printer learns only the materials of its own technology: a resin print on a filament
    // printer's record (or the reverse) says nothing about what it can print.
    const resin = printsResin(p);
    let completed = 0;
    let failed = 0;
    const materials = new Set<string>();
    let currentJobEndTime: string | null = null;
    const scheduledJobs: PrinterProfile["scheduledJobs"] = [];
    for (const job of own) {
      if (isFailed(job)) failed += 1;
      else if (isCompleted(job)) {
        completed += 1;
        const filament = job.filament_id ? filaments.get(job.filament_id) : undefined;
        if (filament?.material && isResin(filament) === resin) materials.add(filament.material.toUpperCase());
      }
      if (job.status !== "printing" && job.status !== "queued") continue;
      const started = startedMs(job);
      const minutes = num(job.duration_minutes);
      if (job.status === "printing" && currentJobEndTime === null && started !== null && minutes !== 0) {
        currentJobEndTime = new Date(started + minutes * 60_000).toISOString();
      }
      if (job.status === "queued") {
        const end = started !== null && minutes > 0 ? new Date(started + minutes * 60_000).toISOString() : nowIso;
        scheduledJobs.push({ jobId: job.id, printerId: p.id, start: started !== null ? new Date(started).toISOString() : nowIso, end, status: "scheduled" });
      }
    }
    const rated = completed + failed;
    return {
      id: p.id,
      name: p.name,
      status: statusOf(p.status),
      powerW: num(p.power_w),
      buildVolume: parseBuildVolume(p.build_volume),
      nozzleDiameter: num(p.nozzle_diameter_mm, 0.4),
      supportedMaterials: materials.size > 0 ? [...materials] : resin ? [RESIN_MATERIAL] : [...defaultMaterials],
      currentJobEndTime,
      totalPrintHours: num(p.total_print_hours),
      failureRate: rated > 0 ? Math.round((failed / rated) * 100) / 100 : 0,
      scheduledJobs,
      maintenanceDue: null,
      hourlyRate: roundMoney((num(p.power_w) / 1000) * electricity + depreciation),
    };
  });
}
