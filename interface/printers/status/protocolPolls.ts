// One status request per printer protocol, over the host's HTTP facility.
// Every request has a connect limit and an overall limit, so a printer that
// accepts the connection and never answers still ends in its failure record.
import { fetch as hostFetch } from "../../shell/host/http";
import { openOptionalSecret } from "../../shell/secrets";
import { cloudApiBase } from "../clouds/cloudSettings";
import { connectedCloudToken } from "../clouds/cloudAccounts";
import { offlineRecord, recordOf, unknownRecord, type PrinterLiveStatus, type Reading } from "./liveStatus";
import type { PrinterEndpointRow } from "./monitoredRows";
import { readAnycubicCloud, readBambu, readMoonraker, readOctoPrint, readPrusaLink } from "./protocolMappings";

export interface PollLimits {
  connectMs: number;
  totalMs: number;
  cloudConnectMs: number;
  cloudTotalMs: number;
}

const DEFAULT_LIMITS: PollLimits = { connectMs: 5_000, totalMs: 10_000, cloudConnectMs: 10_000, cloudTotalMs: 15_000 };
let limits: PollLimits = { ...DEFAULT_LIMITS };

/** Shorter limits for tests of silent printers; no argument restores the defaults. */
export function setPollLimits(next?: Partial<PollLimits>): void {
  limits = { ...DEFAULT_LIMITS, ...next };
}

async function getJson(url: string, headers: Record<string, string>, cloud = false): Promise<unknown> {
  const response = await hostFetch(url, {
    method: "GET",
    headers,
    connectTimeoutMs: cloud ? limits.cloudConnectMs : limits.connectMs,
    timeoutMs: cloud ? limits.cloudTotalMs : limits.totalMs,
    maxBodyBytes: 1024 * 1024,
    responseType: "text",
  });
  if (!response.ok) throw new Error(`HTTP ${response.status} from ${url}`);
  return response.json();
}

const hostOf = (endpoint: PrinterEndpointRow) => endpoint.host.replace(/\/+$/, "");

async function keyHeader(stored: string | null): Promise<Record<string, string>> {
  const key = await openOptionalSecret(stored);
  return key ? { "X-Api-Key": key } : {};
}

async function pollOctoPrint(endpoint: PrinterEndpointRow): Promise<Reading> {
  const headers = await keyHeader(endpoint.api_key);
  const base = `http://${hostOf(endpoint)}`;
  const [printer, job] = await Promise.all([getJson(`${base}/api/printer`, headers), getJson(`${base}/api/job`, headers)]);
  return readOctoPrint(printer, job);
}

async function pollMoonraker(endpoint: PrinterEndpointRow): Promise<Reading> {
  const query = "print_stats&heater_bed&extruder&display_status&virtual_sdcard";
  return readMoonraker(await getJson(`http://${hostOf(endpoint)}/printer/objects/query?${query}`, {}));
}

async function pollBambuHttps(endpoint: PrinterEndpointRow): Promise<Reading> {
  const code = await openOptionalSecret(endpoint.access_code);
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (code) headers.Authorization = `Bearer ${code}`;
  return readBambu(await getJson(`https://${hostOf(endpoint)}/api/v1/status`, headers));
}

async function pollPrusaLink(endpoint: PrinterEndpointRow): Promise<Reading> {
  return readPrusaLink(await getJson(`http://${hostOf(endpoint)}/api/v1/status`, await keyHeader(endpoint.api_key)));
}

class NoCloudLink extends Error {}

async function pollAnycubicCloud(endpoint: PrinterEndpointRow): Promise<Reading> {
  if (!endpoint.cloud_account_id || !endpoint.cloud_id) throw new NoCloudLink("no cloud link");
  const token = await connectedCloudToken(endpoint.user_id, endpoint.cloud_account_id);
  if (!token) throw new NoCloudLink("no usable cloud token");
  const base = await cloudApiBase("anycubic_printer_api");
  const url = `${base}/printer/${encodeURIComponent(endpoint.cloud_id)}/status`;
  return readAnycubicCloud(await getJson(url, { Authorization: `Bearer ${token}`, "Content-Type": "application/json" }, true));
}

type Poll = (endpoint: PrinterEndpointRow) => Promise<Reading>;

const POLLS: Record<string, { poll: Poll; failure: (id: string) => PrinterLiveStatus }> = {
  octoprint: { poll: pollOctoPrint, failure: offlineRecord },
  klipper: { poll: pollMoonraker, failure: offlineRecord },
  bambu: { poll: pollBambuHttps, failure: unknownRecord },
  prusa_connect: { poll: pollPrusaLink, failure: offlineRecord },
  anycubic: { poll: pollAnycubicCloud, failure: offlineRecord },
};

/** The endpoint's live status by its firmware's protocol; failures become the protocol's failure record. */
export async function pollByFirmware(endpoint: PrinterEndpointRow): Promise<PrinterLiveStatus> {
  const protocol = POLLS[endpoint.firmware];
  if (!protocol) return unknownRecord(endpoint.printer_id);
  try {
    return recordOf(endpoint.printer_id, await protocol.poll(endpoint));
  } catch {
    return protocol.failure(endpoint.printer_id);
  }
}
