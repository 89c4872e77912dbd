// The planning core of the farm: which printer runs which batch, in which
// order and when, with the time lost to material changes. Pure: no database,
// no state between calls; the caller passes the current instant.
import { v4 as uuidv4 } from "uuid";
import { parseDateValue } from "../shell/format/dates";
import { changeoverMinutes, changeoverType } from "./changeovers";
import {
  emptyPlan,
  type Assignment,
  type Changeover,
  type IdleGap,
  type PendingJob,
  type PrinterProfile,
  type QuickAssignPrinter,
  type QuickAssignResult,
  type SchedulePlan,
  type ScheduleRequest,
} from "./schedulingTypes";

export * from "./schedulingTypes";
export { baseMaterialType, changeoverMinutes, changeoverType } from "./changeovers";

const MINUTE_MS = 60_000;

function instantMs(text: string, what: string): number {
  const date = parseDateValue(text);
  if (!date) throw new Error(`${what} is not an instant: ${text}`);
  return date.getTime();
}

/**
 * When a printer can take new work: the end of its running job, or now. An end already past
 * means the printer is free now; nothing is planned to start before the moment of planning.
 */
function freeFrom(printer: Pick<PrinterProfile, "id" | "currentJobEndTime">, nowMs: number): number {
  return printer.currentJobEndTime ? Math.max(nowMs, instantMs(printer.currentJobEndTime, `End time of printer ${printer.id}`)) : nowMs;
}

function durationMs(job: Pick<PendingJob, "id" | "durationMinutes">): number {
  const minutes = job.durationMinutes;
  if (typeof minutes !== "number" || !Number.isFinite(minutes) || minutes < 0) {
    throw new Error(`Job ${job.id} has no valid duration: ${minutes}`);
  }
  // Whole milliseconds, so that the times kept here equal the texts handed out.
  return Math.round(minutes * MINUTE_MS);
}

const iso = (ms: number) => new Date(ms).toISOString();

/** One placed job with its times as numbers, for the plan's figures. */
interface Placed {
  printerId: string;
  startMs: number;
  endMs: number;
  /** Changeover minutes in front of it, 0 when none is needed. */
  changeoverMin: number;
}

function gapsOf(printerIds: string[], placed: Placed[]): IdleGap[] {
  const byPrinter = new Map<string, Placed[]>(printerIds.map((id) => [id, []]));
  for (const p of placed) byPrinter.get(p.printerId)?.push(p);
  const gaps: IdleGap[] = [];
  for (const [printerId, list] of byPrinter) {
    list.sort((a, b) => a.startMs - b.startMs);
    for (let i = 1; i < list.length; i++) {
      const prev = list[i - 1];
      const next = list[i];
      const gap = (next.startMs - prev.endMs) / MINUTE_MS;
      if (gap <= 0) continue;
      // The changeover in front of a job is work, not idleness.
      const rest = gap - next.changeoverMin;
      if (rest > 0) gaps.push({ printerId, start: iso(prev.endMs), end: iso(next.startMs), durationMinutes: rest });
    }
  }
  return gaps;
}

const placedOf = (a: Assignment): Placed => ({
  printerId: a.printerId,
  startMs: instantMs(a.scheduledStart, "scheduledStart"),
  endMs: instantMs(a.scheduledEnd, "scheduledEnd"),
  changeoverMin: a.changeover.needed ? a.changeover.durationMinutes : 0,
});

/** Idle time between neighbouring assignments of each of the given printers, changeovers deducted. */
export function findIdleGaps(printerIds: string[], assignments: Assignment[]): IdleGap[] {
  return gapsOf(printerIds, assignments.map(placedOf));
}

interface Running {
  printer: PrinterProfile;
  availableAt: number;
  currentFilament: string;
  assignments: Assignment[];
}

/**
 * Changeover minutes between interned labels. A farm has few distinct
 * filaments, so each pair is worked out once and then read from a table.
 */
