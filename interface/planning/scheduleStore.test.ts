import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { applyAssignments, scheduleAccountJobs } from "./scheduleStore";

const now = new Date("2026-03-02T08:00:00.000Z");

async function insert(table: string, row: Record<string, string | number | null>): Promise<void> {
  const keys = Object.keys(row);
  await execute(`INSERT INTO ${table} (${keys.join(", ")}) VALUES (${keys.map(() => "?").join(", ")})`, Object.values(row));
}

/**
 * An account with a PLA printer and a PETG printer (known from their finished jobs) and open
 * orders: 3 vases (60 min a piece), 1 urgent vase, 2 hooks (45 min), 1 ASA clip nobody prints,
 * and one completed order the planner must leave alone.
 */
async function seedAccount(p: string): Promise<string> {
  const u = await insertUser(`planner-${p}`);
  for (const [id, name] of [["pr1", "Alpha"], ["pr2", "Beta"]]) await insert("printers", { id: `${p}-${id}`, user_id: u, name });
  for (const [id, material, color] of [["pla", "PLA", "Black"], ["petg", "PETG", "White"], ["asa", "ASA", null]]) {
    await insert("filaments", { id: `${p}-${id}`, user_id: u, name: `${material}`, material, color });
  }
  for (const [id, name] of [["vase", "Vase"], ["hook", "Hook"], ["clip", "Clip"]]) await insert("models", { id: `${p}-${id}`, user_id: u, name });
  await insert("orders", { id: `${p}-ord`, user_id: u, customer_name: "Anna", due_date: "2026-03-03" });
  const history = [
    // 2 vases in 120 min on Alpha with PLA: 60 a piece
    ["h1", "vase", "pr1", "pla", "finished", 2, 120, "2026-03-01 10:00:00"],
    ["h2", "hook", "pr2", "petg", "finished", 1, 45, "2026-03-01T12:00:00.000Z"],
    ["h3", "clip", null, "asa", "queued", 1, 0, null],
  ] as const;
  for (const [id, model, printer, filament, status, quantity, minutes, started] of history) {
    await insert("print_jobs", {
      id: `${p}-${id}`, user_id: u, model_id: `${p}-${model}`, printer_id: printer && `${p}-${printer}`, filament_id: `${p}-${filament}`,
      status, quantity, duration_minutes: minutes, started_at: started,
    });
  }
  const orders = [
    ["po1", "vase", 3, "normal", "planned", null],
    ["po2", "vase", 1, "urgent", "planned", `${p}-ord`],
    ["po3", "hook", 2, "normal", "in_progress", null],
    ["po4", "vase", 1, "normal", "completed", null],
    ["po5", "clip", 1, "normal", "pending", null],
  ] as const;
  for (const [id, model, quantity, priority, status, order] of orders) {
    await insert("production_orders", { id: `${p}-${id}`, user_id: u, model_id: `${p}-${model}`, quantity, priority, status, order_id: order });
  }
  return u;
}

type Stored = { id: string; printer_id: string | null; scheduled_start: string | null; scheduled_end: string | null };
const stored = (p: string) =>
  query<Stored>("SELECT id, printer_id, scheduled_start, scheduled_end FROM production_orders WHERE id LIKE ? ORDER BY id", [`${p}-%`]);
const unplanned = (p: string, ids: string[]) => ids.map((id) => ({ id: `${p}-${id}`, printer_id: null, scheduled_start: null, scheduled_end: null }));

