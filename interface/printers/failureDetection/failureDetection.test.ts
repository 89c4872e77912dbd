// Failure detection against a real database and a loopback failure-detection
// server that checks "Token <key>": the pause rules, the back-off under a
// fake clock, the texts of failed requests, settings and account scoping.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { execute, query } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { startRecordingPeer, type RecordingPeer } from "../../shell/testing/recordingPeer.mjs";
import { countRows, insertUser } from "../../shell/testing/testDb";
import { decryptToken } from "../clouds/tokenCipher";
import { insertEndpoint, insertPrinter } from "../testing/fleetFixture";
import { handleDetection, isPollingActive, pollOnce, startPolling, stopPolling } from "./failureDetectionPoller";
import {
  getBackoffState,
  getObicoConfig,
  getPrinterMappings,
  getRecentDetections,
  obicoClient,
  resetBackoff,
  resolveDetection,
  saveObicoConfig,
  savePrinterMapping,
  setObicoFetch,
  testConnection,
  type ObicoConfig,
  type PrinterMapping,
} from "./obicoClient";
import { waitUntil } from "../../shell/testing/waitDeadline";

const KEY = "obico-secret-key";
const mapping = (printerId: string, fields: Partial<PrinterMapping> = {}): PrinterMapping => ({
  printer_id: printerId, obico_printer_id: "42", auto_pause_enabled: true, confidence_threshold: 0.9, poll_interval_seconds: 15, ...fields,
});
const failing = (confidence: number, failure_type = "spaghetti") => ({ is_failing: true, confidence, failure_type, snapshot_url: "http://cam/1.jpg" });