class ChangeoverTable {
  private readonly ids = new Map<string, number>();
  private readonly labels: string[] = [];
  private readonly rows: number[][] = [];

  id(label: string): number {
    let id = this.ids.get(label);
    if (id === undefined) {
      id = this.labels.length;
      this.labels.push(label);
      this.ids.set(label, id);
      this.rows.push([]);
    }
    return id;
  }

  /** The minutes from every label to `to`, filled in on demand. */
  row(to: number): number[] {
    return this.rows[to];
  }

  fill(from: number, to: number): number {
    return (this.rows[to][from] = changeoverMinutes(this.labels[from], this.labels[to]));
  }
}

function plan(request: ScheduleRequest, nowMs: number): SchedulePlan {
  const { batches, printers } = request;
  if (!batches?.length || !printers?.length) return emptyPlan();
  const usable = printers.filter((p) => p.status !== "offline");
  if (usable.length === 0) return emptyPlan();

  const ordered = [...batches].sort((a, b) => b.priority - a.priority || b.totalDurationMinutes - a.totalDurationMinutes);
  const states: Running[] = usable.map((printer) => ({
    printer,
    availableAt: freeFrom(printer, nowMs),
    currentFilament: "",
    assignments: [],
  }));
  const table = new ChangeoverTable();
  // Per printer, in input order: its current label and failure rate, as plain numbers.
  const current = new Int32Array(states.length).fill(table.id(""));
  const failure = Float64Array.from(states, (s) => {
    const rate = s.printer.failureRate;
    if (typeof rate !== "number" || !Number.isFinite(rate)) throw new Error(`Printer ${s.printer.id} has no valid failure rate: ${rate}`);
    return rate;
  });
  const indexById = new Map<string, number>();
  states.forEach((s, i) => {
    if (!indexById.has(s.printer.id)) indexById.set(s.printer.id, i);
  });
  // Batches of one material usually share their list of printers: resolve each list once.
  const candidatesOf = new Map<readonly string[], Int32Array>();
  const candidates = (ids: readonly string[]): Int32Array => {
    let list = candidatesOf.get(ids);
    if (!list) {
      const found: number[] = [];
      for (const id of ids) {
        const index = indexById.get(id);
        if (index !== undefined && states[index].printer.status !== "maintenance") found.push(index);
      }
      candidatesOf.set(ids, (list = Int32Array.from(found)));
    }
    return list;
  };

  const changeovers: Changeover[] = [];
  const placed: Placed[] = [];
  for (const batch of ordered) {
    if (!Number.isFinite(batch.totalDurationMinutes)) throw new Error(`Batch ${batch.id} has no valid duration: ${batch.totalDurationMinutes}`);
    const filament = batch.filamentId ?? "";
    const to = table.id(filament);
    const minutesTo = table.row(to);
    let winner: Running | null = null;
    let winnerIndex = Infinity;
    let best = Infinity;
    for (const index of candidates(batch.compatiblePrinters)) {
      const from = current[index];
      const minutes = minutesTo[from] ?? table.fill(from, to);
      const score = minutes + batch.totalDurationMinutes * failure[index];
      // Lowest score; the earlier printer wins a tie. When the printer is free does not count.
      if (score < best || (score === best && index < winnerIndex)) {
        best = score;
        winner = states[index];
        winnerIndex = index;
      }
    }
    if (!winner) continue; // the caller finds it missing from the plan

    const w = winner;
    const c = minutesTo[current[winnerIndex]] ?? table.fill(current[winnerIndex], to);
    let type: Changeover["type"] | "none" = "none";
    if (c > 0) {
      const toLabel = filament || batch.material;
      type = changeoverType(w.currentFilament, toLabel);
      changeovers.push({ printerId: w.printer.id, fromFilament: w.currentFilament, toFilament: toLabel, type, durationMinutes: c });
    }
    let start = w.availableAt + c * MINUTE_MS;
    for (let i = 0; i < batch.jobs.length; i++) {
      const job = batch.jobs[i];
      const end = start + durationMs(job);
      const first = i === 0;
      w.assignments.push({
        jobId: job.id,
        printerId: w.printer.id,
        batchId: batch.id,
        scheduledStart: iso(start),
        scheduledEnd: iso(end),
        estimatedCost: 0,
        changeover: first ? { needed: c > 0, type, durationMinutes: c } : { needed: false, type: "none", durationMinutes: 0 },
      });
      placed.push({ printerId: w.printer.id, startMs: start, endMs: end, changeoverMin: first ? c : 0 });
      start = end;
    }
    w.availableAt = start;
    w.currentFilament = filament;
    current[winnerIndex] = to;
  }

  const assignments = states.flatMap((s) => s.assignments);
  let first = Infinity;
  let last = -Infinity;
  for (const p of placed) {
    if (p.startMs < first) first = p.startMs;
    if (p.endMs > last) last = p.endMs;
  }
  const makespanMs = placed.length ? last - first : 0;
  const printerUtilization: Record<string, number> = {};
  if (makespanMs > 0) {
    const busy = new Map<string, number>(usable.map((p) => [p.id, 0]));
    for (const p of placed) busy.set(p.printerId, (busy.get(p.printerId) ?? 0) + (p.endMs - p.startMs));
    for (const [id, ms] of busy) printerUtilization[id] = Math.min(1, ms / makespanMs);
  }
  return {
    assignments,
    makespan: makespanMs / MINUTE_MS,
    printerUtilization,
    idleGaps: gapsOf(usable.map((p) => p.id), placed),
    changeovers,
  };
}

