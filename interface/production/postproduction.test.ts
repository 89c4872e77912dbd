// Post-production batches against a real database: the status rule, the time total,
// the hand-off to stock once, and a job's pieces received and documented once.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data/db";
import { auditSettled } from "../shell/audit";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { countRows, insertRow, insertUser } from "../shell/testing/testDb";
import { batchToWarehouse, checkPostprodForm, defaultSteps, emptyPostprodForm, loadBatches, saveBatch, statusAfterSave, totalMinutes, type PostprodForm } from "./postproduction";
import { emptyPrintJobForm } from "./printJobRules";
import { loadJobReferences, recordQualityCheck, savePrintJob } from "./printJobs";
import { sendJobToPostproduction } from "./printJobActions";

const done = (n: number, of = 6) => defaultSteps().map((s, i) => ({ ...s, done: i < n })).slice(0, of);

describe("post-production rules", () => {
  it.each([
    ["pending", done(6), "completed"],
    ["pending", done(3), "pending"],
    ["completed", done(5), "in_progress"],
    ["in_progress", done(2), "in_progress"],
    ["pending", [], "pending"],
  ])("%s with the steps done as given becomes %s", (before, steps, after) => {
    expect(statusAfterSave(before, steps)).toBe(after);
  });

  it("a step with a blank name still counts its minutes", () => {
    expect(totalMinutes([{ name: "", done: false, time_minutes: 30 }, { name: "Szlifowanie", done: true, time_minutes: 15 }, { name: "x", done: false }])).toBe(45);
  });

  it.each<[Partial<PostprodForm>, string[]]>([
    [{ quantity: "pięć" }, ["quantity"]],
    [{ quantity: "0" }, ["quantity"]],
    [{ extra_cost: "abc" }, ["extra_cost"]],
    [{ quality_rating: "6" }, ["quality_rating"]],
    [{ defects_count: "-1" }, ["defects_count"]],
    [{ steps: [{ name: "a", done: false, time_minutes: Number.NaN }] }, ["steps"]],
    [{ quality_rating: "0", extra_cost: "" }, []],
  ])("form %j has errors %j", (over, errors) => {
    expect(checkPostprodForm({ ...emptyPostprodForm(), ...over }).errors).toEqual(errors);
  });
});