describe.skipIf(!hostAvailable())(`failure detection (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let server: RecordingPeer;
  let config: ObicoConfig;
  let user: string;

  beforeAll(async () => {
    host = await startHeadlessHost();
    // Every request without the right key is refused, as the server does.
    server = await startRecordingPeer({
      fallback: (req) => (req.headers.authorization === `Token ${KEY}` ? { status: 404, body: { detail: "no route" } } : { status: 401, body: { detail: "bad token" } }),
    });
  });
  afterAll(async () => {
    stopPolling();
    await server?.close();
    await host?.stop();
  });
  beforeEach(async () => {
    user = await insertUser(`u${Math.random().toString(36).slice(2, 10)}`);
    config = { server_url: `${server.origin}/`, api_key: KEY, polling_interval_s: 15, auto_pause_threshold: 0.9, enabled: true };
    await saveObicoConfig(config);
    resetBackoff(server.origin);
    server.requests.length = 0;
    const keyed = (answer: object) => (req: { headers: Record<string, unknown> }) => (req.headers.authorization === `Token ${KEY}` ? answer : { status: 401 });
    server.answer("GET /api/v1/printers/", keyed({ body: [{ id: 42, name: "Left" }] }));
    server.answer("POST /api/v1/printers/42/pause/", keyed({ status: 204 }));
  });
  afterEach(() => {
    stopPolling();
    setObicoFetch();
    vi.useRealTimers();
  });

  it.each([
    // [confidence, type, pause threshold, mapping fields, recorded action or null, pauses sent]
    [0.95, "spaghetti", 0.9, {}, "paused", 1],
    [0.85, "spaghetti", 0.9, {}, null, 0],
    [0.92, "warping", 0.95, {}, "notified", 0],
    [0.95, "melted", 0.9, {}, "paused", 1],
    [0.95, "blob", 0.9, { auto_pause_enabled: false }, "notified", 0],
    [0.6, "blob", 0.9, { confidence_threshold: 0.5 }, "notified", 0],
  ] as const)("confidence %s (%s), pause at %s, mapping %j: %s", async (confidence, type, pauseAt, fields, action, pauses) => {
    const printer = await insertPrinter(user);
    const stored = await handleDetection(mapping(printer, fields), failing(confidence, type), { ...config, auto_pause_threshold: pauseAt });
    const rows = await query<{ failure_type: string; action_taken: string; confidence: number; user_id: string; snapshot_path: string }>(
      "SELECT failure_type, action_taken, confidence, user_id, snapshot_path FROM failure_detections WHERE printer_id = ?", [printer]);
    if (action === null) {
      expect(stored).toBeNull();
      expect(rows).toEqual([]);
    } else {
      expect(stored).toMatchObject({ action_taken: action, printer_id: printer });
      expect(rows).toEqual([{ failure_type: type === "melted" ? "other" : type, action_taken: action, confidence, user_id: user, snapshot_path: "http://cam/1.jpg" }]);
    }
    expect(server.requestsTo("POST /api/v1/printers/42/pause/")).toHaveLength(pauses);
  });

  it("a pause the server refuses leaves the detection notified", async () => {
    const printer = await insertPrinter(user);
    const stored = await handleDetection(mapping(printer), failing(0.99), { ...config, api_key: "wrong" });
    expect(stored?.action_taken).toBe("notified");
  });

  it("backs off 5, 10, 30, 60 and again 60 s, shared by addresses differing in case or trailing slashes, until a success", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const start = new Date("2026-06-01T08:00:00Z").getTime();
    vi.setSystemTime(start);
    const address = server.origin.replace("127.0.0.1", "LOCALHOST");
    const spellings = [`${address}/`, `${address.toLowerCase()}//`, address];
    const delays: number[] = [];
    for (let i = 0; i < 5; i += 1) {
      expect(await obicoClient.healthCheck(spellings[i % 3], "wrong")).toBe(false);
      const state = getBackoffState(spellings[(i + 1) % 3])!;
      delays.push(state.nextRetryAt - Date.now());
      expect(state.failureCount).toBe(Math.min(i + 1, 4));
      const seen = server.requests.length;
      await expect(obicoClient.listPrinters(address, KEY)).rejects.toThrow(`[ObicoClient] Server ${address} is in backoff period`);
      expect(server.requests.length).toBe(seen);
      vi.setSystemTime(state.nextRetryAt);
    }
    expect(delays).toEqual([5_000, 10_000, 30_000, 60_000, 60_000]);
    expect(await obicoClient.listPrinters(address, KEY)).toEqual([{ id: 42, name: "Left" }]);
    expect(getBackoffState(address)).toBeNull();
  });

  it("gives the fixed texts of a refused, rate-limited, silent or unreachable request", async () => {
    server.answer("GET /api/v1/printers/7/prediction/", [{ status: 429 }, { status: 500 }]);
    const cases: [() => Promise<unknown>, string][] = [
      [() => obicoClient.getDetectionStatus(server.origin, KEY, "7"), `[ObicoClient] Rate limited (429) by ${server.origin}`],
      [() => obicoClient.getDetectionStatus(server.origin, KEY, "7"), "[ObicoClient] HTTP 500: Internal Server Error for GET /api/v1/printers/7/prediction/"],
    ];
    for (const [call, text] of cases) {
      resetBackoff(server.origin);
      await expect(call()).rejects.toThrow(text);
    }
    resetBackoff(server.origin);
    await expect(obicoClient.listPrinters("http://127.0.0.1:1", KEY)).rejects.toThrow(/^\[ObicoClient\] Network error: /);

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    setObicoFetch((_url, init) => new Promise((_resolve, reject) => init.signal.addEventListener("abort", () => reject(new Error("aborted")))));
    const silent = obicoClient.listPrinters("http://printer.local", KEY);
    const settled = expect(silent).rejects.toThrow("[ObicoClient] Request timeout (5000ms) for http://printer.local/api/v1/printers/");
    vi.advanceTimersByTime(5_000);
    await settled;
    expect(getBackoffState("http://printer.local")?.failureCount).toBe(1);
  });

  it("stores the settings with the key under the token cipher, and reads them with their fallbacks", async () => {
    const [row] = await query<{ config_value: string; encrypted: number }>("SELECT config_value, encrypted FROM integrations_config WHERE service_name = 'obico' AND config_key = 'api_key'");
    expect(row.encrypted).toBe(1);
    expect(row.config_value).not.toContain(KEY);
    expect(await decryptToken(row.config_value)).toBe(KEY);
    expect(await getObicoConfig()).toEqual(config);

    await execute("DELETE FROM integrations_config WHERE service_name = 'obico' AND config_key IN ('enabled', 'polling_interval_s')");
    await execute("UPDATE integrations_config SET config_value = 'plain-old-key' WHERE service_name = 'obico' AND config_key = 'api_key'");
    expect(await getObicoConfig()).toEqual({ ...config, api_key: "plain-old-key", enabled: true, polling_interval_s: 15 });
    await execute("UPDATE integrations_config SET config_value = '' WHERE service_name = 'obico' AND config_key = 'api_key'");
    expect(await getObicoConfig()).toBeNull();
    await expect(saveObicoConfig({ ...config, auto_pause_threshold: Number.NaN })).rejects.toThrow(/threshold/);
    await expect(saveObicoConfig({ ...config, polling_interval_s: 2.5 })).rejects.toThrow(/interval/);
  });

  it("maps printers through their endpoints with the per-printer fallbacks, and refuses a printer without one", async () => {
    const printer = await insertPrinter(user);
    await expect(savePrinterMapping(printer, "9")).rejects.toThrow(
      `[ObicoClient] No printer_endpoints row found for printer_id="${printer}". Ensure the printer has an endpoint configured before mapping to Obico.`,
    );
    await insertEndpoint(user, printer, { obico_auto_pause: 0, obico_confidence_threshold: 0.75 });
    const other = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    await expect(savePrinterMapping(printer, "9", other)).rejects.toThrow(/No printer_endpoints row/);
    await savePrinterMapping(printer, "9", user);
    expect((await getPrinterMappings()).find((m) => m.printer_id === printer)).toEqual({
      printer_id: printer, obico_printer_id: "9", auto_pause_enabled: false, confidence_threshold: 0.75, poll_interval_seconds: 15,
    });
  });

  it("a pass records a printer that stays failing again every time, and shows detections to their own account only", async () => {
    await execute("UPDATE printer_endpoints SET obico_printer_id = NULL");
    const printer = await insertPrinter(user);
    await insertEndpoint(user, printer, { obico_printer_id: "42" });
    const healthy = await insertPrinter(user);
    await insertEndpoint(user, healthy, { obico_printer_id: "43" });
    server.answer("GET /api/v1/printers/43/prediction/", { body: { is_failing: false, confidence: 0.99, failure_type: "spaghetti" } });
    server.answer("GET /api/v1/printers/42/prediction/", { body: { is_failing: true, confidence: 0.97, failure_type: "layer_shift", snapshot_url: null } });
    const first = await pollOnce();
    resetBackoff(server.origin);
    const second = await pollOnce();
    expect([...first, ...second].map((d) => [d.printer_id, d.action_taken])).toEqual([[printer, "paused"], [printer, "paused"]]);
    expect(server.requestsTo("POST /api/v1/printers/42/pause/")).toHaveLength(2);
    expect(server.requests.every((r) => r.headers.authorization === `Token ${KEY}`)).toBe(true);

    const mine = await getRecentDetections(user, printer);
    expect(mine).toHaveLength(2);
    const other = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    expect(await getRecentDetections(other)).toEqual([]);
    await expect(resolveDetection(mine[0].id, other, "not mine")).rejects.toThrow(/No failure detection/);
    await resolveDetection(mine[0].id, user, "checked");
    await resolveDetection(mine[0].id, user);
    const [resolved] = await query<{ resolved_by: string; notes: string; resolved_at: string | null }>("SELECT resolved_by, notes, resolved_at FROM failure_detections WHERE id = ?", [mine[0].id]);
    expect(resolved).toMatchObject({ resolved_by: user, notes: "checked" });
    expect(resolved.resolved_at).not.toBeNull();
    expect(await countRows("failure_detections", "printer_id = ? AND resolved_at IS NULL", [printer])).toBe(1);
  });

  it("starts only with enabled settings, and a tick while a pass runs is skipped", async () => {
    await saveObicoConfig({ ...config, enabled: false });
    await startPolling();
    expect(isPollingActive()).toBe(false);
    await saveObicoConfig({ ...config, polling_interval_s: 5 });
    // A sign-out while the start still reads the settings leaves the poller stopped.
    const starting = startPolling();
    stopPolling();
    await starting;
    expect(isPollingActive()).toBe(false);
    let release!: () => void;
    const calls: string[] = [];
    setObicoFetch(async (url) => {
      calls.push(url);
      await new Promise<void>((r) => (release = r));
      return { status: 200, statusText: "OK", ok: true, text: async () => JSON.stringify({ is_failing: false, confidence: 0 }) };
    });
    await execute("UPDATE printer_endpoints SET obico_printer_id = NULL");
    const printer = await insertPrinter(user);
    await insertEndpoint(user, printer, { obico_printer_id: "42" });
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    await startPolling();
    expect(isPollingActive()).toBe(true);
    await waitUntil(() => expect(calls).toHaveLength(1));
    vi.advanceTimersByTime(5_000);
    vi.advanceTimersByTime(5_000);
    await new Promise((r) => setTimeout(r, 100));
    expect(calls).toHaveLength(1);
    release();
    await waitUntil(() => expect(release).toBeDefined());
    stopPolling();
    expect(isPollingActive()).toBe(false);
  });

  it("tests the connection with the stored key", async () => {
    expect(await testConnection(config)).toBe(true);
    resetBackoff(server.origin);
    expect(await testConnection({ ...config, api_key: "nope" })).toBe(false);
  });
});
