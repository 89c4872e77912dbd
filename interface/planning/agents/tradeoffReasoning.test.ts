// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { query } from "../../shell/data";
import { insertRow, insertUser } from "../../shell/testing/testDb";
import { saveApiKey } from "../../admin/aiProviders";
import { aiReplies } from "../../admin/testing/aiPeer.mjs";
import { aiWorldForSuite } from "../../admin/testing/aiWorld";
import { runOptimization, type OptimizationConfig } from "./index";

const world = aiWorldForSuite();
const now = new Date("2026-03-02T08:00:00.000Z");
const config: OptimizationConfig = { mode: "cost", scope: "all_pending", timeHorizonDays: 14, allowPrinterReassignment: true, useLlmForTradeoffs: true };
const CHAT = "POST /v1/chat/completions";

async function seed(p: string): Promise<string> {
  const u = await insertUser(`why-${p}`);
  await insertRow("printers", { id: `${p}-pr`, user_id: u, name: "Alpha", status: "idle", power_w: 300 });
  await insertRow("production_orders", { id: `${p}-po`, user_id: u, quantity: 2, status: "planned" });
  return u;
}

describe("the AI commentary of a run", () => {
  it("asks the default text service once with the run's facts and records its answer", async () => {
    const { peers } = world();
    await saveApiKey("openai", "sk-test-reasoning");
    peers.openai.answer(CHAT, aiReplies.chat("Plan jest dobry."));
    const u = await seed("ok");
    const result = await runOptimization(config, u, { now });
    expect(result.reasoning).toBe("Plan jest dobry.");
    const sent = peers.openai.requestsTo(CHAT);
    expect(sent.length).toBeGreaterThanOrEqual(1);
    expect(sent.length).toBeLessThanOrEqual(5);
    const [system, user] = JSON.parse(sent[0].body).messages.map((m: { content: string }) => m.content);
    expect(system.split("\n")).toHaveLength(4);
    expect(system).toContain("Language: Polish.");
    // 2 pieces x 60 min (no history) on one printer: 120 min; 120 min at 300 W = 0.60 + 70 + 5 + 100 g x 0.1 = 10 -> 85.60
    expect(user.split("\n")).toEqual([
      "Optimization results (mode: cost):", "Mode: cost", "Time horizon: 14 days", "Assignments: 1", "Makespan: 120 minutes",
      "Total cost: 85.6 PLN", "Savings vs naive: 0%", "Changeovers: 0", "Idle gaps: 0", "Batches: 1", "Average printer utilization: 100%",
      "Cost breakdown: filament=10, electricity=0.6, labor=70, depreciation=5, changeover=0", "",
      "Provide brief reasoning about this optimization plan and any trade-offs.",
    ]);
    expect(await query("SELECT reasoning FROM agent_history WHERE user_id = ?", [u])).toEqual([{ reasoning: "Plan jest dobry." }]);
  });

  it.each<[string, () => Promise<void>]>([
    ["the service answers with an error", async () => {
      await saveApiKey("openai", "sk-test-reasoning");
      world().peers.openai.answer(CHAT, aiReplies.error(500, "overloaded"));
    }],
    ["no text provider is configured", async () => {}],
  ])("gives no commentary and still plans when %s", async (_label, arrange) => {
    await arrange();
    const u = await seed(`f${Math.random().toString(36).slice(2, 7)}`);
    const result = await runOptimization(config, u, { now });
    expect(result.reasoning).toBeUndefined();
    expect(result.schedule.assignments).toHaveLength(1);
    expect(result.recommendations).toEqual([]);
    expect(await query("SELECT reasoning FROM agent_history WHERE user_id = ?", [u])).toEqual([{ reasoning: null }]);
  });
});
