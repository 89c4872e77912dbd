// The status service against a real host and loopback printers: every
// protocol's request and reading, the failure records, the events of a change
// of state, the configuration pass through the core, and the telemetry.
import { createServer } from "node:net";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { execute, query } from "../shell/data/db";
import { eventBus, type BusEvent } from "../shell/notices/eventBus";
import { sealSecret } from "../shell/secrets";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { startRecordingPeer, type RecordingPeer } from "../shell/testing/recordingPeer.mjs";
import { makeTestCa } from "../shell/testing/testCa.mjs";
import { insertUser, countRows } from "../shell/testing/testDb";
import { saveCloudAccount } from "./clouds/cloudAccounts";
import {
  applyPushedStatus,
  clearPrinterStatusesForTests,
  getAllPrinterStatuses,
  isPrinterMonitorRunning,
  pollMonitoredPrinters,
  startPrinterMonitor,
  stopPrinterMonitor,
  type PrinterLiveStatus,
} from "./printerMonitor";
import { setPollLimits } from "./status/protocolPolls";
import { startCloudPeers, type CloudPeers } from "./testing/cloudPeers";
import { insertEndpoint, insertMonitorConfig, insertPrinter } from "./testing/fleetFixture";
import { waitUntil } from "../shell/testing/waitDeadline";

async function closedPort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
  const { port } = server.address() as { port: number };
  await new Promise<void>((r) => server.close(() => r()));
  return port;
}

const hostOf = (peer: RecordingPeer) => `127.0.0.1:${peer.port}/`;
const octoPrinter = (flags: object) => ({ state: { flags }, temperature: { bed: { actual: 60 }, tool0: { actual: 215 } } });
const octoJob = { job: { file: { name: "benchy.gcode" } }, progress: { completion: 25.5, printTimeLeft: 1200 } };
const moonraker = (state: string, filename = "part.gcode") => ({
  result: { status: { print_stats: { state, print_duration: 600, filename }, display_status: { progress: 0.5 }, heater_bed: { temperature: 70 }, extruder: { temperature: 240 } } },
});
const byPrinter = (records: PrinterLiveStatus[]) => new Map(records.map((r) => [r.printerId, r]));

