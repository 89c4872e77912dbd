// The monitor's rules by hand-computed cases, and its reads and writes in a
// real database: configurations with sealed keys, alerts above 0.7, the
// detection history's day bounds, resolving and the account's rows only.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data/db";
import { isSealed, openSecret } from "../../shell/secrets";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { insertPrinter } from "../testing/fleetFixture";
import { addMonitorConfig, deleteMonitorConfig, detectionHistory, jobsWithoutModel, listMonitorConfigs, openAlerts, printsToday, resolvePrinterDetections } from "./monitorQueries";
import { dictionaryText, LANGUAGES } from "../testing/dictionaryText";
import { BLOCKED_REASONS, eventTextKey, nextPrintLine, reloadIntervalMs, remainingText } from "./monitorRules";

describe("monitor rules", () => {
  it.each([
    ["30", 30_000],
    ["3", 10_000],
    ["", 30_000],
    ["abc", 30_000],
    ["45", 45_000],
  ])("an interval field of %j reloads every %i ms", (text, ms) => expect(reloadIntervalMs(text)).toBe(ms));

  it.each([
    [{ allowed: true }, { key: "continuousPrinting.nextPrintReady" }],
    [{ allowed: false, reason: "Cooldown active: 12 minutes remaining" }, { key: "continuousPrinting.nextPrintIn", minutes: "12" }],
    [{ allowed: false, reason: "cooldown" }, { key: "continuousPrinting.nextPrintIn", minutes: "?" }],
    [{ allowed: false, reason: "Outside the daily window" }, { key: "continuousPrinting.nextPrintBlocked", reason: "Outside the daily window" }],
  ])("eligibility %j shows %j", (eligibility, line) => expect(nextPrintLine(eligibility)).toEqual(line));

  it.each(BLOCKED_REASONS)("the reason %s is shown in words in every language", (reason) => {
    const line = nextPrintLine({ allowed: false, reason });
    expect(line).toMatchObject({ key: "continuousPrinting.nextPrintBlocked", reason });
    const key = "reasonKey" in line ? String(line.reasonKey) : reason;
    expect(LANGUAGES.filter((language) => !dictionaryText(language, key))).toEqual([]);
  });

  it("writes remaining time and event keys", () => {
    expect([remainingText(45), remainingText(65), remainingText(120)]).toEqual(["45m", "1h 5m", "2h 0m"]);
    expect(eventTextKey("safety_limit_reached")).toBe("continuousPrinting.eventSafetyLimitReached");
  });
});

