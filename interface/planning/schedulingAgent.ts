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

function plan(request: ScheduleRequest, nowMs: number): SchedulePlan {
  const { batches, printers } = request;
  if (!batches?.length || !printers?.length) return emptyPlan();
  const usable = printers.filter((p) => p.status !== "offline");
  if (usable.length === 0) return emptyPlan();

  const ordered = [...batches].sort((a, b) => b.priority - a.priority || b.totalDurationMinutes - a.totalDurationMinutes);
  const states: Running[] = usable.map((printer) => ({
    printer,
    availableAt: printer.currentJobEndTime ? instantMs(printer.currentJobEndTime, `End time of printer ${printer.id}`) : nowMs,
    currentFilament: "",
    assignments: [],
  }));
  // Few distinct labels meet many times; remember each pair's minutes.
  const minutesMemo = new Map<string, number>();
  const minutesBetween = (from: string, to: string): number => {
    const key = `${from}\u0000${to}`;
    let m = minutesMemo.get(key);
    if (m === undefined) minutesMemo.set(key, (m = changeoverMinutes(from, to)));
    return m;
  };

  const changeovers: Changeover[] = [];
  const placed: Placed[] = [];
  for (const batch of ordered) {
    const compatible = new Set(batch.compatiblePrinters);
    let winner: Running | null = null;
    let best = Infinity;
    for (const state of states) {
      if (!compatible.has(state.printer.id) || state.printer.status === "maintenance") continue;
      const score = minutesBetween(state.currentFilament, batch.filamentId) + batch.totalDurationMinutes * state.printer.failureRate;
      if (score < best) {
        best = score;
        winner = state;
      }
    }
    if (!winner) continue; // the caller finds it missing from the plan

    const c = minutesBetween(winner.currentFilament, batch.filamentId);
    let type: Changeover["type"] | "none" = "none";
    if (c > 0) {
      const to = batch.filamentId || batch.material;
      type = changeoverType(winner.currentFilament, to);
      changeovers.push({ printerId: winner.printer.id, fromFilament: winner.currentFilament, toFilament: to, type, durationMinutes: c });
    }
    let start = winner.availableAt + c * MINUTE_MS;
    batch.jobs.forEach((job, i) => {
      const end = start + durationMs(job);
      const first = i === 0;
      winner.assignments.push({
        jobId: job.id,
        printerId: winner.printer.id,
        batchId: batch.id,
        scheduledStart: iso(start),
        scheduledEnd: iso(end),
        estimatedCost: 0,
        changeover: first ? { needed: c > 0, type, durationMinutes: c } : { needed: false, type: "none", durationMinutes: 0 },
      });
      placed.push({ printerId: winner.printer.id, startMs: start, endMs: end, changeoverMin: first ? c : 0 });
      start = end;
    });
    winner.availableAt = start;
    winner.currentFilament = batch.filamentId;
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
      // An end time already past is taken as it is.
      const at = p.currentJobEndTime ? instantMs(p.currentJobEndTime, `End time of printer ${p.id}`) : nowMs;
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

