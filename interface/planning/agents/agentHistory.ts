// Recorded optimisation runs of an account and the decision on each: accepting one writes
// its printers and times into the production orders together with the decision; a run
// nobody decided on stays undecided.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data";
import { applyAssignments, type PlanGuard } from "../scheduleStore";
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
  decision: string | null;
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
    `SELECT id, user_id, run_id, timestamp, mode, input_summary_json, result_json, decision, reasoning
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
    decision: r.decision === "accepted" || r.decision === "dismissed" ? r.decision : null,
    reasoning: r.reasoning,
  }));
}

// Each decision is taken once, on an undecided run of the account.
const decide = (decision: "accepted" | "dismissed", runId: string, userId: string): PlanGuard => ({
  statement: {
    sql: `UPDATE agent_history SET decision = ?, accepted = ? WHERE run_id = ? AND user_id = ? AND decision IS NULL`,
    params: [decision, decision === "accepted" ? 1 : 0, runId, userId],
  },
  refusal: "agents.alreadyDecided",
});

/** Writes the run's plan and marks it accepted, all or nothing; returns the orders written. */
export async function applyAgentSchedule(userId: string, result: OptimizationResult, now: Date = new Date()): Promise<number> {
  await requireModuleLevel(userId, "agent_panel", "edit");
  await requireRun(userId, result.runId);
  return applyAssignments(userId, result.schedule.assignments, now, undefined, decide("accepted", result.runId, userId));
}

/** Marks the run dismissed; its plan is not written. */
export async function dismissAgentRun(userId: string, runId: string): Promise<void> {
  await requireModuleLevel(userId, "agent_panel", "edit");
  await requireRun(userId, runId);
  const { statement, refusal } = decide("dismissed", runId, userId);
  const done = await execute(statement.sql, statement.params);
  if (done.rowsAffected === 0) throw new Error(refusal);
}

async function requireRun(userId: string, runId: string): Promise<void> {
  const known = await query("SELECT 1 FROM agent_history WHERE run_id = ? AND user_id = ?", [runId, userId]);
  if (known.length === 0) throw new Error(`Optimisation run not found: ${runId}`);
}