describe.skipIf(!hostAvailable())(`printer status service (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let clouds: CloudPeers;
  let octo: RecordingPeer;
  let moon: RecordingPeer;
  let prusa: RecordingPeer;
  let silent: RecordingPeer;
  let selfSigned: RecordingPeer;
  let caDir: string;
  let user: string;
  const events: BusEvent[] = [];
  const unhook: (() => void)[] = [];

  beforeAll(async () => {
    clouds = await startCloudPeers();
    host = await startHeadlessHost({ keyring: true, env: clouds.env });
    caDir = mkdtempSync(join(tmpdir(), "quorvane-bambu-"));
    // An authority the host does not trust: the printer's certificate fails the normal checks.
    const untrusted = makeTestCa(caDir, ["127.0.0.1"], "printer");
    selfSigned = await startRecordingPeer({ tls: { certFile: untrusted.certFile, keyFile: untrusted.keyFile }, fallback: { body: { print: { gcode_state: "RUNNING" } } } });
    octo = await startRecordingPeer();
    moon = await startRecordingPeer();
    prusa = await startRecordingPeer();
    silent = await startRecordingPeer({ fallback: { hang: true } });
    for (const type of ["printer_error", "printer_finished"]) unhook.push(eventBus.on(type, (e) => events.push(e)));
  });
  afterAll(async () => {
    unhook.forEach((u) => u());
    stopPrinterMonitor();
    setPollLimits();
    await Promise.all([octo, moon, prusa, silent, selfSigned].map((p) => p?.close()));
    await clouds?.close();
    await host?.stop();
    rmSync(caDir, { recursive: true, force: true });
  });
  beforeEach(async () => {
    user = await insertUser(`u${Math.random().toString(36).slice(2, 10)}`);
    events.length = 0;
    clearPrinterStatusesForTests();
  });
  afterEach(() => {
    stopPrinterMonitor();
    setPollLimits();
    vi.useRealTimers();
  });

  it("a pass with nothing to poll returns no records and writes nothing", async () => {
    const before = await countRows("printer_telemetry");
    expect(await pollMonitoredPrinters(user)).toEqual([]);
    expect(await countRows("printer_telemetry")).toBe(before);
  });

  it("polls each firmware by its protocol and records what it read, failures as their protocol's record", async () => {
    octo.answer("GET /api/printer", { body: octoPrinter({ printing: true }) });
    octo.answer("GET /api/job", { body: octoJob });
    moon.answer("GET /printer/objects/query", { body: moonraker("printing") });
    prusa.answer("GET /api/v1/status", { body: { printer: { state: "PAUSED", temp_nozzle: 200, temp_bed: 55 }, job: { progress: 80, name: "p.bgcode", time_remaining: 600 } } });
    clouds.anycubicPrinter.answer("GET /api/printer/ac-7/status", { body: { code: 0, data: { status: 4, nozzle_temp: 30, bed_temp: 25, progress: 10, print_name: "cube", remaining_time: 0 } } });
    const notJson = await startRecordingPeer({ fallback: { body: "<html>busy</html>", headers: { "content-type": "text/html" } } });
    const closed = await closedPort();
    const account = await saveCloudAccount(user, { platform: "anycubic_cloud", email: "a@example.com", accessToken: "ac-token" });
    const p = {
      octo: await insertPrinter(user), moon: await insertPrinter(user), prusa: await insertPrinter(user), bambu: await insertPrinter(user),
      anycubic: await insertPrinter(user), unlinked: await insertPrinter(user), notJson: await insertPrinter(user), closed: await insertPrinter(user),
      bambuCloud: await insertPrinter(user),
    };
    await insertEndpoint(user, p.octo, { firmware: "octoprint", host: hostOf(octo), api_key: await sealSecret("octo-key") });
    await insertEndpoint(user, p.moon, { firmware: "klipper", host: hostOf(moon) });
    await insertEndpoint(user, p.prusa, { firmware: "prusa_connect", host: hostOf(prusa), api_key: "plain-key" });
    await insertEndpoint(user, p.bambu, { firmware: "bambu", host: `127.0.0.1:${selfSigned.port}`, access_code: "12345678" });
    await insertEndpoint(user, p.anycubic, { firmware: "anycubic", host: "", cloud_account_id: account, cloud_id: "ac-7" });
    await insertEndpoint(user, p.unlinked, { firmware: "anycubic", host: "" });
    await insertEndpoint(user, p.notJson, { firmware: "octoprint", host: hostOf(notJson) });
    await insertEndpoint(user, p.closed, { firmware: "klipper", host: `127.0.0.1:${closed}` });
    await insertEndpoint(user, p.bambuCloud, { firmware: "bambu", host: `127.0.0.1:${selfSigned.port}`, cloud_account_id: account });
    const before = await countRows("printer_telemetry");
    const selfSignedSeen = selfSigned.requests.length;

    const records = byPrinter(await pollMonitoredPrinters(user));
    await notJson.close();

    const expected: [string, Partial<PrinterLiveStatus>][] = [
      [p.octo, { state: "printing", bedTemp: 60, hotendTemp: 215, progressPct: 26, jobName: "benchy.gcode", remainingMinutes: 20, consecutiveFailures: 0, cardColor: "green" }],
      [p.moon, { state: "printing", bedTemp: 70, hotendTemp: 240, progressPct: 50, jobName: "part.gcode", remainingMinutes: 10, consecutiveFailures: 0, cardColor: "green" }],
      [p.prusa, { state: "paused", progressPct: 80, remainingMinutes: 10, consecutiveFailures: 0, cardColor: "green" }],
      [p.bambu, { state: "unknown", bedTemp: null, consecutiveFailures: 0, cardColor: "green" }],
      [p.anycubic, { state: "error", hotendTemp: 30, progressPct: 10, jobName: "cube", consecutiveFailures: 1, cardColor: "red" }],
      [p.unlinked, { state: "offline", consecutiveFailures: 1, cardColor: "yellow" }],
      [p.notJson, { state: "offline", consecutiveFailures: 1, cardColor: "yellow" }],
      [p.closed, { state: "offline", jobName: null, consecutiveFailures: 1, cardColor: "yellow" }],
    ];
    for (const [id, fields] of expected) expect(records.get(id), id).toMatchObject(fields);
    expect(records.has(p.bambuCloud)).toBe(false);
    expect(records.size).toBe(expected.length);

    expect(octo.requestsTo("GET /api/printer")[0].headers["x-api-key"]).toBe("octo-key");
    expect(octo.requestsTo("GET /api/job")[0].headers["x-api-key"]).toBe("octo-key");
    expect(moon.requestsTo("GET /printer/objects/query")[0].url).toBe(
      "/printer/objects/query?print_stats&heater_bed&extruder&display_status&virtual_sdcard",
    );
    expect(prusa.requests[0].headers["x-api-key"]).toBe("plain-key");
    expect(clouds.anycubicPrinter.requests.at(-1)?.headers.authorization).toBe("Bearer ac-token");
    // The TLS handshake failed before any request reached the printer.
    expect(selfSigned.requests.length).toBe(selfSignedSeen);

    expect(await countRows("printer_telemetry")).toBe(before + expected.length);
    const telemetry = await query<{ state: string; progress: number; job_name: string }>("SELECT state, progress, job_name FROM printer_telemetry WHERE printer_id = ?", [p.octo]);
    expect(telemetry).toEqual([{ state: "printing", progress: 26, job_name: "benchy.gcode" }]);
    const seen = await query<{ printer_id: string; last_seen_at: string | null }>("SELECT printer_id, last_seen_at FROM printer_endpoints WHERE user_id = ?", [user]);
    const seenIds = seen.filter((r) => r.last_seen_at !== null).map((r) => r.printer_id).sort();
    expect(seenIds).toEqual([p.octo, p.moon, p.prusa, p.anycubic].sort());
  });

  it("a printer that never answers ends in the offline record, and the next pass runs", async () => {
    setPollLimits({ totalMs: 1_500, connectMs: 1_000 });
    const printer = await insertPrinter(user);
    const endpoint = await insertEndpoint(user, printer, { firmware: "klipper", host: hostOf(silent) });
    const [first] = await pollMonitoredPrinters(user);
    expect(first).toMatchObject({ printerId: printer, state: "offline", consecutiveFailures: 1 });
    await execute("UPDATE printer_endpoints SET host = ? WHERE id = ?", [hostOf(moon), endpoint]);
    moon.answer("GET /printer/objects/query", { body: moonraker("standby") });
    const [second] = await pollMonitoredPrinters(user);
    expect(second).toMatchObject({ state: "idle", consecutiveFailures: 0, cardColor: "green" });
  });

  it("a pass while another runs returns the current records without asking a printer", async () => {
    setPollLimits({ totalMs: 1_500, connectMs: 1_000 });
    const printer = await insertPrinter(user);
    await insertEndpoint(user, printer, { firmware: "klipper", host: hostOf(silent) });
    applyPushedStatus(printer, { printerId: printer, state: "idle", bedTemp: null, hotendTemp: null, progressPct: null, jobName: null, remainingMinutes: null, consecutiveFailures: 0, cardColor: "green", lastPollAt: new Date() });
    const seen = silent.requests.length;
    const running = pollMonitoredPrinters(user);
    const during = await pollMonitoredPrinters(user);
    expect(during.map((r) => r.state)).toEqual(["idle"]);
    await running;
    expect(silent.requests.length).toBe(seen + 1);
  });

  it("raises events on changes of state only, and counts failures until a good poll", async () => {
    const printer = await insertPrinter(user);
    await insertEndpoint(user, printer, { firmware: "klipper", host: hostOf(moon) });
    const closed = await closedPort();
    const steps: [string | null, Partial<PrinterLiveStatus>][] = [
      ["printing", { state: "printing", consecutiveFailures: 0 }],
      ["printing", { state: "printing" }],
      ["error", { state: "error", consecutiveFailures: 1, cardColor: "red" }],
      [null, { state: "offline", consecutiveFailures: 2, cardColor: "yellow" }],
      [null, { state: "offline", consecutiveFailures: 3, cardColor: "red" }],
      ["standby", { state: "idle", consecutiveFailures: 0, cardColor: "green" }],
    ];
    const eventsAfter: number[] = [];
    for (const [word, fields] of steps) {
      await execute("UPDATE printer_endpoints SET host = ? WHERE printer_id = ?", [word ? hostOf(moon) : `127.0.0.1:${closed}`, printer]);
      if (word) moon.answer("GET /printer/objects/query", { body: moonraker(word, "gear.gcode") });
      const [record] = await pollMonitoredPrinters(user);
      expect(record).toMatchObject(fields);
      eventsAfter.push(events.length);
    }
    expect(eventsAfter).toEqual([0, 0, 2, 2, 2, 2]);
    expect(events).toEqual([
      { type: "printer_error", printerId: printer, error: "State changed to error" },
      { type: "printer_finished", printerId: printer, jobFileName: "gear.gcode" },
    ]);
    expect(getAllPrinterStatuses().find((r) => r.printerId === printer)?.state).toBe("idle");
  });

  it("with monitoring configurations, polls those through the core and only them, falling back to the endpoint when offline", async () => {
    octo.answer("GET /api/printer", { body: octoPrinter({ error: true }) });
    octo.answer("GET /api/job", { body: octoJob });
    moon.answer("GET /printer/objects/query", { body: moonraker("paused") });
    const closed = await closedPort();
    const configured = await insertPrinter(user);
    const viaEndpoint = await insertPrinter(user);
    const noEndpoint = await insertPrinter(user);
    const endpointOnly = await insertPrinter(user);
    await insertMonitorConfig(user, configured, { protocol: "octoprint", base_url: octo.origin, api_key: await sealSecret("cfg-key") });
    await insertMonitorConfig(user, viaEndpoint, { protocol: "moonraker", base_url: `http://127.0.0.1:${closed}` });
    await insertEndpoint(user, viaEndpoint, { firmware: "klipper", host: hostOf(moon) });
    await insertMonitorConfig(user, noEndpoint, { protocol: "octoprint", base_url: `http://127.0.0.1:${closed}` });
    await insertEndpoint(user, endpointOnly, { firmware: "prusa_connect", host: hostOf(prusa) });
    const previous: PrinterLiveStatus = { printerId: noEndpoint, state: "printing", bedTemp: 1, hotendTemp: 2, progressPct: 3, jobName: "kept", remainingMinutes: 4, consecutiveFailures: 0, cardColor: "green", lastPollAt: new Date() };
    applyPushedStatus(noEndpoint, previous);
    const prusaSeen = prusa.requests.length;

    const records = byPrinter(await pollMonitoredPrinters(user));

    expect(records.get(configured)).toMatchObject({ state: "error", consecutiveFailures: 1, cardColor: "red", jobName: "benchy.gcode" });
    expect(octo.requests.at(-1)?.headers["x-api-key"]).toBe("cfg-key");
    expect(records.get(viaEndpoint)).toMatchObject({ state: "paused", consecutiveFailures: 0 });
    expect(records.get(noEndpoint)).toMatchObject({ state: "offline", consecutiveFailures: 0, cardColor: "red" });
    expect(getAllPrinterStatuses().find((r) => r.printerId === noEndpoint)).toMatchObject({ jobName: "kept" });
    expect(records.has(endpointOnly)).toBe(false);
    expect(prusa.requests.length).toBe(prusaSeen);
    expect(events).toEqual([]);
    expect(await countRows("printer_telemetry", "printer_id IN (?, ?, ?)", [configured, viaEndpoint, noEndpoint])).toBe(3 + 1);
  });

  it("a pushed record raises the events under its own text and is written as telemetry", async () => {
    const printer = await insertPrinter(user);
    const push = (state: PrinterLiveStatus["state"], jobName: string | null) =>
      applyPushedStatus(printer, { printerId: printer, state, bedTemp: 20, hotendTemp: 21, progressPct: 40, jobName, remainingMinutes: null, consecutiveFailures: 0, cardColor: "green", lastPollAt: new Date() });
    push("printing", "plate_2");
    push("error", null);
    await waitUntil(async () => expect(await countRows("printer_telemetry", "printer_id = ?", [printer])).toBe(2));
    expect(events).toEqual([
      { type: "printer_error", printerId: printer, error: "MQTT state changed to error" },
      { type: "printer_finished", printerId: printer, jobFileName: "plate_2" },
    ]);
  });

  it("a second start while running keeps the first interval and user", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const other = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    const mine = await insertPrinter(user);
    const theirs = await insertPrinter(other);
    await insertEndpoint(user, mine, { firmware: "klipper", host: hostOf(moon) });
    await insertEndpoint(other, theirs, { firmware: "klipper", host: hostOf(moon) });
    moon.answer("GET /printer/objects/query", { body: moonraker("standby") });
    startPrinterMonitor(user, 60_000);
    startPrinterMonitor(other, 1_000);
    expect(isPrinterMonitorRunning()).toBe(true);
    await waitUntil(() => expect(getAllPrinterStatuses().map((r) => r.printerId)).toEqual([mine]));
    vi.advanceTimersByTime(1_000);
    await new Promise((r) => setTimeout(r, 300));
    expect(getAllPrinterStatuses().map((r) => r.printerId)).toEqual([mine]);
    const seen = moon.requests.length;
    vi.advanceTimersByTime(59_000);
    await waitUntil(() => expect(moon.requests.length).toBe(seen + 1));
    expect(getAllPrinterStatuses().map((r) => r.printerId)).toEqual([mine]);
    stopPrinterMonitor();
    expect(isPrinterMonitorRunning()).toBe(false);
  });
});
