// One optimisation run over an account: snapshot, jobs and printers, batches,
// the plan, its price against a naive plan, deadline conflicts and, on request,
// an AI commentary. Every run ends in a result; finished runs are recorded.
import { v4 as uuidv4 } from "uuid";
import { groupJobs } from "../batchingAgent";
import { dueInstant } from "../localTime";
import { buildPendingJobs, buildPrinterProfiles, type CostRates } from "../planningInputs";
import { scheduleJobs } from "../schedulingAgent";
import { loadPlanningSnapshot } from "../scheduleStore";
import { emptyPlan, type PendingJob } from "../schedulingTypes";
import { getAgentHistory, recordAgentRun } from "./agentHistory";
import { defaultCostSettings, evaluateCost, zeroAnalysis, type CostAnalysis, type CostSettings } from "./costOptimizer";
import {
  emptyResult,
  validateOptimizationConfig,
  type OptimizationConfig,
  type OptimizationResult,
  type Recommendation,
} from "./optimizationTypes";
import { ReasoningBudget, requestTradeoffReasoning } from "./tradeoffReasoning";

/** Runs in progress and whether they were asked to stop. */
const cancelled = new Map<string, boolean>();

export function cancelOptimization(runId: string): void {
  if (cancelled.has(runId)) cancelled.set(runId, true);
}

class Cancelled extends Error {}

export function costSettingsFrom(rates: CostRates): CostSettings {
  const number = (v: number | null | undefined, fallback: number) => (v === null || v === undefined || !Number.isFinite(Number(v)) ? fallback : Number(v));
  return {
    electricity_price_per_kwh: number(rates.electricity_price_per_kwh, defaultCostSettings.electricity_price_per_kwh),
    depreciation_per_hour: number(rates.depreciation_per_hour, defaultCostSettings.depreciation_per_hour),
    labor_rate_per_hour: defaultCostSettings.labor_rate_per_hour,
    filament_price_per_g: defaultCostSettings.filament_price_per_g,
  };
}

export interface RunOptions {
  now?: Date;
  /** The run's id, known to the caller before the run ends so that it can cancel it. */
  runId?: string;
}

const message = (error: unknown) => {
  const carried = (error as { message?: unknown } | null)?.message;
  return typeof carried === "string" && carried !== "" ? carried : "Unknown error";
};

export async function runOptimization(config: OptimizationConfig, userId: string, options: RunOptions = {}): Promise<OptimizationResult> {
  const runId = options.runId ?? uuidv4();
  const now = options.now ?? new Date();
  const timestamp = now.toISOString();
  cancelled.set(runId, false);
  const checkpoint = () => {
    if (cancelled.get(runId)) throw new Cancelled();
  };
  let counts = { jobCount: 0, printerCount: 0 };
  try {
    if (!userId) throw new Error("An account is needed to optimise");
    const valid = validateOptimizationConfig(config);
    const snapshot = await loadPlanningSnapshot(userId);
    checkpoint();
    let jobs: PendingJob[] = buildPendingJobs(snapshot.orders, snapshot.jobs, snapshot.filaments);
    if (valid.scope === "selected" && valid.selectedOrderIds?.length) {
      const wanted = new Set(valid.selectedOrderIds.map(String));
      jobs = jobs.filter((j) => wanted.has(j.id));
    }
    if (jobs.length === 0) {
      const result = emptyResult(runId, timestamp, [{ severity: "info", message: "No pending jobs to optimize" }]);
      await recordAgentRun(userId, valid, result, counts);
      return result;
    }
    checkpoint();
    const printers = buildPrinterProfiles(snapshot.printers, snapshot.jobs, snapshot.filaments, snapshot.rates, now);
    counts = { jobCount: jobs.length, printerCount: printers.length };
    if (!printers.some((p) => p.status !== "offline" && p.status !== "maintenance")) {
      const result = emptyResult(runId, timestamp, [{
        severity: "critical", message: "All printers are offline or in maintenance", action: "Check printer status and maintenance schedule",
      }]);
      await recordAgentRun(userId, valid, result, counts);
      return result;
    }
    checkpoint();
    const recommendations: Recommendation[] = [];
    const batches = groupJobs(jobs, printers);
    for (const b of batches.filter((x) => x.compatiblePrinters.length === 0)) {
      recommendations.push({
        severity: "warning",
        message: `Batch for ${b.material}/${b.color} has no compatible printer (${b.jobs.length} jobs affected)`,
        action: `Add a printer supporting ${b.material} or change filament`,
        relatedJobIds: b.jobs.map((j) => j.id),
      });
    }
    const assignable = batches.filter((b) => b.compatiblePrinters.length > 0);
    checkpoint();
    let schedule = emptyPlan();
    if (assignable.length === 0) recommendations.push({ severity: "critical", message: "No batches could be assigned to any printer" });
    else {
      const constraints = { maxConcurrentJobs: printers.length, maintenanceWindows: [], priorityRules: [] };
      schedule = scheduleJobs({ batches: assignable, printers, existingSchedule: [], constraints }, now);
    }
    checkpoint();
    let costAnalysis: CostAnalysis;
    try {
      costAnalysis = evaluateCost(schedule, jobs, printers, costSettingsFrom(snapshot.rates));
    } catch {
      costAnalysis = zeroAnalysis();
      recommendations.push({ severity: "warning", message: "Cost evaluation failed — showing zero costs" });
    }
    checkpoint();
    const byId = new Map(jobs.map((j) => [j.id, j]));
    const late = schedule.assignments.filter((a) => {
      const due = dueInstant(byId.get(a.jobId)?.deadline);
      return due !== null && due.getTime() < Date.parse(a.scheduledEnd);
    });
    if (late.length) {
      recommendations.push({
        severity: "critical",
        message: `Deadline conflicts detected for ${late.length} job(s)`,
        action: "Consider adding printers, adjusting deadlines, or increasing priority",
        relatedJobIds: late.map((a) => a.jobId),
      });
    }
    checkpoint();
    let reasoning: string | undefined;
    if (valid.useLlmForTradeoffs) {
      try {
        reasoning = await requestTradeoffReasoning(new ReasoningBudget(), valid, schedule, costAnalysis, assignable.length);
      } catch {
        recommendations.push({ severity: "info", message: "AI reasoning unavailable — using heuristic analysis" });
      }
    }
    checkpoint();
    const result: OptimizationResult = {
      runId,
      timestamp,
      schedule,
      costAnalysis,
      batches: assignable,
      savings: { timeSavedMinutes: 0, costSaved: costAnalysis.savingsVsNaive, costSavedPercent: costAnalysis.savingsPercent },
      recommendations,
      ...(reasoning ? { reasoning } : {}),
    };
    await recordAgentRun(userId, valid, result, counts);
    return result;
  } catch (error) {
    if (error instanceof Cancelled) return emptyResult(runId, timestamp, [{ severity: "info", message: "Optimization was cancelled by user" }]);
    const result = emptyResult(runId, timestamp, [{
      severity: "critical", message: `Optimization failed: ${message(error)}`, action: "Check database connectivity and data integrity",
    }]);
    if (userId) await recordAgentRun(userId, config, result, { jobCount: 0, printerCount: 0 }).catch(() => {});
    return result;
  } finally {
    cancelled.delete(runId);
  }
}

/** The three calls the agent panel makes. */
export function useOptimizationAgents() {
  return { runOptimization, getHistory: getAgentHistory, cancelOptimization };
}
