// The records the planning modules pass around, and the constants they share.
// All instants are ISO 8601 texts with milliseconds and "Z"; all durations are
// minutes.

/** Upper bound of a batch's summed job minutes when batches are formed. */
export const maxBatchMinutes = 480;
/** Minutes assumed for one unit of a model that has no print history. */
export const defaultJobMinutes = 60;
/** Filament grams wasted by one changeover. */
export const changeoverWasteGrams = 5;
/** At most this many AI reasoning requests per optimisation run. */
export const maxReasoningCallsPerRun = 5;
/** No changeover is ever longer than this. */
export const maxChangeoverMinutes = 30;

export type ChangeoverKind = "same_material" | "same_type_diff_color" | "diff_type" | "incompatible";

export const changeoverTimes: Readonly<Record<ChangeoverKind, number>> = Object.freeze({
  same_material: 0,
  same_type_diff_color: 5,
  diff_type: 15,
  incompatible: 30,
});

export type JobPriority = "urgent" | "high" | "normal" | "low";

/** Batch priority as an integer: low 1, normal 2, high 3, urgent 4. */
export const priorityRank: Readonly<Record<JobPriority, number>> = Object.freeze({ low: 1, normal: 2, high: 3, urgent: 4 });

export interface Volume {
  x: number;
  y: number;
  z: number;
}

/** One unit of work to schedule (a production order). */
export interface PendingJob {
  id: string;
  orderId: string | null;
  modelId: string;
  modelName: string;
  printerId: string | null;
  filamentId: string | null;
  quantity: number;
  /** For the whole quantity. */
  durationMinutes: number;
  /** For the whole quantity. */
  filamentUsedG: number;
  priority: JobPriority;
  deadline: string | null;
  status: "planned" | "in_progress";
  scheduledStart: string | null;
  scheduledEnd: string | null;
  requiredMaterial: string;
  requiredColor: string | null;
  buildVolumeNeeded: Volume;
}

export type PrinterState = "free" | "printing" | "maintenance" | "offline";

export interface ScheduledSlot {
  jobId: string;
  printerId: string;
  start: string;
  end: string;
  status: "scheduled";
}

/** A printer as the planner sees it. */
export interface PrinterProfile {
  id: string;
  name: string;
  status: PrinterState;
  powerW: number;
  buildVolume: Volume;
  nozzleDiameter: number;
  supportedMaterials: string[];
  /** When the running job ends, or null. */
  currentJobEndTime: string | null;
  totalPrintHours: number;
  /** 0 to 1, two decimals. */
  failureRate: number;
  scheduledJobs: ScheduledSlot[];
  maintenanceDue: null;
  hourlyRate: number;
}

/** The printer fields that quickAssign reads. */
export type QuickAssignPrinter = Pick<PrinterProfile, "id" | "name" | "status" | "supportedMaterials" | "currentJobEndTime">;

/** Jobs that print one after another on one printer without a material change. */
export interface JobBatch {
  id: string;
  jobs: PendingJob[];
  filamentId: string;
  material: string;
  color: string;
  totalDurationMinutes: number;
  totalFilamentG: number;
  /** 1 (low) to 4 (urgent): the highest job priority. */
  priority: number;
  /** Printer ids; batches of one material may share this list, so it is read-only. */
  compatiblePrinters: readonly string[];
}

export type ChangeoverType = "filament_swap" | "nozzle_change" | "bed_clean";

export interface Assignment {
  jobId: string;
  printerId: string;
  batchId: string;
  scheduledStart: string;
  scheduledEnd: string;
  estimatedCost: number;
  changeover: { needed: boolean; type: ChangeoverType | "none"; durationMinutes: number };
}

export interface Changeover {
  printerId: string;
  fromFilament: string;
  toFilament: string;
  type: ChangeoverType;
  durationMinutes: number;
}

export interface IdleGap {
  printerId: string;
  start: string;
  end: string;
  durationMinutes: number;
}

export interface SchedulePlan {
  assignments: Assignment[];
  /** Minutes from the earliest start to the latest end; may be fractional. */
  makespan: number;
  /** Printer id to its busy share of the makespan, 0 to 1. */
  printerUtilization: Record<string, number>;
  idleGaps: IdleGap[];
  changeovers: Changeover[];
}

export interface ScheduleConstraints {
  maxConcurrentJobs: number;
  maintenanceWindows: unknown[];
  priorityRules: unknown[];
}

export interface ScheduleRequest {
  batches: JobBatch[];
  printers: PrinterProfile[];
  /** Accepted and not consulted. */
  existingSchedule?: unknown[];
  /** Accepted and not consulted. */
  constraints?: ScheduleConstraints;
}

export interface QuickAssignResult {
  assignments: Assignment[];
  message: string;
}

export function emptyPlan(): SchedulePlan {
  return { assignments: [], makespan: 0, printerUtilization: {}, idleGaps: [], changeovers: [] };
}