describe.skipIf(!hostAvailable())(`post-production in the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let me: string;
  let n = 0;
  const model = async (price = 25) => {
    const id = `pp-model-${++n}`;
    await insertRow("models", { id, user_id: me, name: `Figurka ${n}`, default_price: price });
    return id;
  };
  beforeAll(async () => {
    host = await startHeadlessHost();
    me = await insertUser("postprod-me");
    await execute("INSERT INTO settings (user_id) VALUES (?)", [me]);
  }, 60_000);
  afterAll(async () => {
    await auditSettled();
    await host?.stop();
  });

  it("ticking every step completes a batch; unticking one makes it in progress; a new completed batch has no completion time", async () => {
    const m = await model();
    const id = await saveBatch(me, null, { ...emptyPostprodForm(), model_id: m, steps: done(6) });
    let [row] = (await loadBatches(me)).filter((b) => b.id === id);
    expect([row.status, row.completed_at]).toEqual(["completed", null]);
    await saveBatch(me, id, { ...emptyPostprodForm(), model_id: m, status: "completed", steps: [...done(5), { name: " ", done: false, time_minutes: 30 }] });
    [row] = (await loadBatches(me)).filter((b) => b.id === id);
    expect([row.status, row.total_time_minutes, JSON.parse(row.steps_json).length]).toEqual(["in_progress", 30, 6]);
  });

  it("bad input is refused and stores nothing", async () => {
    const before = await countRows("postproduction", "user_id = ?", [me]);
    await expect(saveBatch(me, null, { ...emptyPostprodForm(), quantity: "dużo" })).rejects.toThrow(/quantity/);
    expect(await countRows("postproduction", "user_id = ?", [me])).toBe(before);
  });

  it("a batch without a job goes to stock at cost 0 with the model's price; a second hand-off changes nothing", async () => {
    const m = await model(40);
    const id = await saveBatch(me, null, { ...emptyPostprodForm(), model_id: m, quantity: 3, steps: done(6) });
    const results = await Promise.allSettled([batchToWarehouse(me, id), batchToWarehouse(me, id)]);
    expect(results.filter((r) => r.status === "fulfilled")).toHaveLength(1);
    expect(await query("SELECT quantity, unit_cost, unit_price FROM stock WHERE model_id = ?", [m])).toEqual([{ quantity: 3, unit_cost: 0, unit_price: 40 }]);
    expect(await countRows("movement_ledger", "item_id = ? AND movement_type = 'production_output'", [m])).toBe(1);
    expect(await countRows("documents", "user_id = ? AND doc_type = 'PW' AND notes LIKE ?", [me, `%Figurka ${n}`])).toBe(1);
    await expect(batchToWarehouse(me, id)).rejects.toThrow(/notCompleted/);
  });

  it("a job that passed QC and then went through post-production is received and documented once", async () => {
    const m = await model();
    const refs = await loadJobReferences(me);
    const job = await savePrintJob(me, null, { ...emptyPrintJobForm(refs.settings), model_id: m, quantity: 4, status: "finished" }, refs);
    await execute("UPDATE print_jobs SET unit_cost = 6 WHERE id = ?", [job]);
    await recordQualityCheck(me, job, { visual: "pass", dimensional: "pass", surface: 4, defects: "", notes: "" }, true, "Ala");
    const pwAfterQc = await countRows("documents", "user_id = ? AND doc_type = 'PW'", [me]);
    const batch = await sendJobToPostproduction(me, job);
    await saveBatch(me, batch, { ...emptyPostprodForm(), model_id: m, print_job_id: job, quantity: 4, status: "pending", steps: done(6) });
    expect(await batchToWarehouse(me, batch)).toBe(4);
    expect(await query("SELECT quantity, unit_cost FROM stock WHERE model_id = ?", [m])).toEqual([{ quantity: 4, unit_cost: 6 }]);
    // The QC pass documented the four pieces already.
    expect(await countRows("documents", "user_id = ? AND doc_type = 'PW'", [me])).toBe(pwAfterQc);
  });

  // An 18-piece job stored at 832.00 (46.22 a piece, shown rounded): 18 x 46.22 would be 831.96.
  it.each(["quality check", "post-production"])("the PW of a job's pieces made by its %s carries the job's stored total", async (path) => {
    const m = await model();
    const job = `pp-job-${++n}`;
    await insertRow("print_jobs", { id: job, user_id: me, model_id: m, quantity: 18, unit_cost: 46.22, total_cost: 832, status: "finished" });
    if (path === "quality check") {
      await recordQualityCheck(me, job, { visual: "pass", dimensional: "pass", surface: 4, defects: "", notes: "" }, true, "Ala");
    } else {
      const batch = await saveBatch(me, null, { ...emptyPostprodForm(), model_id: m, print_job_id: job, quantity: 18, steps: done(6) });
      expect(await batchToWarehouse(me, batch)).toBe(18);
    }
    const rows = await query<{ total_net: number; total_gross: number; net_amount: number; quantity: number }>(
      `SELECT d.total_net, d.total_gross, i.net_amount, i.quantity FROM documents d JOIN document_items i ON i.document_id = d.id
        WHERE d.user_id = ? AND d.doc_type = 'PW' AND i.model_id = ?`, [me, m]);
    expect(rows).toEqual([{ total_net: 832, total_gross: 832, net_amount: 832, quantity: 18 }]);
  });

  it("pieces a job already received into stock are not received again through its batch", async () => {
    const m = await model();
    const job = `pp-job-${++n}`;
    await insertRow("print_jobs", { id: job, user_id: me, model_id: m, quantity: 5, unit_cost: 2, status: "archived" });
    await insertRow("movement_ledger", { id: `mv-${n}`, user_id: me, movement_type: "production_output", item_id: m, quantity: 5, unit_cost: 2, print_job_ref: job });
    const batch = await saveBatch(me, null, { ...emptyPostprodForm(), model_id: m, print_job_id: job, quantity: 5, steps: done(6) });
    expect(await batchToWarehouse(me, batch)).toBe(0);
    expect(await query("SELECT quantity FROM stock WHERE model_id = ?", [m])).toEqual([]);
    expect((await loadBatches(me)).find((b) => b.id === batch)?.status).toBe("archived");
  });
});
