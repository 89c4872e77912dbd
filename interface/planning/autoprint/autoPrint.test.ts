import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { countRows, insertRow, insertUser } from "../../shell/testing/testDb";
import {
  checkAutoPrintEligibility,
  endAutoPrintSession,
  getActiveAutoPrintSession,
  getAutoPrintConfig,
  getAutoPrintViews,
  getPrinterAutoPrintSettings,
  logAutoPrintEvent,
  pauseAutoPrintSession,
  resumeAutoPrintSession,
  saveAutoPrintConfig,
  sendPrinterGcode,
  setPrinterAutoPrintEnabled,
  startAutoPrintSession,
  type AutoPrintConfig,
} from "../autoPrint";

// Local days matter here: a zone east of UTC puts local midnight on the previous UTC day.
const zone = process.env.TZ;
process.env.TZ = "Europe/Warsaw";

/** A local instant on 2 March 2026 (Warsaw, UTC+1). */
const local = (h: number, m: number, s = 0) => new Date(2026, 2, 2, h, m, s);

const baseConfig = (printerId: string): AutoPrintConfig => ({
  printer_id: printerId, enabled: true, max_consecutive_prints: 5, cooldown_minutes: 0, require_bed_check: false,
  clear_bed_gcode: "G28", power_schedule_enabled: false, power_on_time: null, power_off_time: null, safety_max_hours_per_day: 8,
});

async function printerOf(userId: string, name = "P"): Promise<string> {
  const id = uuidv4();
  await insertRow("printers", { id, user_id: userId, name });
  return id;
}

type Job = { status: string; started_at: string | null; finished_at?: string | null };
async function job(userId: string, printerId: string, j: Job, extra: Record<string, string | number | null> = {}): Promise<string> {
  const id = uuidv4();
  await insertRow("print_jobs", { id, user_id: userId, printer_id: printerId, status: j.status, started_at: j.started_at, finished_at: j.finished_at ?? null, ...extra });
  return id;
}

