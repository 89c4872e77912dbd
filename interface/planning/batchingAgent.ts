// Groups pending jobs into batches that one printer can run back to back
// without a material change, each at most a working shift long.
import { v4 as uuidv4 } from "uuid";
import {
  maxBatchMinutes,
  priorityRank,
  type JobBatch,
  type PendingJob,
  type PrinterProfile,
} from "./schedulingTypes";

const rankOf = (job: PendingJob) => priorityRank[job.priority] ?? priorityRank.normal;

// Jobs with a deadline first, earlier deadlines first; then higher priority.
function byUrgency(a: PendingJob, b: PendingJob): number {
  if (a.deadline && b.deadline) {
    if (a.deadline !== b.deadline) return a.deadline < b.deadline ? -1 : 1;
  } else if (a.deadline || b.deadline) {
    return a.deadline ? -1 : 1;
  }
  return rankOf(b) - rankOf(a);
}

function groupsOf(jobs: PendingJob[]): PendingJob[][] {
  const groups = new Map<string, PendingJob[]>();
  for (const job of jobs) {
    const key = `${job.requiredMaterial.toLowerCase()}\u0000${(job.requiredColor ?? "").toLowerCase()}`;
    const group = groups.get(key);
    if (group) group.push(job);
    else groups.set(key, [job]);
  }
  return [...groups.values()];
}

function makeBatch(jobs: PendingJob[], compatiblePrinters: readonly string[]): JobBatch {
  let minutes = 0;
  let grams = 0;
  let priority = 0;
  for (const job of jobs) {
    minutes += job.durationMinutes;
    grams += job.filamentUsedG;
    priority = Math.max(priority, rankOf(job));
  }
  return {
    id: uuidv4(),
    jobs,
    filamentId: jobs.find((j) => j.filamentId != null)?.filamentId ?? "",
    material: jobs[0].requiredMaterial,
    color: jobs[0].requiredColor ?? "",
    totalDurationMinutes: minutes,
    totalFilamentG: grams,
    priority,
    compatiblePrinters,
  };
}

/** Cuts a sorted group greedily so that no batch of several jobs exceeds the limit. */
function cut(group: PendingJob[]): PendingJob[][] {
  const out: PendingJob[][] = [];
  let current: PendingJob[] = [];
  let minutes = 0;
  for (const job of group) {
    if (current.length > 0 && minutes + job.durationMinutes > maxBatchMinutes) {
      out.push(current);
      current = [];
      minutes = 0;
    }
    current.push(job);
    minutes += job.durationMinutes;
  }
  if (current.length > 0) out.push(current);
  return out;
}

/** Batches of the jobs, urgent ones first and never mixed with the others. */
export function groupJobs(jobs: PendingJob[], printers: Pick<PrinterProfile, "id" | "supportedMaterials">[]): JobBatch[] {
  try {
    if (!jobs?.length) return [];
    const usable = jobs.filter(
      (j) => !!j.requiredMaterial && typeof j.durationMinutes === "number" && Number.isFinite(j.durationMinutes) && j.durationMinutes > 0,
    );
    if (usable.length === 0) return [];
    // Which printers take a material, worked out once per material and shared by its batches.
    const byMaterial = new Map<string, string[]>();
    const printersFor = (material: string): string[] => {
      const key = material.toLowerCase();
      let ids = byMaterial.get(key);
      if (!ids) {
        ids = printers.filter((p) => p.supportedMaterials.some((m) => m.toLowerCase() === key)).map((p) => p.id);
        byMaterial.set(key, ids);
      }
      return ids;
    };
    const urgent = usable.filter((j) => j.priority === "urgent");
    const others = usable.filter((j) => j.priority !== "urgent");
    const batches: JobBatch[] = [];
    for (const list of [urgent, others]) {
      for (const group of groupsOf(list)) {
        group.sort(byUrgency);
        for (const jobsOfBatch of cut(group)) batches.push(makeBatch(jobsOfBatch, printersFor(jobsOfBatch[0].requiredMaterial)));
      }
    }
    return batches;
  } catch (error) {
    console.warn("[BatchingAgent] groupJobs failed, returning empty batches:", error);
    return [];
  }
}