/** Places the batches on the printers; any internal failure gives the empty plan. */
export function scheduleJobs(request: ScheduleRequest, now: Date = new Date()): SchedulePlan {
  try {
    return plan(request, now.getTime());
  } catch (error) {
    console.warn("[SchedulingAgent] scheduleJobs failed, returning empty plan:", error);
    return emptyPlan();
  }
}

/** Puts one job on the compatible printer that becomes free first. */
export function quickAssign(
  job: Pick<PendingJob, "id" | "requiredMaterial" | "durationMinutes"> | null | undefined,
  printers: QuickAssignPrinter[] | null | undefined,
  now: Date = new Date(),
): QuickAssignResult {
  try {
    if (!job || !printers?.length) return { assignments: [], message: "No printers available" };
    const wanted = String(job.requiredMaterial ?? "").toLowerCase();
    const compatible = printers.filter(
      (p) => p.status !== "maintenance" && p.status !== "offline" &&
        (p.supportedMaterials ?? []).some((m) => String(m).toLowerCase() === wanted),
    );
    if (compatible.length === 0) return { assignments: [], message: "No compatible printer available" };
    const nowMs = now.getTime();
    let chosen = compatible[0];
    let chosenAt = Infinity;
    for (const p of compatible) {
      const at = freeFrom(p, nowMs);
      if (at < chosenAt) {
        chosenAt = at;
        chosen = p;
      }
    }
    const assignment: Assignment = {
      jobId: job.id,
      printerId: chosen.id,
      batchId: uuidv4(),
      scheduledStart: iso(chosenAt),
      scheduledEnd: iso(chosenAt + durationMs(job)),
      estimatedCost: 0,
      changeover: { needed: false, type: "none", durationMinutes: 0 },
    };
    return { assignments: [assignment], message: `Assigned to ${chosen.name}` };
  } catch (error) {
    console.warn("[SchedulingAgent] quickAssign failed:", error);
    const carried = (error as { message?: unknown } | null)?.message;
    const message = typeof carried === "string" && carried !== "" ? carried : "Unknown error";
    return { assignments: [], message: `Quick assign failed: ${message}` };
  }
}

