import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { query } from "../../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertRow, insertUser } from "../../shell/testing/testDb";
import { autoScheduleNewOrder } from "./autoSchedule";
import { storeAutoSchedule } from "../../production/autoScheduledOrder";

const now = new Date("2026-04-01T08:00:00.000Z");

type Seed = {
  printers: [name: string, status: string][];
  orders: [id: string, status: string, printer: string | null][];
  /** A finished PETG job on the first printer makes PETG its only material. */
  petgOnly?: boolean;
};

async function seed(p: string, s: Seed): Promise<string> {
  const u = await insertUser(`auto-${p}`);
  for (const [name, status] of s.printers) await insertRow("printers", { id: `${p}-${name}`, user_id: u, name, status });
  await insertRow("models", { id: `${p}-m`, user_id: u, name: "Hook" });
  if (s.petgOnly) {
    await insertRow("models", { id: `${p}-other`, user_id: u, name: "Other" });
    await insertRow("filaments", { id: `${p}-petg`, user_id: u, name: "PETG", material: "PETG" });
    await insertRow("print_jobs", {
      id: `${p}-h`, user_id: u, model_id: `${p}-other`, printer_id: `${p}-${s.printers[0][0]}`, filament_id: `${p}-petg`,
      status: "finished", duration_minutes: 30, started_at: "2026-03-30 10:00:00",
    });
  }
  for (const [id, status, printer] of s.orders) {
    await insertRow("production_orders", { id: `${p}-${id}`, user_id: u, model_id: `${p}-m`, quantity: 2, status, printer_id: printer && `${p}-${printer}` });
  }
  return u;
}