describe.skipIf(!hostAvailable())(`scheduling the account's orders in the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  }, 60_000);
  afterAll(async () => host?.stop());

  it("writes the plan into the account's open orders only", async () => {
    const a = await seedAccount("A");
    const b = await insertUser("planner-B");
    await insert("printers", { id: "B-pr1", user_id: b, name: "Gamma" });
    await insert("production_orders", { id: "B-po1", user_id: b, quantity: 1, status: "planned" });

    const r = await scheduleAccountJobs(a, { now, rates: {} });
    // urgent vase batch first: Alpha 08:00-09:00; then 3 vases (180) 09:00-12:00 on Alpha (same PLA, no change);
    // 2 hooks (2 x 45 = 90) on Beta, the only PETG printer, 08:00-09:30; the ASA clip has no printer.
    expect(r.written).toBe(3);
    expect(r.unassignedJobIds).toEqual(["A-po5"]);
    expect(r.plan.makespan).toBe(240); // 08:00 .. 12:00
    const t = (hhmm: string) => `2026-03-02T${hhmm}:00.000Z`;
    expect(await stored("A")).toEqual([
      { id: "A-po1", printer_id: "A-pr1", scheduled_start: t("09:00"), scheduled_end: t("12:00") },
      { id: "A-po2", printer_id: "A-pr1", scheduled_start: t("08:00"), scheduled_end: t("09:00") },
      { id: "A-po3", printer_id: "A-pr2", scheduled_start: t("08:00"), scheduled_end: t("09:30") },
      ...unplanned("A", ["po4", "po5"]),
    ]);
    expect(r.jobs.find((j) => j.id === "A-po2")).toMatchObject({ deadline: "2026-03-03", priority: "urgent" });
    expect(await stored("B")).toEqual(unplanned("B", ["po1"]));
  });

  it("writes nothing when one row fails, even across statements", async () => {
    const c = await seedAccount("C");
    await execute(`CREATE TRIGGER t_block_c_po3 BEFORE UPDATE OF printer_id ON production_orders
                   WHEN NEW.id = 'C-po3' BEGIN SELECT RAISE(ABORT, 'blocked for the test'); END`);
    try {
      // one row a statement: C-po2 and C-po1 are written by earlier statements before C-po3 fails
      await expect(scheduleAccountJobs(c, { now, rates: {}, rowsPerStatement: 1 })).rejects.toThrow(/blocked for the test/);
    } finally {
      await execute("DROP TRIGGER t_block_c_po3");
    }
    expect(await stored("C")).toEqual(unplanned("C", ["po1", "po2", "po3", "po4", "po5"]));
  });

  it("refuses orders and printers of another account, and ids that are not open orders", async () => {
    const d = await seedAccount("D");
    const e = await insertUser("planner-E");
    await insert("printers", { id: "E-pr1", user_id: e, name: "Theirs" });
    await insert("production_orders", { id: "E-po1", user_id: e, quantity: 1, status: "planned" });
    const assignment = {
      jobId: "D-po1", printerId: "D-pr1", batchId: "x", scheduledStart: now.toISOString(), scheduledEnd: now.toISOString(),
      estimatedCost: 0, changeover: { needed: false, type: "none" as const, durationMinutes: 0 },
    };
    await expect(applyAssignments(d, [{ ...assignment, jobId: "E-po1" }], now)).rejects.toThrow("Production order not found: E-po1");
    await expect(applyAssignments(d, [{ ...assignment, printerId: "E-pr1" }], now)).rejects.toThrow("Printer not found: E-pr1");
    await expect(scheduleAccountJobs(d, { now, orderIds: ["E-po1"] })).rejects.toThrow("Production order not found or not open: E-po1");
    await expect(scheduleAccountJobs(d, { now, orderIds: ["D-po4"] })).rejects.toThrow("Production order not found or not open: D-po4");
    expect(await stored("E")).toEqual(unplanned("E", ["po1"]));
    // only the chosen order: the 3 vases, 08:00-11:00 on Alpha
    const r = await scheduleAccountJobs(d, { now, orderIds: ["D-po1"] });
    expect(r.written).toBe(1);
    expect((await stored("D"))[0]).toEqual({ id: "D-po1", printer_id: "D-pr1", scheduled_start: "2026-03-02T08:00:00.000Z", scheduled_end: "2026-03-02T11:00:00.000Z" });
  });

  it("does nothing for an empty queue", async () => {
    const f = await insertUser("planner-F");
    await insert("printers", { id: "F-pr1", user_id: f, name: "Idle" });
    const r = await scheduleAccountJobs(f, { now });
    expect(r).toMatchObject({ written: 0, jobs: [], batches: [], unassignedJobIds: [] });
    expect(r.plan).toEqual({ assignments: [], makespan: 0, printerUtilization: {}, idleGaps: [], changeovers: [] });
    expect(await applyAssignments(f, [], now)).toBe(0);
  });
});
