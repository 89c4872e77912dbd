// What an optimisation run takes and gives back, and a recorded run as read.
import { emptyPlan, type JobBatch, type SchedulePlan } from "../schedulingTypes";
import { zeroAnalysis, type CostAnalysis } from "./costOptimizer";

export type OptimizationMode = "time" | "cost" | "balanced";

export interface OptimizationConfig {
  mode: OptimizationMode;
  scope: "all_pending" | "selected";
  /** 1 to 90; recorded and given to the reasoning, not used by the plan. */
  timeHorizonDays: number;
  allowPrinterReassignment: boolean;
  useLlmForTradeoffs: boolean;
  selectedOrderIds?: string[];
}

export interface Recommendation {
  severity: "info" | "warning" | "critical";
  message: string;
  action?: string;
  relatedJobIds?: string[];
}

export interface OptimizationResult {
  runId: string;
  timestamp: string;
  schedule: SchedulePlan;
  costAnalysis: CostAnalysis;
  batches: JobBatch[];
  savings: { timeSavedMinutes: number; costSaved: number; costSavedPercent: number };
  recommendations: Recommendation[];
  reasoning?: string;
}

export interface InputSummary {
  jobCount: number;
  printerCount: number;
  timeHorizonDays: number;
}

export interface ResultSummary {
  makespan: number;
  totalCost: number;
  savingsPercent: number;
  assignmentCount: number;
}

export interface AgentRunRecord {
  id: string;
  userId: string;
  runId: string;
  timestamp: string;
  mode: string;
  inputSummary: InputSummary;
  result: ResultSummary;
  /** Null while nobody has accepted or dismissed the run. */
  decision: "accepted" | "dismissed" | null;
  reasoning: string | null;
}

export function emptyResult(runId: string, timestamp: string, recommendations: Recommendation[] = []): OptimizationResult {
  return {
    runId,
    timestamp,
    schedule: emptyPlan(),
    costAnalysis: zeroAnalysis(),
    batches: [],
    savings: { timeSavedMinutes: 0, costSaved: 0, costSavedPercent: 0 },
    recommendations,
  };
}

/** Checks a configuration from a page or caller; the horizon must be a whole 1 to 90 days. */
export function validateOptimizationConfig(config: OptimizationConfig): OptimizationConfig {
  if (!config || !["time", "cost", "balanced"].includes(config.mode)) throw new Error("Mode must be time, cost or balanced");
  if (!["all_pending", "selected"].includes(config.scope)) throw new Error("Scope must be all_pending or selected");
  const days = Number(config.timeHorizonDays);
  if (!Number.isInteger(days) || days < 1 || days > 90) throw new Error("Time horizon must be a whole number of days from 1 to 90");
  return { ...config, timeHorizonDays: days };
}
