import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { query } from "../../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertRow, insertUser } from "../../shell/testing/testDb";
import { getAutoPrintStats, sendAutoPrintDailySummary } from "../autoPrint";

const zone = process.env.TZ;
process.env.TZ = "America/New_York"; // UTC-5 in March before the 8th

const local = (day: number, h: number, m: number) => new Date(2026, 2, day, h, m);
const iso = (d: Date) => d.toISOString();

async function printer(userId: string, name: string, config?: { enabled: number; hours: number }): Promise<string> {
  const id = uuidv4();
  await insertRow("printers", { id, user_id: userId, name });
  if (config) await insertRow("autoprint_config", { printer_id: id, enabled: config.enabled, safety_max_hours_per_day: config.hours });
  return id;
}

async function session(printerId: string, status: string, startedAt: Date, minutes = 0): Promise<string> {
  const id = uuidv4();
  await insertRow("autoprint_sessions", { id, printer_id: printerId, started_at: iso(startedAt), status, total_print_time_min: minutes, prints_completed: 0, prints_failed: 0 });
  return id;
}

async function event(printerId: string, type: string, at: Date, jobId: string | null = null): Promise<void> {
  await insertRow("autoprint_logs", { id: uuidv4(), session_id: "s", printer_id: printerId, event_type: type, print_job_id: jobId, message: "", created_at: iso(at) });
}

const summaries = (userId: string) =>
  query<{ severity: string; message: string; category: string; is_read: number }>(
    "SELECT severity, message, category, is_read FROM notifications WHERE user_id = ? ORDER BY rowid", [userId]);

