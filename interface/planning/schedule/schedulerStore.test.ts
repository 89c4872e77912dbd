import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { auditSettled } from "../../shell/audit";
import { query } from "../../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { countRows, insertRow, insertUser } from "../../shell/testing/testDb";
import { assignJobToSlot, createMaintenanceBlock, loadMaintenanceBlocks, loadScheduledJobs, loadUnassignedJobs } from "./schedulerStore";

const at = (h: number, m = 0) => new Date(Date.UTC(2026, 2, 4, h, m));

describe.skipIf(!hostAvailable())(`the Gantt scheduler over a real database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let u: string;
  let other: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    u = await insertUser("gantt-a");
    other = await insertUser("gantt-b");
    for (const p of ["g-p1", "g-p2"]) await insertRow("printers", { id: p, user_id: u, name: p });
    await insertRow("printers", { id: "g-foreign", user_id: other, name: "foreign" });
    await insertRow("models", { id: "g-m", user_id: u, name: "Vase" });
    await insertRow("orders", { id: "g-o", user_id: u, customer_name: "A", due_date: "2026-03-06" });
    for (const [id, minutes, extra] of [
      ["g-j90", 90, { model_id: "g-m", order_id: "g-o" }],
      ["g-j60", 60, { deadline: "2026-03-05T12:00:00.000Z" }],
      ["g-j30", 30, {}],
    ] as const) await insertRow("print_jobs", { id, user_id: u, status: "queued", duration_minutes: minutes, ...extra });
    await insertRow("print_jobs", { id: "g-foreign-job", user_id: other, status: "queued", duration_minutes: 10 });
  }, 60_000);
  afterAll(async () => host?.stop());

  it("places jobs, refuses a one-minute overlap, accepts touching, and moves a placed job with one row", async () => {
    expect((await loadUnassignedJobs(u)).map((j) => [j.id, j.model_name, j.deadline])).toEqual([
      ["g-j60", "g-j60", "2026-03-05T12:00:00.000Z"], ["g-j90", "Vase", "2026-03-06"], ["g-j30", "g-j30", null],
    ]);
    expect(await assignJobToSlot(u, "g-j90", "g-p1", at(10))).toEqual({ success: true }); // 10:00-11:30
    const refused = await assignJobToSlot(u, "g-j60", "g-p1", at(11, 29)); // one minute into it
    expect(refused).toMatchObject({ success: false, conflict: { print_job_id: "g-j90" } });
    expect(await assignJobToSlot(u, "g-j60", "g-p1", at(11, 30))).toEqual({ success: true }); // touching
    expect(await assignJobToSlot(u, "g-j30", "g-p1", at(9, 30))).toEqual({ success: true }); // ends where j90 starts
    // moving j90 to the other printer leaves one row for it, on p2
    expect(await assignJobToSlot(u, "g-j90", "g-p2", at(11, 0))).toEqual({ success: true });
    expect(await query("SELECT printer_id, start_time, end_time FROM scheduled_jobs WHERE print_job_id = 'g-j90'")).toEqual([
      { printer_id: "g-p2", start_time: at(11).toISOString(), end_time: at(12, 30).toISOString() },
    ]);
    expect(await loadUnassignedJobs(u)).toEqual([]);
    const inRange = await loadScheduledJobs(u, at(9, 45), at(11, 15));
    expect(inRange.map((j) => [j.print_job_id, j.model_name, j.deadline])).toEqual([
      ["g-j30", "", null], // 09:30-10:00 ends after 09:45; no model: no name
      ["g-j90", "Vase", "2026-03-06"], // 11:00-12:30 starts before 11:15; g-j60 (11:30) does not
    ]);
    expect((await loadScheduledJobs(u, at(0), at(23))).map((j) => j.print_job_id)).toEqual(["g-j30", "g-j90", "g-j60"]);
    expect(await loadScheduledJobs(other, at(0), at(23))).toEqual([]);
    await auditSettled();
    expect(await query("SELECT operation FROM audit_log WHERE module = 'scheduler' AND user_id = ? ORDER BY rowid", [u])).toEqual([
      { operation: "create" }, { operation: "create" }, { operation: "create" }, { operation: "update" },
    ]);
  });

  it.each<[string, () => Promise<unknown>]>([
    ["another account's job", () => assignJobToSlot(u, "g-foreign-job", "g-p2", at(15))],
    ["another account's printer", () => assignJobToSlot(u, "g-j30", "g-foreign", at(15))],
    ["a job that does not exist", () => assignJobToSlot(u, "nope", "g-p2", at(15))],
  ])("refuses %s and writes nothing", async (_label, run) => {
    const before = await countRows("scheduled_jobs");
    expect(await run()).toMatchObject({ success: false });
    expect(await countRows("scheduled_jobs")).toBe(before);
  });

  it("refuses placing and blocks to an account with only the view level on the schedule", async () => {
    const viewer = await insertUser("gantt-viewer", "viewer");
    await insertRow("printers", { id: "g-vp", user_id: viewer, name: "V" });
    await insertRow("print_jobs", { id: "g-vj", user_id: viewer, status: "queued", duration_minutes: 10 });
    expect(await assignJobToSlot(viewer, "g-vj", "g-vp", at(15))).toEqual({ success: false, error: "common.notAllowed" });
    await expect(createMaintenanceBlock(viewer, "g-vp", at(14), at(15))).rejects.toThrow("common.notAllowed");
    expect(await countRows("scheduled_jobs", "user_id = ?", [viewer]) + (await countRows("maintenance_blocks", "user_id = ?", [viewer]))).toBe(0);
  });

  it("stores maintenance blocks of the account's printers only, and only with a start before the end", async () => {
    const id = await createMaintenanceBlock(u, "g-p1", at(14), at(15));
    expect(await loadMaintenanceBlocks(u, at(14, 30), at(16))).toEqual([
      { id, printer_id: "g-p1", start_time: at(14).toISOString(), end_time: at(15).toISOString(), reason: null },
    ]);
    expect(await loadMaintenanceBlocks(u, at(15), at(16))).toEqual([]);
    for (const [printer, from, to, message] of [
      ["g-foreign", at(14), at(15), "Printer not found"],
      ["g-p1", at(15), at(14), "must end after it starts"],
      ["g-p1", "", at(14), "needs a start and an end"],
      ["", at(14), at(15), "A printer is needed"],
    ] as const) {
      await expect(createMaintenanceBlock(u, printer, from, to)).rejects.toThrow(message);
    }
    expect(await countRows("maintenance_blocks")).toBe(1);
    // blocks are no conflict for jobs
    expect(await assignJobToSlot(u, "g-j30", "g-p1", at(14))).toEqual({ success: true });
  });
});
