// Telemetry in a real database: the 30-day pruning in batches, the
// temperature history window and the job history with its file names.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, getDb, query, type SqlValue } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { countRows, insertUser } from "../../shell/testing/testDb";
import { insertPrinter } from "../testing/fleetFixture";
import { getPrinterJobHistory, getTemperatureHistory, pruneTelemetry } from "./telemetry";

async function sample(printerId: string, age: string, hotend: number | null, bed: number | null = 60): Promise<void> {
  await execute(
    "INSERT INTO printer_telemetry (id, printer_id, state, hotend_temp, bed_temp, polled_at) VALUES (?, ?, 'idle', ?, ?, datetime('now', ?))",
    [uuidv4(), printerId, hotend, bed, age],
  );
}

async function job(userId: string, printerId: string, fields: Record<string, string | number | null>): Promise<string> {
  const id = uuidv4();
  const row = { id, user_id: userId, printer_id: printerId, ...fields };
  const keys = Object.keys(row);
  await execute(`INSERT INTO print_jobs (${keys.join(", ")}) VALUES (${keys.map(() => "?").join(", ")})`, Object.values(row));
  return id;
}

describe.skipIf(!hostAvailable())(`printer telemetry (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let user: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
  });
  afterAll(async () => host?.stop());
  beforeEach(async () => {
    user = await insertUser(`u${Math.random().toString(36).slice(2, 10)}`);
  });

  it("prunes samples older than 30 days, in batches, for every printer, and keeps the rest", async () => {
    const a = await insertPrinter(user);
    const b = await insertPrinter(user);
    for (let i = 0; i < 7; i += 1) await sample(a, `-${31 + i} days`, 200);
    // A minute on either side of the 30 days.
    await sample(b, "-43201 minutes", 200);
    await sample(b, "-43199 minutes", 200);
    await sample(a, "-29 days", 200);
    await sample(b, "-1 hours", 200);
    expect(await pruneTelemetry(30, 3)).toBe(8);
    expect(await countRows("printer_telemetry", "printer_id = ?", [a])).toBe(1);
    expect(await countRows("printer_telemetry", "printer_id = ?", [b])).toBe(2);
    expect(await pruneTelemetry(30, 3)).toBe(0);
  });

  it("prunes with one statement a batch, each printer's old samples read on its own index, never every sample", async () => {
    const printers = [await insertPrinter(user), await insertPrinter(user), await insertPrinter(user)];
    for (const [i, printer] of printers.entries()) {
      for (let k = 0; k < 2 + i; k += 1) await sample(printer, `-${40 + k} days`, 200);
      await sample(printer, "-1 hours", 200);
    }
    const handle = await getDb();
    const sent: [string, SqlValue[]][] = [];
    const { execute: run, select } = handle;
    handle.execute = (sql, params) => (sent.push([sql, params]), run(sql, params));
    handle.select = (sql, params) => (sent.push([sql, params]), select(sql, params));
    let deleted: number;
    try {
      // 9 old samples in batches of 4: 4, 4, 1
      deleted = await pruneTelemetry(30, 4);
    } finally {
      Object.assign(handle, { execute: run, select });
    }
    expect(deleted).toBe(9);
    expect(sent).toHaveLength(3);
    for (const printer of printers) expect(await countRows("printer_telemetry", "printer_id = ?", [printer])).toBe(1);
    const plan = (await query<{ detail: string }>(`EXPLAIN QUERY PLAN ${sent[0][0]}`, sent[0][1])).map((r) => r.detail);
    expect(plan.filter((d) => /^SCAN (t|printer_telemetry)\b/.test(d)), plan.join("\n")).toEqual([]);
    expect(plan.filter((d) => /^SEARCH t USING (COVERING )?INDEX idx_printer_telemetry_time \(printer_id=\? AND polled_at<\?\)/.test(d)), plan.join("\n")).toHaveLength(1);
  });

  it("gives the window's temperatures oldest first, with 0 for a missing value, for the account's printer only", async () => {
    const printer = await insertPrinter(user);
    await sample(printer, "-25 hours", 100);
    await sample(printer, "-2 hours", 210, null);
    await sample(printer, "-23 hours", null, 55);
    const history = await getTemperatureHistory(printer, 24, user);
    expect(history.map(({ hotendTemp, bedTemp }) => [hotendTemp, bedTemp])).toEqual([[0, 55], [210, 0]]);
    expect(history[0].timestamp).toMatch(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
    expect((await getTemperatureHistory(printer, 26)).length).toBe(3);
    const other = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    expect(await getTemperatureHistory(printer, 24, other)).toEqual([]);
  });

  it("lists finished and archived jobs newest first with their file names, scoped and limited", async () => {
    const printer = await insertPrinter(user);
    const old = await job(user, printer, { status: "finished", finished_at: "2026-03-01T10:00:00Z", duration_minutes: 90, file_name: "a.gcode" });
    const newer = await job(user, printer, { status: "archived", finished_at: "2026-03-02 09:00:00", duration_minutes: 30 });
    await job(user, printer, { status: "printing", finished_at: null });
    await job(user, printer, { status: "queued", file_name: "q.gcode" });
    const history = await getPrinterJobHistory(printer, 50, user);
    expect(history).toEqual([
      { id: newer, printerId: printer, fileName: "", completedAt: "2026-03-02 09:00:00", duration: 30, matched: false },
      { id: old, printerId: printer, fileName: "a.gcode", completedAt: "2026-03-01T10:00:00Z", duration: 90, matched: true },
    ]);
    expect((await getPrinterJobHistory(printer, 1, user)).map((h) => h.id)).toEqual([newer]);
    const other = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    expect(await getPrinterJobHistory(printer, 50, other)).toEqual([]);
    expect(await query("SELECT 1 FROM print_jobs WHERE id = ?", [old])).toHaveLength(1);
  });
});