describe.skipIf(!hostAvailable())(`continuous printing over a real database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let user: string;
  let other: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    user = await insertUser("autoprint-a");
    other = await insertUser("autoprint-b");
    expect(local(0, 30).toISOString()).toBe("2026-03-01T23:30:00.000Z");
  }, 60_000);
  afterAll(async () => {
    await host?.stop();
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  describe("eligibility: the first rule that applies answers", () => {
    type Case = {
      label: string;
      config?: Partial<AutoPrintConfig> | null;
      jobs?: Job[];
      sessionPrints?: number;
      now: Date;
      reason?: string;
    };
    const iso = (d: Date) => d.toISOString();
    const cases: Case[] = [
      { label: "no configuration", config: null, now: local(12, 0), reason: "no_config" },
      { label: "switched off", config: { enabled: false }, now: local(12, 0), reason: "autoprint_disabled" },
      // a paused session counts as open: 5 of 5 prints done
      { label: "consecutive limit reached", sessionPrints: 5, now: local(12, 0), reason: "max_consecutive_reached" },
      { label: "consecutive limit not reached", sessionPrints: 4, now: local(12, 0) },
      // 00:30 to 08:30 local = 8 h, the limit; the job of 23:00 the day before does not count
      {
        label: "8 hours printed today at a limit of 8",
        jobs: [{ status: "finished", started_at: iso(local(0, 30)), finished_at: iso(local(8, 30)) }],
        now: local(12, 0), reason: "safety_max_hours_exceeded",
      },
      // yesterday 23:00 (local) to 08:00 today: started before midnight, so 0 h today
      {
        label: "a job started before local midnight",
        jobs: [{ status: "finished", started_at: iso(new Date(2026, 2, 1, 23, 0)), finished_at: iso(local(8, 0)) }],
        now: local(12, 0),
      },
      // printing since 04:00 (database time form, UTC 03:00): 8 h by 12:00
      { label: "a running job counted to now", jobs: [{ status: "printing", started_at: "2026-03-02 03:00:00" }], now: local(12, 0), reason: "safety_max_hours_exceeded" },
      // finished 2 min 10 s ago with a 3-minute cooldown: 50 s left, rounded up to 1
      {
        label: "cooldown 3 min, 2:10 ago", config: { cooldown_minutes: 3 },
        jobs: [{ status: "finished", started_at: iso(local(11, 0)), finished_at: iso(local(11, 57, 50)) }],
        now: local(12, 0), reason: "cooldown_active (1 min remaining)",
      },
      {
        label: "cooldown 5 min, 2:10 ago", config: { cooldown_minutes: 5 },
        jobs: [{ status: "archived", started_at: iso(local(11, 0)), finished_at: iso(local(11, 57, 50)) }],
        now: local(12, 0), reason: "cooldown_active (3 min remaining)",
      },
      {
        label: "cooldown 3 min, exactly 3 ago", config: { cooldown_minutes: 3 },
        jobs: [{ status: "finished", started_at: iso(local(11, 0)), finished_at: iso(local(11, 57)) }],
        now: local(12, 0),
      },
      ...([[23, 30, true], [5, 59, true], [6, 0, false], [12, 0, false]] as const).map(([h, m, inside]): Case => ({
        label: `power window 22:00-06:00 at ${h}:${String(m).padStart(2, "0")}`,
        config: { power_schedule_enabled: true, power_on_time: "22:00", power_off_time: "06:00" },
        now: local(h, m), reason: inside ? undefined : "outside_power_schedule",
      })),
      { label: "power window with one time unset", config: { power_schedule_enabled: true, power_on_time: "22:00" }, now: local(12, 0) },
      { label: "bed check required", config: { require_bed_check: true }, now: local(12, 0), reason: "bed_check_required" },
      { label: "everything in order", now: local(12, 0) },
    ];
    it.each(cases)("$label", async ({ config, jobs, sessionPrints, now, reason }) => {
      const printer = await printerOf(user);
      if (config !== null) await saveAutoPrintConfig(user, { ...baseConfig(printer), ...config });
      for (const j of jobs ?? []) await job(user, printer, j);
      if (sessionPrints !== undefined) {
        await insertRow("autoprint_sessions", {
          id: uuidv4(), printer_id: printer, started_at: iso(local(6, 0)), prints_completed: sessionPrints, prints_failed: 0, total_print_time_min: 0, status: "paused",
        });
      }
      const answer = await checkAutoPrintEligibility(user, printer, now);
      expect(answer).toEqual(reason ? { allowed: false, reason } : { allowed: true });
      // The monitor's reads for all printers at once give what the printer's own reads give.
      expect((await getAutoPrintViews(user, now)).get(printer)).toEqual({
        config: await getAutoPrintConfig(user, printer), settings: await getPrinterAutoPrintSettings(user, printer),
        session: await getActiveAutoPrintSession(user, printer), eligibility: answer,
      });
    });

    it("answers no_config for another account's printer, whatever its configuration", async () => {
      const printer = await printerOf(other);
      await saveAutoPrintConfig(other, baseConfig(printer));
      expect(await checkAutoPrintEligibility(other, printer, local(12, 0))).toEqual({ allowed: true });
      expect(await checkAutoPrintEligibility(user, printer, local(12, 0))).toEqual({ allowed: false, reason: "no_config" });
      expect((await getAutoPrintViews(user, local(12, 0))).has(printer)).toBe(false);
      expect((await getAutoPrintViews(other, local(12, 0))).get(printer)?.eligibility).toEqual({ allowed: true });
    });
  });

  describe("configuration", () => {
    it("saving twice leaves one row with the second values and a newer time", async () => {
      const printer = await printerOf(user);
      await saveAutoPrintConfig(user, baseConfig(printer), local(9, 0));
      await saveAutoPrintConfig(user, { ...baseConfig(printer), enabled: false, cooldown_minutes: 7, power_on_time: "21:15" }, local(10, 0));
      expect(await countRows("autoprint_config", "printer_id = ?", [printer])).toBe(1);
      expect(await getAutoPrintConfig(user, printer)).toMatchObject({
        enabled: false, cooldown_minutes: 7, power_on_time: "21:15", clear_bed_gcode: "G28", updated_at: local(10, 0).toISOString(),
      });
      expect(await getAutoPrintConfig(other, printer)).toBeNull();
    });

    it.each<[string, Partial<AutoPrintConfig>, RegExp]>([
      ["no consecutive prints", { max_consecutive_prints: 0 }, /Maximum consecutive prints/],
      ["a fractional cooldown", { cooldown_minutes: 1.5 }, /Cooldown/],
      ["a text that is no number", { cooldown_minutes: "soon" as unknown as number }, /Cooldown/],
      ["a safety limit of 0", { safety_max_hours_per_day: 0 }, /Safety limit/],
      ["a safety limit over a day", { safety_max_hours_per_day: 25 }, /Safety limit/],
      ["a time of 24:00", { power_off_time: "24:00" }, /Power-off time/],
      ["a time without minutes", { power_on_time: "7" }, /Power-on time/],
    ])("refuses %s and stores nothing", async (_label, change, message) => {
      const printer = await printerOf(user);
      await expect(saveAutoPrintConfig(user, { ...baseConfig(printer), ...change })).rejects.toThrow(message);
      expect(await countRows("autoprint_config", "printer_id = ?", [printer])).toBe(0);
    });

    it("refuses another account's printer", async () => {
      const printer = await printerOf(other);
      await expect(saveAutoPrintConfig(user, baseConfig(printer))).rejects.toThrow(`Printer not found: ${printer}`);
      expect(await countRows("autoprint_config", "printer_id = ?", [printer])).toBe(0);
    });

    it("printer-level settings carry the farm's quiet hours and the switch writes only the account's printer", async () => {
      const printer = await printerOf(user);
      await execute("UPDATE printers SET clear_bed_gcode = 'G1 Y200' WHERE id = ?", [printer]);
      await execute("INSERT OR REPLACE INTO power_management (id, quiet_hours_start, quiet_hours_end) VALUES ('global', '22:00', '06:00')");
      await setPrinterAutoPrintEnabled(user, printer, true);
      expect(await getPrinterAutoPrintSettings(user, printer)).toEqual({
        printer_id: printer, enabled: true, clear_bed_gcode: "G1 Y200", bed_check_method: "none", cool_down_temp: 30,
        max_consecutive_prints: 10, timeout_minutes: 30, quiet_hours_start: "22:00", quiet_hours_end: "06:00",
      });
      expect(await getPrinterAutoPrintSettings(other, printer)).toBeNull();
      await expect(setPrinterAutoPrintEnabled(other, printer, false)).rejects.toThrow("Printer not found");
      expect((await getPrinterAutoPrintSettings(user, printer))?.enabled).toBe(true);
    });

    it("the switch turns on and off the configuration that eligibility reads, keeping its other values", async () => {
      const stored = await printerOf(user);
      await saveAutoPrintConfig(user, { ...baseConfig(stored), enabled: false, cooldown_minutes: 7, clear_bed_gcode: "G28 X" });
      const bare = await printerOf(user);
      await execute("UPDATE printers SET clear_bed_gcode = 'G1 Y200' WHERE id = ?", [bare]);
      for (const printer of [stored, bare]) {
        await setPrinterAutoPrintEnabled(user, printer, true);
        expect(await checkAutoPrintEligibility(user, printer, local(12, 0))).toEqual({ allowed: true });
        expect((await getPrinterAutoPrintSettings(user, printer))?.enabled).toBe(true);
        await setPrinterAutoPrintEnabled(user, printer, false);
        expect(await checkAutoPrintEligibility(user, printer, local(12, 0))).toEqual({ allowed: false, reason: "autoprint_disabled" });
        expect((await getPrinterAutoPrintSettings(user, printer))?.enabled).toBe(false);
      }
      expect(await getAutoPrintConfig(user, stored)).toMatchObject({ enabled: false, cooldown_minutes: 7, clear_bed_gcode: "G28 X", max_consecutive_prints: 5 });
      expect(await getAutoPrintConfig(user, bare)).toMatchObject({
        enabled: false, max_consecutive_prints: 10, cooldown_minutes: 5, require_bed_check: false, clear_bed_gcode: "G1 Y200", safety_max_hours_per_day: 20,
      });
      await expect(setPrinterAutoPrintEnabled(other, stored, true)).rejects.toThrow("Printer not found");
      expect((await getAutoPrintConfig(user, stored))?.enabled).toBe(false);
    });

    it("sending G-code answers false: the core has no such command", async () => {
      const printer = await printerOf(user);
      expect(await sendPrinterGcode(user, printer, "G28")).toBe(false);
      expect(await sendPrinterGcode(other, printer, "G28")).toBe(false);
    });
  });

  describe("sessions", () => {
    const log = (session: string) =>
      query<{ event_type: string; message: string; printer_id: string }>(
        "SELECT event_type, message, printer_id FROM autoprint_logs WHERE session_id = ? ORDER BY julianday(created_at), rowid", [session]);

    it("runs start, pause, resume and end with a log line each, one open session per printer", async () => {
      const printer = await printerOf(user);
      const s = await startAutoPrintSession(user, printer, local(8, 0));
      await pauseAutoPrintSession(user, s.id, local(8, 10));
      await expect(startAutoPrintSession(user, printer, local(8, 20))).rejects.toThrow(
        `Printer ${printer} already has an active session (${s.id}). End or pause it first.`);
      await expect(pauseAutoPrintSession(user, s.id)).rejects.toThrow("is not active");
      await resumeAutoPrintSession(user, s.id, local(8, 30));
      expect((await getActiveAutoPrintSession(user, printer))?.status).toBe("active");
      await endAutoPrintSession(user, s.id, "completed", local(9, 0));
      await expect(endAutoPrintSession(user, s.id, "stopped")).rejects.toThrow("has already ended");
      expect(await getActiveAutoPrintSession(user, printer)).toBeNull();
      expect(await log(s.id)).toEqual([
        { event_type: "session_started", message: `Session started for printer ${printer}`, printer_id: printer },
        { event_type: "session_paused", message: "Session paused by user", printer_id: printer },
        { event_type: "session_resumed", message: "Session resumed", printer_id: printer },
        { event_type: "session_ended", message: "Session ended: completed", printer_id: printer },
      ]);
      const next = await startAutoPrintSession(user, printer, local(10, 0));
      expect(next).toMatchObject({ status: "active", prints_completed: 0, ended_at: null });
    });

    it("two starts at once store one session", async () => {
      const printer = await printerOf(user);
      const results = await Promise.allSettled([startAutoPrintSession(user, printer), startAutoPrintSession(user, printer)]);
      expect(results.map((r) => r.status).sort()).toEqual(["fulfilled", "rejected"]);
      expect(await countRows("autoprint_sessions", "printer_id = ?", [printer])).toBe(1);
    });

    it("another account can neither start, move nor log on the printer's sessions", async () => {
      const printer = await printerOf(user);
      const s = await startAutoPrintSession(user, printer);
      await expect(startAutoPrintSession(other, printer)).rejects.toThrow("Printer not found");
      for (const act of [() => pauseAutoPrintSession(other, s.id), () => endAutoPrintSession(other, s.id, "stopped"),
        () => logAutoPrintEvent(other, s.id, "print_completed")]) {
        await expect(act()).rejects.toThrow(`AutoPrint session not found: ${s.id}`);
      }
      expect(await getActiveAutoPrintSession(other, printer)).toBeNull();
      expect((await getActiveAutoPrintSession(user, printer))?.status).toBe("active");
      expect((await log(s.id)).map((l) => l.event_type)).toEqual(["session_started"]);
    });

    it("an event of a session that does not exist goes under the printer unknown with an empty message", async () => {
      const missing = uuidv4();
      await logAutoPrintEvent(user, missing, "print_failed");
      expect(await log(missing)).toEqual([{ event_type: "print_failed", message: "", printer_id: "unknown" }]);
    });
  });
});