describe.skipIf(!hostAvailable())(`auto-scheduling a new production order (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  }, 60_000);
  afterAll(async () => host?.stop());

  it.each<[string, Seed, string | null, string, string | null]>([
    ["every printer offline or in maintenance", { printers: [["A", "offline"], ["B", "Maintenance"]], orders: [["o1", "planned", null]] },
      "o1", "No printers available", null],
    ["orders that have a printer or are not planned", { printers: [["A", "idle"]], orders: [["o1", "planned", "A"], ["o2", "in_progress", null]] },
      "o2", "No unscheduled jobs found", null],
    // the new one is picked before the older; the offline printer is passed over
    ["the new order among others", { printers: [["A", "offline"], ["B", "idle"]], orders: [["o1", "planned", null], ["o2", "planned", null]] },
      "o2", "Assigned to B", "o2"],
    ["an id that is no candidate: the first candidate", { printers: [["A", "idle"]], orders: [["o1", "planned", null]] },
      "missing", "Assigned to A", "o1"],
    // the job needs PLA (no filament known); the one printer has printed only PETG
    ["no printer for the material", { printers: [["A", "idle"]], orders: [["o1", "planned", null]], petgOnly: true },
      "o1", "No compatible printer available", null],
  ])("%s", async (_label, s, orderId, message, assignedOrder) => {
    const p = `c${Math.random().toString(36).slice(2, 8)}`;
    const user = await seed(p, s);
    const result = await autoScheduleNewOrder({ type: "new_order", orderId: orderId && `${p}-${orderId}` }, user, now);
    expect(result.message).toBe(message);
    expect(result.assignments.map((a) => a.jobId)).toEqual(assignedOrder ? [`${p}-${assignedOrder}`] : []);
    if (assignedOrder) {
      // 2 pieces at the default 60 min a piece, from now on the free printer
      expect(result.assignments[0]).toMatchObject({ scheduledStart: "2026-04-01T08:00:00.000Z", scheduledEnd: "2026-04-01T10:00:00.000Z" });
    }
    // nothing is stored
    const stored = await query<{ printer_id: string | null }>("SELECT printer_id FROM production_orders WHERE user_id = ? AND status = 'planned' AND printer_id IS NULL", [user]);
    expect(stored.length).toBe(s.orders.filter(([, st, pr]) => st === "planned" && pr === null).length);
  });

  // A printing job whose time ran out at 04:00 (started 01:00 for 180 min), one that runs until 09:00.
  const ranOut = { started_at: "2026-04-01T01:00:00.000Z", duration_minutes: 180 };
  const runsOn = { started_at: "2026-04-01T07:00:00.000Z", duration_minutes: 120 };
  it.each<[string, [name: string, record: Record<string, string | number>, job: typeof ranOut | null][], string, string]>([
    ["a running job that should have ended: the order starts now, not at that end",
      [["MK4", {}, ranOut]], "MK4", "2026-04-01T08:00:00.000Z"],
    ["a resin printer (its vat for a nozzle) is passed over for a filament order, even when free first",
      [["Saturn", { nozzle_material: "resin vat" }, ranOut], ["MK4", {}, runsOn]], "MK4", "2026-04-01T09:00:00.000Z"],
    ["a printer that keeps a layer exposure prints resin",
      [["Photon", { default_exposure_s: 2.5 }, null], ["P1S", {}, runsOn]], "P1S", "2026-04-01T09:00:00.000Z"],
  ])("%s", async (_label, printers, printer, start) => {
    const p = `r${Math.random().toString(36).slice(2, 8)}`;
    const user = await seed(p, { printers: [], orders: [["o1", "planned", null]] });
    for (const [name, record, job] of printers) {
      await insertRow("printers", { id: `${p}-${name}`, user_id: user, name, status: job ? "busy" : "free", ...record });
      if (job) await insertRow("print_jobs", { id: `${p}-${name}-job`, user_id: user, printer_id: `${p}-${name}`, status: "printing", ...job });
    }
    const result = await autoScheduleNewOrder({ type: "new_order", orderId: `${p}-o1` }, user, now);
    expect(result.assignments.map((a) => [a.printerId, a.scheduledStart])).toEqual([[`${p}-${printer}`, start]]);
  });

  // Each order: 2 pieces at the default 60 min; the first is planned and stored before the second comes.
  it.each<[string, [name: string, status: string][], [printer: string, start: string, end: string]]>([
    ["one printer: the second order starts where the first ends", [["A", "idle"]], ["A", "2026-04-01T10:00:00.000Z", "2026-04-01T12:00:00.000Z"]],
    ["an idle second printer takes the second order now", [["A", "idle"], ["B", "idle"]], ["B", "2026-04-01T08:02:00.000Z", "2026-04-01T10:02:00.000Z"]],
  ])("work planned a moment before counts as busy: %s", async (_label, printers, [printer, start, end]) => {
    const p = `w${Math.random().toString(36).slice(2, 8)}`;
    const user = await seed(p, { printers, orders: [["o1", "planned", null]] });
    const first = await autoScheduleNewOrder({ type: "new_order", orderId: `${p}-o1` }, user, now);
    expect(await storeAutoSchedule(user, `${p}-o1`, first, now)).toBe(`${p}-A`);
    await insertRow("production_orders", { id: `${p}-o2`, user_id: user, model_id: `${p}-m`, quantity: 2, status: "planned", printer_id: null });
    const second = await autoScheduleNewOrder({ type: "new_order", orderId: `${p}-o2` }, user, new Date(now.getTime() + 2 * 60_000));
    expect(second.assignments.map((a) => [a.printerId, a.scheduledStart, a.scheduledEnd])).toEqual([[`${p}-${printer}`, start, end]]);
  });

  it("never plans another account's orders on its printers, and fails plainly without an account", async () => {
    const a = await seed("x1", { printers: [["A", "idle"]], orders: [["o1", "planned", null]] });
    const b = await seed("x2", { printers: [], orders: [["o1", "planned", null]] });
    expect((await autoScheduleNewOrder({ type: "new_order", orderId: "x2-o1" }, a, now)).assignments.map((x) => x.jobId)).toEqual(["x1-o1"]);
    expect(await autoScheduleNewOrder({ type: "new_order", orderId: "x1-o1" }, b, now)).toEqual({ assignments: [], message: "No printers available" });
    expect(await autoScheduleNewOrder({ type: "new_order", orderId: "x1-o1" }, "", now)).toEqual({
      assignments: [], message: "Auto-schedule failed: An account is needed to schedule jobs",
    });
  });
});
