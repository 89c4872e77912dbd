import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertRow, insertUser } from "../../shell/testing/testDb";
import { cycleFigures, listAutoPrintCycles } from "./cycleLog";

const zone = process.env.TZ;
process.env.TZ = "America/Los_Angeles"; // UTC-8 in February

describe.skipIf(!hostAvailable())(`the cycle history over a real database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let u: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    u = await insertUser("cycles-a");
    const other = await insertUser("cycles-b");
    await insertRow("printers", { id: "cy-alpha", user_id: u, name: "Alpha" });
    await insertRow("printers", { id: "cy-nameless-printer", user_id: u, name: "" });
    await insertRow("printers", { id: "cy-foreign", user_id: other, name: "Foreign" });
    const rows = [
      // local 10 Feb 23:30 is 11 Feb 07:30 UTC
      ["c1", "cy-alpha", 1, "2026-02-11T07:30:00.000Z", "2026-02-11T08:15:20.000Z", "completed"],
      ["c2", "cy-alpha", 2, "2026-02-11 09:00:00", "2026-02-11 09:31:00", "failed"],
      ["c3", "cy-nameless-printer", 1, "2026-02-11T20:00:00.000Z", null, "running"],
      ["c4", "cy-foreign", 1, "2026-02-11T09:00:00.000Z", "2026-02-11T10:00:00.000Z", "completed"],
    ] as const;
    for (const [id, printer, n, start, end, status] of rows) {
      await insertRow("autoprint_log", { id, printer_id: printer, cycle_number: n, started_at: start, finished_at: end, status });
    }
  }, 60_000);
  afterAll(async () => {
    await host?.stop();
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it.each<[string, Parameters<typeof listAutoPrintCycles>[1], string[]]>([
    ["no filter: the account's rows, newest first", {}, ["c3", "c2", "c1"]],
    ["one printer", { printerId: "cy-alpha" }, ["c2", "c1"]],
    ["one status", { status: "failed" }, ["c2"]],
    // 10 Feb local covers 08:00 UTC on the 10th to 08:00 UTC on the 11th
    ["a local day", { from: "2026-02-10", to: "2026-02-10" }, ["c1"]],
    ["from the 11th", { from: "2026-02-11" }, ["c3", "c2"]],
    ["another account's printer", { printerId: "cy-foreign" }, []],
  ])("%s", async (_label, filters, ids) => {
    expect((await listAutoPrintCycles(u, filters)).map((r) => r.id)).toEqual(ids);
  });

  it("names printers (the id's start when nameless), times cycles and sums up the local day", async () => {
    const rows = await listAutoPrintCycles(u);
    // 45 min 20 s rounds to 45; 31 min; no finish: 0
    expect(rows.map((r) => [r.id, r.printer_name, r.cycle_minutes])).toEqual([["c3", "cy-namel", 0], ["c2", "Alpha", 31], ["c1", "Alpha", 45]]);
    // the 11th in Los Angeles holds c2 (01:00, failed) and c3 (12:00, running): none completed, (31 + 0) / 2 rounds to 16
    expect(cycleFigures(rows, new Date("2026-02-11T21:00:00.000Z"))).toEqual({ totalCycles: 2, successRate: 0, avgCycleTime: 16 });
    expect(cycleFigures(rows, new Date("2026-02-11T07:00:00.000Z"))).toEqual({ totalCycles: 1, successRate: 100, avgCycleTime: 45 });
    expect(cycleFigures([], new Date())).toEqual({ totalCycles: 0, successRate: 0, avgCycleTime: 0 });
  });

  it.each<[Parameters<typeof listAutoPrintCycles>[1], string]>([
    [{ status: "exploded" }, "Unknown cycle status"],
    [{ from: "11.02.2026" }, "Not a calendar date"],
    [{ to: "2026-02-30" }, "Not a calendar date"],
  ])("refuses the filter %j", async (filters, message) => {
    await expect(listAutoPrintCycles(u, filters)).rejects.toThrow(message);
  });
});
