// A short commentary on a plan from the default AI text service. Failures and
// missing providers give no commentary; a run never fails on it.
import { generateText, getApiKey, getDefaultTextProvider } from "../../admin/aiProviders";
import { maxReasoningCallsPerRun, type SchedulePlan } from "../schedulingTypes";
import type { CostAnalysis } from "./costOptimizer";
import type { OptimizationConfig } from "./optimizationTypes";

const SYSTEM_PROMPT = [
  "You are a production optimization advisor for a 3D printing farm.",
  "Analyze the optimization results and provide brief, actionable reasoning about the trade-offs.",
  "Focus on: time vs cost balance, printer utilization, changeover efficiency, and recommendations.",
  "Keep response under 200 words. Be specific with numbers. Language: Polish.",
].join("\n");

export function reasoningFacts(config: OptimizationConfig, plan: SchedulePlan, cost: CostAnalysis, batchCount: number): string[] {
  const b = cost.costBreakdown;
  const facts = [
    `Mode: ${config.mode}`,
    `Time horizon: ${config.timeHorizonDays} days`,
    `Assignments: ${plan.assignments.length}`,
    `Makespan: ${plan.makespan} minutes`,
    `Total cost: ${cost.totalCost} PLN`,
    `Savings vs naive: ${cost.savingsPercent}%`,
    `Changeovers: ${plan.changeovers.length}`,
    `Idle gaps: ${plan.idleGaps.length}`,
    `Batches: ${batchCount}`,
  ];
  const shares = Object.values(plan.printerUtilization);
  if (shares.length) facts.push(`Average printer utilization: ${Math.round((shares.reduce((a, v) => a + v, 0) / shares.length) * 100)}%`);
  facts.push(
    `Cost breakdown: filament=${b.filament}, electricity=${b.electricity}, labor=${b.labor}, depreciation=${b.depreciation}, changeover=${b.changeover}`,
  );
  return facts;
}

/** Counts the requests of one run, so no run asks more than the limit. */
export class ReasoningBudget {
  used = 0;
  get spent(): boolean {
    return this.used >= maxReasoningCallsPerRun;
  }
}

export async function requestTradeoffReasoning(
  budget: ReasoningBudget,
  config: OptimizationConfig,
  plan: SchedulePlan,
  cost: CostAnalysis,
  batchCount: number,
): Promise<string | undefined> {
  if (budget.spent) return undefined;
  const provider = await getDefaultTextProvider();
  if (!provider || !(await getApiKey(provider))) return undefined;
  const user = `Optimization results (mode: ${config.mode}):\n${reasoningFacts(config, plan, cost, batchCount).join("\n")}\n\n` +
    "Provide brief reasoning about this optimization plan and any trade-offs.";
  budget.used += 1;
  try {
    const { text } = await generateText(provider, SYSTEM_PROMPT, user);
    return text ? text : undefined;
  } catch {
    return undefined;
  }
}
