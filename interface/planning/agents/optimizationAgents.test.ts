import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { countRows, insertRow, insertUser } from "../../shell/testing/testDb";
import { applyAgentSchedule, cancelOptimization, dismissAgentRun, getAgentHistory, runOptimization, type OptimizationConfig } from "./index";

const now = new Date("2026-03-02T08:00:00.000Z");
const config: OptimizationConfig = { mode: "balanced", scope: "all_pending", timeHorizonDays: 7, allowPrinterReassignment: true, useLlmForTradeoffs: false };

type Order = [id: string, model: string, quantity: number, priority: string, due?: string];
/** An account whose printer has printed PLA (60 min a vase); orders of vases, and of a PETG clip when asked. */
async function seed(p: string, orders: Order[], printerStatus = "idle"): Promise<string> {
  const u = await insertUser(`opt-${p}`);
  await insertRow("printers", { id: `${p}-pr`, user_id: u, name: "Alpha", status: printerStatus, power_w: 300 });
  await insertRow("filaments", { id: `${p}-pla`, user_id: u, name: "PLA", material: "PLA", color: "Black" });
  await insertRow("filaments", { id: `${p}-petg`, user_id: u, name: "PETG", material: "PETG", color: "Red" });
  for (const m of ["vase", "clip"]) await insertRow("models", { id: `${p}-${m}`, user_id: u, name: m });
  await insertRow("print_jobs", { id: `${p}-h1`, user_id: u, model_id: `${p}-vase`, printer_id: `${p}-pr`, filament_id: `${p}-pla`, status: "finished", duration_minutes: 60, filament_used_g: 20, started_at: "2026-03-01 08:00:00" });
  // a clip once queued with PETG: its filament is PETG, but no printer has finished PETG
  await insertRow("print_jobs", { id: `${p}-h2`, user_id: u, model_id: `${p}-clip`, filament_id: `${p}-petg`, status: "queued", started_at: "2026-03-01 09:00:00" });
  for (const [id, model, quantity, priority, due] of orders) {
    let orderId: string | null = null;
    if (due) {
      orderId = `${p}-o-${id}`;
      await insertRow("orders", { id: orderId, user_id: u, customer_name: "Anna", due_date: due });
    }
    await insertRow("production_orders", { id: `${p}-${id}`, user_id: u, model_id: `${p}-${model}`, quantity, priority, status: "planned", order_id: orderId });
  }
  return u;
}

const history = (u: string) => query<{ run_id: string; input_summary_json: string; result_json: string; accepted: number; decision: string | null }>(
  "SELECT run_id, input_summary_json, result_json, accepted, decision FROM agent_history WHERE user_id = ?", [u]);

