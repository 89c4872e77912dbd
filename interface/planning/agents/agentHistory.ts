// Recorded optimisation runs of an account, and accepting one: its printers
// and times go into the production orders together with the accepted mark.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data";
import { applyAssignments } from "../scheduleStore";
import type { AgentRunRecord, InputSummary, OptimizationConfig, OptimizationResult, ResultSummary } from "./optimizationTypes";
import { requireModuleLevel } from "../../shell/permissions/permissions";

interface HistoryRow {
  id: string;
  user_id: string;
  run_id: string;
  timestamp: string;
  mode: string;
  input_summary_json: string | null;
  result_json: string | null;
  accepted: number | null;
  reasoning: string | null;
}

function parsed<T extends object>(text: string | null, fallback: T): T {
  try {
    const value = JSON.parse(text ?? "");
    return value && typeof value === "object" && !Array.isArray(value) ? { ...fallback, ...value } : fallback;
  } catch {
    return fallback;
  }
}

export async function recordAgentRun(
  userId: string,
  config: OptimizationConfig,
  result: OptimizationResult,
  input: Omit<InputSummary, "timeHorizonDays">,
): Promise<void> {
  const summary: ResultSummary = {
    makespan: result.schedule.makespan,
    totalCost: result.costAnalysis.totalCost,
    savingsPercent: result.costAnalysis.savingsPercent,
    assignmentCount: result.schedule.assignments.length,
  };
  await execute(
    `INSERT INTO agent_history (id, user_id, run_id, timestamp, mode, config_json, input_summary_json, result_json, accepted, reasoning)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)`,
    [
      uuidv4(), userId, result.runId, result.timestamp, config.mode, JSON.stringify(config),
      JSON.stringify({ ...input, timeHorizonDays: config.timeHorizonDays }), JSON.stringify(summary), result.reasoning ?? null,
    ],
  );
}

/** The account's runs, newest first. */
export async function getAgentHistory(userId: string, limit = 20): Promise<AgentRunRecord[]> {
  if (!userId) throw new Error("An account is needed to read the run history");
  const rows = await query<HistoryRow & Record<string, unknown>>(
    `SELECT id, user_id, run_id, timestamp, mode, input_summary_json, result_json, accepted, reasoning
       FROM agent_history WHERE user_id = ? ORDER BY julianday(timestamp) DESC, rowid DESC LIMIT ?`,
    [userId, Math.max(0, Math.floor(limit))],
  );
  return rows.map((r) => ({
    id: r.id,
    userId: r.user_id,
    runId: r.run_id,
    timestamp: r.timestamp,
    mode: r.mode,
    inputSummary: parsed<InputSummary>(r.input_summary_json, { jobCount: 0, printerCount: 0, timeHorizonDays: 7 }),
    result: parsed<ResultSummary>(r.result_json, { makespan: 0, totalCost: 0, savingsPercent: 0, assignmentCount: 0 }),
    accepted: Number(r.accepted) === 1,
    reasoning: r.reasoning,
  }));
}

const ACCEPT = "UPDATE agent_history SET accepted = 1 WHERE run_id = ? AND user_id = ?";

export async function acceptAgentRun(userId: string, runId: string): Promise<void> {
  await requireModuleLevel(userId, "agent_panel", "edit");
  const result = await execute(ACCEPT, [runId, userId]);
  if (result.rowsAffected === 0) throw new Error(`Optimisation run not found: ${runId}`);
}

/** Writes the run's plan and marks it accepted, all or nothing; returns the orders written. */
export async function applyAgentSchedule(userId: string, result: OptimizationResult, now: Date = new Date()): Promise<number> {
  await requireModuleLevel(userId, "agent_panel", "edit");
  const known = await query("SELECT 1 FROM agent_history WHERE run_id = ? AND user_id = ?", [result.runId, userId]);
  if (known.length === 0) throw new Error(`Optimisation run not found: ${result.runId}`);
  return applyAssignments(userId, result.schedule.assignments, now, undefined, [{ sql: ACCEPT, params: [result.runId, userId] }]);
}
