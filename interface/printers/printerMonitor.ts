// The interface's printer status service: one live record per printer in
// memory, a poll pass per interval while a user is signed in, business events
// when a printer's state changes, and a telemetry sample per result.
import { invoke } from "../shell/host";
import { eventBus } from "../shell/notices/eventBus";
import { openOptionalSecret } from "../shell/secrets";
import { recordOf, statusColor, type PrinterLiveStatus } from "./status/liveStatus";
import {
  enabledEndpoints,
  enabledMonitorConfigs,
  firstEnabledEndpoint,
  markEndpointSeen,
  type MonitorConfigRow,
  type PrinterEndpointRow,
} from "./status/monitoredRows";
import { readCoreStatus } from "./status/protocolMappings";
import { pollByFirmware } from "./status/protocolPolls";
import { pruneTelemetry, writeTelemetry } from "./status/telemetry";

export { statusColor, type PrinterLiveStatus } from "./status/liveStatus";
export { getPrinterJobHistory, getTemperatureHistory } from "./status/telemetry";

const TELEMETRY_PRUNE_EVERY_MS = 3_600_000;

const statusMap = new Map<string, PrinterLiveStatus>();
let timer: ReturnType<typeof setInterval> | null = null;
let pruneTimer: ReturnType<typeof setInterval> | null = null;
let intervalMs = 30_000;
let monitoredUser: string | null = null;
let busy = false;
let passDone: Promise<unknown> = Promise.resolve();

const ignore = () => {};

export function getAllPrinterStatuses(): PrinterLiveStatus[] {
  return [...statusMap.values()];
}

/** Forgets every record (a test starts afresh). */
export function clearPrinterStatusesForTests(): void {
  statusMap.clear();
}

const previousFailures = (printerId: string) => statusMap.get(printerId)?.consecutiveFailures ?? 0;
const countsAsFailure = (state: string) => state === "offline" || state === "error";

async function pollEndpoint(endpoint: PrinterEndpointRow): Promise<PrinterLiveStatus> {
  const id = endpoint.printer_id;
  try {
    const polled = await pollByFirmware(endpoint);
    const failures = countsAsFailure(polled.state) ? previousFailures(id) + 1 : 0;
    if (polled.state !== "offline" && polled.state !== "unknown") await markEndpointSeen(endpoint.id).catch(ignore);
    return { ...polled, consecutiveFailures: failures, cardColor: statusColor(polled.state, failures) };
  } catch {
    const failures = previousFailures(id) + 1;
    const record = recordOf(id, { state: "offline", bedTemp: null, hotendTemp: null, progressPct: null, jobName: null, remainingMinutes: null });
    return { ...record, consecutiveFailures: failures, cardColor: statusColor("offline", failures) };
  }
}

async function pollPrinterById(printerId: string): Promise<PrinterLiveStatus> {
  const endpoint = await firstEnabledEndpoint(printerId).catch(() => null);
  if (!endpoint) {
    const none = recordOf(printerId, { state: "offline", bedTemp: null, hotendTemp: null, progressPct: null, jobName: null, remainingMinutes: null });
    return { ...none, consecutiveFailures: 0, cardColor: "red" };
  }
  const record = await pollEndpoint(endpoint);
  statusMap.set(printerId, record);
  return record;
}

async function pollMonitorConfig(config: MonitorConfigRow): Promise<PrinterLiveStatus> {
  let record: PrinterLiveStatus | null;
  try {
    const apiKey = await openOptionalSecret(config.api_key);
    const answer = await invoke("poll_printer_once", { printerId: config.printer_id, protocol: config.protocol, baseUrl: config.base_url, apiKey });
    record = recordOf(config.printer_id, readCoreStatus(answer));
  } catch {
    record = null;
  }
  if (!record || record.state === "offline") return pollPrinterById(config.printer_id);
  const failures = record.state === "error" ? previousFailures(config.printer_id) + 1 : 0;
  const stored = { ...record, consecutiveFailures: failures, cardColor: statusColor(record.state, failures) };
  statusMap.set(config.printer_id, stored);
  return stored;
}

/** Stores the record and raises the events its change of state means. */
function storeAndAnnounce(record: PrinterLiveStatus, errorText: string): void {
  const previous = statusMap.get(record.printerId);
  statusMap.set(record.printerId, record);
  if (!previous || previous.state === record.state) return;
  if (record.state === "error") eventBus.emit({ type: "printer_error", printerId: record.printerId, error: errorText });
  if (previous.state === "printing" && (record.state === "idle" || record.state === "error")) {
    eventBus.emit({ type: "printer_finished", printerId: record.printerId, jobFileName: previous.jobName ?? "" });
  }
}

async function runPass(userId: string | null): Promise<PrinterLiveStatus[]> {
  const configs = await enabledMonitorConfigs(userId).catch(() => [] as MonitorConfigRow[]);
  if (configs.length > 0) {
    const records = await Promise.all(configs.map(pollMonitorConfig));
    await writeTelemetry(records).catch(ignore);
    return records;
  }
  const endpoints = (await enabledEndpoints(userId)).filter((e) => !(e.firmware === "bambu" && e.cloud_account_id));
  if (endpoints.length === 0) return [];
  const records = await Promise.all(endpoints.map(pollEndpoint));
  for (const record of records) storeAndAnnounce(record, "State changed to error");
  await writeTelemetry(records).catch(ignore);
  return records;
}

/** One poll pass; while another runs, the current records at once. */
export async function pollMonitoredPrinters(userId?: string): Promise<PrinterLiveStatus[]> {
  if (busy) return getAllPrinterStatuses();
  busy = true;
  const pass = runPass(userId ?? monitoredUser);
  passDone = pass.catch(ignore);
  try {
    return await pass;
  } catch (error) {
    console.error("[PrinterMonitor] pollAll error:", error);
    return getAllPrinterStatuses();
  } finally {
    busy = false;
  }
}

export function isPollPassRunning(): boolean {
  return busy;
}

/** Resolves when the pass running now (if any) has ended. */
export function pollPassSettled(): Promise<void> {
  return passDone.then(ignore);
}

/** A record that arrived from outside a poll (the printers' MQTT reports). */
export function applyPushedStatus(printerId: string, record: PrinterLiveStatus): void {
  const own = { ...record, printerId };
  storeAndAnnounce(own, "MQTT state changed to error");
  writeTelemetry([own]).catch(ignore);
}

/** Starts the periodic poll unless it already runs. */
export function startPrinterMonitor(userId?: string, everyMs = 30_000): void {
  if (timer) return;
  if (userId) monitoredUser = userId;
  intervalMs = everyMs;
  void pollMonitoredPrinters();
  timer = setInterval(() => void pollMonitoredPrinters(), intervalMs);
  const prune = () => void pruneTelemetry().catch(ignore);
  prune();
  pruneTimer = setInterval(prune, TELEMETRY_PRUNE_EVERY_MS);
  console.info(`[PrinterMonitor] Started — polling every ${intervalMs}ms`);
}

/** Stops the periodic poll; the records stay. */
export function stopPrinterMonitor(): void {
  if (!timer) return;
  clearInterval(timer);
  if (pruneTimer) clearInterval(pruneTimer);
  timer = null;
  pruneTimer = null;
  monitoredUser = null;
  console.info("[PrinterMonitor] Stopped");
}

export function isPrinterMonitorRunning(): boolean {
  return timer !== null;
}