describe.skipIf(!hostAvailable())(`continuous-printing figures over a real database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
    expect(local(2, 0, 0).toISOString()).toBe("2026-03-02T05:00:00.000Z");
  }, 60_000);
  afterAll(async () => {
    await host?.stop();
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it("counts only the account's sessions, today's log rows and queue rows", async () => {
    const user = await insertUser("stats-a");
    const other = await insertUser("stats-b");
    const alpha = await printer(user, "Alpha", { enabled: 1, hours: 10 });
    const beta = await printer(user, "Beta", { enabled: 0, hours: 0 });
    const foreign = await printer(other, "Foreign", { enabled: 1, hours: 1 });
    const now = local(2, 12, 0);
    // Alpha: 300 min of a 10 h limit = 50 %; Beta: limit 0 gives 0 %; an ended session and another account's do not count
    await session(alpha, "active", local(2, 6, 0), 300);
    await session(beta, "paused", local(2, 6, 0), 600);
    await session(alpha, "completed", local(1, 6, 0), 900);
    await session(foreign, "active", local(2, 6, 0), 60);
    // 00:10 local is 05:10 UTC: today; 23:50 the day before is not
    await event(alpha, "print_completed", local(2, 0, 10));
    await event(alpha, "print_completed", local(2, 11, 0));
    await event(beta, "print_failed", local(2, 9, 0));
    await event(alpha, "print_completed", local(1, 23, 50));
    await event(foreign, "print_completed", local(2, 9, 0));
    // queued jobs: the earliest estimate on an enabled printer; Beta's is earlier but switched off, one is finished
    const queued = async (userId: string, printerId: string, estimate: string, status = "queued") => {
      const jobId = uuidv4();
      await insertRow("print_jobs", { id: jobId, user_id: userId, printer_id: printerId, status });
      await insertRow("print_queue", { id: uuidv4(), user_id: userId, print_job_id: jobId, estimated_start: estimate });
    };
    await queued(user, alpha, "2026-03-02 19:00:00");
    await queued(user, alpha, "2026-03-02T18:30:00.000Z");
    await queued(user, alpha, "2026-03-02T13:00:00.000Z", "finished");
    await queued(user, beta, "2026-03-02T14:00:00.000Z");
    await queued(other, foreign, "2026-03-02T12:00:00.000Z");
    expect(await getAutoPrintStats(user, now)).toEqual({
      active_sessions: 2, prints_today: 2, prints_failed_today: 1, avg_utilization_pct: 25, next_scheduled_start: "2026-03-02T18:30:00.000Z",
    });
    const empty = await insertUser("stats-c");
    expect(await getAutoPrintStats(empty, now)).toEqual({
      active_sessions: 0, prints_today: 0, prints_failed_today: 0, avg_utilization_pct: 0, next_scheduled_start: null,
    });
  });

  it("stores one summary a local day, during the hour given, with the figures of the last 24 hours", async () => {
    const user = await insertUser("summary-a");
    const other = await insertUser("summary-b");
    const alpha = await printer(user, "Alpha");
    const beta = await printer(user, "Beta");
    const foreign = await printer(other, "Foreign");
    // two jobs finished in the window and logged: 2 h + 1.5 h; 120.25 g + 30 g; 100 PLN + 20 EUR at 4.3 = 186 PLN
    const finishedJob = async (p: string, start: Date, end: Date, grams: number, revenue: number, currency: string, rate: number | null) => {
      const id = uuidv4();
      await insertRow("print_jobs", {
        id, user_id: user, printer_id: p, status: "finished", started_at: iso(start), finished_at: iso(end),
        filament_used_g: grams, actual_revenue: revenue, currency, fx_rate: rate,
      });
      return id;
    };
    const j1 = await finishedJob(alpha, local(3, 1, 0), local(3, 3, 0), 120.25, 100, "PLN", 4.3);
    const j2 = await finishedJob(beta, local(3, 4, 0), local(3, 5, 30), 30, 20, "EUR", 4.3);
    // finished in the window but not in a log row: left out
    await finishedJob(alpha, local(3, 2, 0), local(3, 4, 0), 999, 999, "PLN", null);
    await event(alpha, "print_completed", local(3, 3, 0), j1);
    await event(beta, "print_completed", local(3, 5, 30), j2);
    await event(alpha, "print_completed", local(2, 20, 0));
    await event(alpha, "print_completed", local(2, 6, 0)); // 25 h before 07:20: outside
    await event(foreign, "print_failed", local(3, 6, 0));
    await session(alpha, "completed", local(2, 12, 0));
    await session(beta, "paused", local(1, 12, 0));

    expect(await sendAutoPrintDailySummary(user, "07:00", local(3, 6, 59))).toBe(false);
    expect(await sendAutoPrintDailySummary(user, "07:00", local(3, 7, 20))).toBe(true);
    expect(await sendAutoPrintDailySummary(user, "07:00", local(3, 7, 40))).toBe(false);
    expect(await summaries(user)).toEqual([{
      category: "printers", severity: "info", is_read: 0,
      message: [
        "Podsumowanie AutoPrint (24h)", "Ukończonych druków: 3", "Awarii: 0", "Zużyty materiał: 150.3g", "Przychód: 186.00 PLN",
        "Czas druku: 3.5h", "Sesje: 2 | Emergency stop: 0", "Top drukarka: Alpha (2 druków)",
      ].join("\n"),
    }]);
    expect(await summaries(other)).toEqual([]);

    // the next local day at 07:05: a failure makes it a warning; 00:30 UTC on the 4th is still the 3rd in New York
    await event(alpha, "print_failed", local(3, 19, 30));
    expect(await sendAutoPrintDailySummary(user, "07:00", local(4, 7, 5))).toBe(true);
    const second = (await summaries(user))[1];
    expect(second.severity).toBe("warning");
    expect(second.message.split("\n").slice(1, 3)).toEqual(["Ukończonych druków: 0", "Awarii: 1"]);
    expect(second.message).not.toContain("Top drukarka");
  });

  it("two checks at once store one summary", async () => {
    const user = await insertUser("summary-c");
    const at = local(5, 9, 15);
    const answers = await Promise.all([sendAutoPrintDailySummary(user, "09:30", at), sendAutoPrintDailySummary(user, "09:30", at)]);
    expect(answers.sort()).toEqual([false, true]);
    expect(await summaries(user)).toHaveLength(1);
  });

  it("refuses a time that is no time of day", async () => {
    const user = await insertUser("summary-d");
    await expect(sendAutoPrintDailySummary(user, "7 o'clock", local(5, 7, 0))).rejects.toThrow("Not a time of day");
    expect(await summaries(user)).toEqual([]);
  });
});