describe.skipIf(!hostAvailable())(`optimisation runs over a real database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  }, 60_000);
  afterAll(async () => host?.stop());

  it.each<[string, Order[], string, Partial<OptimizationConfig>, { severity: string; message: string; action?: string }[], [number, number] | null]>([
    ["no open orders", [], "idle", {}, [{ severity: "info", message: "No pending jobs to optimize" }], [0, 0]],
    ["a selection that names no open order", [["po1", "vase", 1, "normal"]], "idle", { scope: "selected", selectedOrderIds: ["nope"] },
      [{ severity: "info", message: "No pending jobs to optimize" }], [0, 0]],
    ["only an offline printer", [["po1", "vase", 1, "normal"]], "offline", {},
      [{ severity: "critical", message: "All printers are offline or in maintenance", action: "Check printer status and maintenance schedule" }], [1, 1]],
    ["a PETG job nobody prints", [["po1", "clip", 1, "normal"]], "idle", {}, [
      { severity: "warning", message: "Batch for PETG/Red has no compatible printer (1 jobs affected)", action: "Add a printer supporting PETG or change filament" },
      { severity: "critical", message: "No batches could be assigned to any printer" },
    ], [1, 1]],
    // 3 vases = 180 min from 08:00 UTC end at 11:00 UTC, after a timestamp due at 10:00; a date-only due date covers its day
    ["a deadline the plan misses", [["po1", "vase", 3, "normal", "2026-03-02T10:00:00.000Z"], ["po2", "vase", 1, "normal", "2026-03-02"]], "idle", {},
      [{ severity: "critical", message: "Deadline conflicts detected for 1 job(s)", action: "Consider adding printers, adjusting deadlines, or increasing priority" }], [2, 1]],
    ["a horizon of 0 days", [["po1", "vase", 1, "normal"]], "idle", { timeHorizonDays: 0 },
      [{ severity: "critical", message: "Optimization failed: Time horizon must be a whole number of days from 1 to 90", action: "Check database connectivity and data integrity" }], [0, 0]],
  ])("%s", async (_label, orders, status, change, recommendations, recorded) => {
    const p = `r${Math.random().toString(36).slice(2, 8)}`;
    const u = await seed(p, orders, status);
    const result = await runOptimization({ ...config, ...change }, u, { now });
    expect(result.recommendations.map(({ relatedJobIds: _ids, ...r }) => r)).toEqual(recommendations);
    const rows = await history(u);
    expect(rows.map((r) => r.run_id)).toEqual(recorded ? [result.runId] : []);
    if (recorded) expect(JSON.parse(rows[0].input_summary_json)).toMatchObject({ jobCount: recorded[0], printerCount: recorded[1] });
  });

  it("plans only the account's orders, records the run and accepts it with the orders' printers and times", async () => {
    const a = await seed("acc-a", [["po1", "vase", 2, "normal"], ["po2", "vase", 1, "urgent"]]);
    const b = await seed("acc-b", [["po1", "vase", 1, "normal"]]);
    const result = await runOptimization(config, a, { now });
    expect(result.recommendations).toEqual([]);
    // urgent vase 08:00-09:00, then 2 vases 09:00-11:00 on the one printer
    expect(result.schedule.assignments.map((x) => [x.jobId, x.printerId, x.scheduledStart, x.scheduledEnd])).toEqual([
      ["acc-a-po2", "acc-a-pr", "2026-03-02T08:00:00.000Z", "2026-03-02T09:00:00.000Z"],
      ["acc-a-po1", "acc-a-pr", "2026-03-02T09:00:00.000Z", "2026-03-02T11:00:00.000Z"],
    ]);
    // 3 h at 300 W: 0.90 + 105 labour + 7.50 depreciation + 60 g x 0.1 = 6 -> 119.40
    expect(result.costAnalysis.totalCost).toBe(119.4);
    expect((await getAgentHistory(a))[0]).toMatchObject({
      runId: result.runId, mode: "balanced", decision: null, inputSummary: { jobCount: 2, printerCount: 1, timeHorizonDays: 7 },
      result: { makespan: 180, totalCost: 119.4, assignmentCount: 2 },
    });
    expect(await getAgentHistory(b)).toEqual([]);
    await expect(applyAgentSchedule(b, result, now)).rejects.toThrow("Optimisation run not found");
    await expect(dismissAgentRun(b, result.runId)).rejects.toThrow("Optimisation run not found");

    expect(await applyAgentSchedule(a, result, now)).toBe(2);
    expect(await query("SELECT id, printer_id, scheduled_start FROM production_orders WHERE user_id = ? ORDER BY id", [a])).toEqual([
      { id: "acc-a-po1", printer_id: "acc-a-pr", scheduled_start: "2026-03-02T09:00:00.000Z" },
      { id: "acc-a-po2", printer_id: "acc-a-pr", scheduled_start: "2026-03-02T08:00:00.000Z" },
    ]);
    expect((await getAgentHistory(a))[0].decision).toBe("accepted");
    expect((await history(a))[0].accepted).toBe(1);
    // Decided once: neither a second accept nor a dismissal changes it.
    await expect(applyAgentSchedule(a, result, now)).rejects.toThrow("agents.alreadyDecided");
    await expect(dismissAgentRun(a, result.runId)).rejects.toThrow("agents.alreadyDecided");
    expect((await getAgentHistory(a))[0].decision).toBe("accepted");
    expect(await query("SELECT printer_id FROM production_orders WHERE user_id = ?", [b])).toEqual([{ printer_id: null }]);
  });

  it("a run stays undecided until dismissed, and dismissing writes no plan", async () => {
    const a = await seed("dismiss", [["po1", "vase", 1, "normal"]]);
    const older = await runOptimization(config, a, { now });
    const result = await runOptimization(config, a, { now: new Date(now.getTime() + 60_000) });
    await dismissAgentRun(a, result.runId);
    expect((await getAgentHistory(a)).map((r) => [r.runId, r.decision])).toEqual([[result.runId, "dismissed"], [older.runId, null]]);
    expect(await query("SELECT printer_id FROM production_orders WHERE user_id = ?", [a])).toEqual([{ printer_id: null }]);
    await expect(applyAgentSchedule(a, result, now)).rejects.toThrow("agents.alreadyDecided");
    expect(await query("SELECT printer_id FROM production_orders WHERE user_id = ?", [a])).toEqual([{ printer_id: null }]);
  });

  it("accepting writes all or nothing: an order gone since the run leaves the others and the mark untouched", async () => {
    const a = await seed("atom", [["po1", "vase", 1, "normal"], ["po2", "vase", 1, "high"]]);
    const result = await runOptimization(config, a, { now });
    expect(result.schedule.assignments).toHaveLength(2);
    await execute("DELETE FROM production_orders WHERE id = 'atom-po1'");
    await expect(applyAgentSchedule(a, result, now)).rejects.toThrow("Production order not found: atom-po1");
    expect(await query("SELECT printer_id FROM production_orders WHERE user_id = ?", [a])).toEqual([{ printer_id: null }]);
    expect((await history(a))[0]).toMatchObject({ accepted: 0, decision: null });
  });

  it("refuses accepting a run to an account with only the view level on the agent panel", async () => {
    const viewer = await seed("view", [["po1", "vase", 1, "normal"]]);
    await execute("UPDATE users SET role = 'viewer' WHERE id = ?", [viewer]);
    const result = await runOptimization(config, viewer, { now });
    expect(result.schedule.assignments).toHaveLength(1);
    await expect(applyAgentSchedule(viewer, result, now)).rejects.toThrow("common.notAllowed");
    await expect(dismissAgentRun(viewer, result.runId)).rejects.toThrow("common.notAllowed");
    expect(await query("SELECT printer_id FROM production_orders WHERE user_id = ?", [viewer])).toEqual([{ printer_id: null }]);
    expect((await history(viewer))[0]).toMatchObject({ accepted: 0, decision: null });
  });

  it("a cancelled run ends with its one recommendation and is not recorded", async () => {
    const a = await seed("cancel", [["po1", "vase", 1, "normal"]]);
    const running = runOptimization(config, a, { now, runId: "run-to-cancel" });
    cancelOptimization("run-to-cancel");
    const result = await running;
    expect(result).toMatchObject({ runId: "run-to-cancel", recommendations: [{ severity: "info", message: "Optimization was cancelled by user" }] });
    expect(result.schedule.assignments).toEqual([]);
    expect(await countRows("agent_history", "user_id = ?", [a])).toBe(0);
    // cancelling a run that is not under way changes nothing for the next one
    cancelOptimization("run-to-cancel");
    expect((await runOptimization(config, a, { now, runId: "run-to-cancel" })).schedule.assignments).toHaveLength(1);
  });

  it("reads broken summaries back as their defaults", async () => {
    const a = await insertUser("opt-broken");
    await insertRow("agent_history", { id: "h", user_id: a, run_id: "broken", timestamp: "2026-03-01 10:00:00", mode: "cost", input_summary_json: "{", result_json: "[1]" });
    expect((await getAgentHistory(a))[0]).toMatchObject({
      inputSummary: { jobCount: 0, printerCount: 0, timeHorizonDays: 7 }, result: { makespan: 0, totalCost: 0, savingsPercent: 0, assignmentCount: 0 },
    });
  });
});