describe.skipIf(!hostAvailable())(`monitor reads and writes (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let user: string;
  let printer: string;
  const detection = (printerId: string, confidence: number, detectedAt: string, resolved = false) =>
    execute(
      "INSERT INTO failure_detections (id, printer_id, failure_type, confidence, action_taken, detected_at, resolved_at) VALUES (?, ?, 'spaghetti', ?, 'notified', ?, ?)",
      [uuidv4(), printerId, confidence, detectedAt, resolved ? "2026-01-01 00:00:00" : null],
    );
  beforeAll(async () => {
    host = await startHeadlessHost({ keyring: true });
  });
  afterAll(async () => host?.stop());
  beforeEach(async () => {
    user = await insertUser(`u${Math.random().toString(36).slice(2, 10)}`);
    printer = await insertPrinter(user, { name: "Voron" });
  });

  it("adds a configuration with its key sealed, refuses a second one for the printer and bad input, and deletes only its own", async () => {
    const input = { printerId: printer, protocol: "moonraker", baseUrl: " http://192.168.1.40:7125 ", apiKey: "klipper-key", pollIntervalSeconds: 30, webcamUrl: "" };
    const id = await addMonitorConfig(user, input);
    const [raw] = await query<{ api_key: string; base_url: string; enabled: number }>("SELECT api_key, base_url, enabled FROM printer_monitor_config WHERE id = ?", [id]);
    expect(isSealed(raw.api_key)).toBe(true);
    expect(await openSecret(raw.api_key)).toBe("klipper-key");
    expect(raw).toMatchObject({ base_url: "http://192.168.1.40:7125", enabled: 1 });
    const refused = (field: string, reason: string) => ({ field, message: `printerMonitorPage.errors.${reason}` });
    await expect(addMonitorConfig(user, input)).rejects.toMatchObject(refused("printer_id", "alreadyMonitored"));
    const refusals: [Partial<typeof input>, ReturnType<typeof refused>][] = [
      [{ printerId: "" }, refused("printer_id", "printerRequired")],
      [{ baseUrl: "  " }, refused("base_url", "baseUrlRequired")],
      [{ baseUrl: "file:///etc" }, refused("base_url", "addressInvalid")],
      [{ webcamUrl: "javascript:alert(1)" }, refused("webcam_url", "addressInvalid")],
      [{ protocol: "telnet" }, refused("protocol", "protocolUnknown")],
      [{ pollIntervalSeconds: 3 }, refused("poll_interval", "intervalInvalid")],
      [{ pollIntervalSeconds: Number.NaN }, refused("poll_interval", "intervalInvalid")], // "abc" typed
    ];
    const other = await insertPrinter(user);
    for (const [change, refusal] of refusals) await expect(addMonitorConfig(user, { ...input, printerId: other, ...change })).rejects.toMatchObject(refusal);
    const stranger = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    await expect(addMonitorConfig(stranger, { ...input, printerId: other })).rejects.toMatchObject(refused("printer_id", "printerNotFound"));
    await expect(deleteMonitorConfig(stranger, id)).rejects.toThrow(/not found/);
    expect(await listMonitorConfigs(user)).toHaveLength(1);
    await deleteMonitorConfig(user, id);
    expect(await listMonitorConfigs(user)).toEqual([]);
  });

  it("raises alerts above 0.7 only, for open detections of the account's printers, and resolves them per printer", async () => {
    await detection(printer, 0.7, "2026-03-01 10:00:00");
    await detection(printer, 0.71, "2026-03-01 11:00:00");
    await detection(printer, 0.9, "2026-03-01 12:00:00", true);
    const stranger = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    const theirs = await insertPrinter(stranger);
    await detection(theirs, 0.99, "2026-03-01 13:00:00");
    expect((await openAlerts(user)).map((a) => [a.printer_name, a.confidence])).toEqual([["Voron", 0.71]]);
    expect(await resolvePrinterDetections(stranger, printer, stranger)).toBe(0);
    expect(await resolvePrinterDetections(user, printer, user)).toBe(2);
    expect(await openAlerts(user)).toEqual([]);
    expect(await openAlerts(stranger)).toHaveLength(1);
  });

  it("filters the history by day bounds that cover the whole to-day, type and state", async () => {
    await detection(printer, 0.8, "2026-03-01T23:30:00.000Z");
    await detection(printer, 0.8, "2026-03-02 00:00:01");
    await detection(printer, 0.8, "2026-02-28 23:59:59", true);
    const days = async (f: Parameters<typeof detectionHistory>[1]) => (await detectionHistory(user, f)).map((d) => d.detected_at.slice(0, 10));
    expect(await days({ from: "2026-03-01", to: "2026-03-01" })).toEqual(["2026-03-01"]);
    expect(await days({ to: "2026-03-01" })).toEqual(["2026-03-01", "2026-02-28"]);
    expect(await days({ state: "yes" })).toEqual(["2026-02-28"]);
    expect(await days({ state: "no", from: "2026-03-02" })).toEqual(["2026-03-02"]);
    expect(await days({ failureType: "warping" })).toEqual([]);
  });

  it("counts jobs without a model of the last day and the jobs finished today by printer", async () => {
    const job = (fields: Record<string, string | null>) => {
      const row = { id: uuidv4(), user_id: user, printer_id: printer, ...fields };
      return execute(`INSERT INTO print_jobs (${Object.keys(row).join(", ")}) VALUES (${Object.keys(row).map(() => "?").join(", ")})`, Object.values(row));
    };
    const today = new Date();
    const noon = new Date(today.getFullYear(), today.getMonth(), today.getDate(), 12, 0);
    await job({ status: "finished", finished_at: new Date(noon.getTime() - 60_000).toISOString() });
    await job({ status: "archived", finished_at: new Date(Date.now() - 25 * 3_600_000 - 13 * 3_600_000).toISOString() });
    await job({ status: "printing", finished_at: null });
    // The database's own stamp form on both sides of the bounds (no printer: these count for the last day only).
    const dbForm = (at: number) => new Date(at).toISOString().slice(0, 19).replace("T", " ");
    await job({ status: "finished", printer_id: null, finished_at: dbForm(Date.now() - 23 * 3_600_000) });
    await job({ status: "finished", printer_id: null, finished_at: dbForm(Date.now() - 25 * 3_600_000) });
    const model = uuidv4();
    await execute("INSERT INTO models (id, user_id, name) VALUES (?, ?, 'model')", [model, user]);
    const midnight = new Date(today.getFullYear(), today.getMonth(), today.getDate()).getTime();
    await job({ status: "archived", model_id: model, finished_at: dbForm(midnight + 1000) });
    await job({ status: "finished", model_id: model, finished_at: dbForm(midnight - 1000) });
    await job({ status: "finished", model_id: model, finished_at: new Date(midnight - 1000).toISOString() });
    expect(await jobsWithoutModel(user)).toHaveLength(2);
    expect((await printsToday(user, noon)).get(printer)).toBe(2);
  });
});
