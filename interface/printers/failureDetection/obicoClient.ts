// The failure-detection client: the server's printers, predictions, pausing
// and snapshots, plus the settings, mappings and detection records.
import { getBackoffState, obicoRequest, resetBackoff } from "./obicoRequest";
import type { ObicoConfig } from "./obicoSettings";

export { getBackoffState, resetBackoff, setObicoFetch, type BackoffState, type ObicoFetch } from "./obicoRequest";
export { getObicoConfig, saveObicoConfig, type ObicoConfig } from "./obicoSettings";
export {
  getPrinterMappings,
  getRecentDetections,
  MappingNeedsEndpoint,
  resolveDetection,
  saveDetection,
  savePrinterMapping,
  type Detection,
  type PrinterMapping,
} from "./obicoDetections";

export interface Prediction {
  is_failing: boolean;
  confidence: number;
  failure_type: string;
  snapshot_url: string | null;
}

export interface ObicoPrinter {
  id: string | number;
  name?: string;
  [field: string]: unknown;
}

const printerPath = (id: string | number, rest = "") => `/api/v1/printers/${encodeURIComponent(String(id))}/${rest}`;

export async function testConnection(config: ObicoConfig): Promise<boolean> {
  try {
    await obicoRequest(config.server_url, config.api_key, "GET", "/api/v1/printers/");
    return true;
  } catch {
    return false;
  }
}

export async function getObicoPrinters(config: ObicoConfig): Promise<ObicoPrinter[]> {
  const answer = await obicoRequest<unknown>(config.server_url, config.api_key, "GET", "/api/v1/printers/");
  if (!Array.isArray(answer)) throw new Error("[ObicoClient] Unexpected answer: the printer list is not a list");
  return answer as ObicoPrinter[];
}

export async function checkForFailures(config: ObicoConfig, obicoPrinterId: string): Promise<Prediction> {
  const answer = await obicoRequest<Record<string, unknown>>(config.server_url, config.api_key, "GET", printerPath(obicoPrinterId, "prediction/"));
  if (typeof answer !== "object" || answer === null) throw new Error("[ObicoClient] Unexpected answer: no prediction");
  const confidence = Number(answer.confidence);
  return {
    is_failing: answer.is_failing === true,
    confidence: Number.isFinite(confidence) ? Math.min(1, Math.max(0, confidence)) : 0,
    failure_type: typeof answer.failure_type === "string" ? answer.failure_type : "other",
    snapshot_url: typeof answer.snapshot_url === "string" ? answer.snapshot_url : null,
  };
}

export async function pausePrint(config: ObicoConfig, obicoPrinterId: string): Promise<void> {
  await obicoRequest(config.server_url, config.api_key, "POST", printerPath(obicoPrinterId, "pause/"));
}

export async function captureSnapshot(config: ObicoConfig, obicoPrinterId: string): Promise<string | null> {
  try {
    const answer = await obicoRequest<{ snapshot_url?: unknown }>(config.server_url, config.api_key, "GET", printerPath(obicoPrinterId, "snapshot/"));
    return typeof answer?.snapshot_url === "string" ? answer.snapshot_url : null;
  } catch {
    return null;
  }
}

const direct = (address: string, key: string): ObicoConfig => ({
  server_url: address,
  api_key: key,
  polling_interval_s: 15,
  auto_pause_threshold: 0.9,
  enabled: true,
});

/** The same operations taking the server address and key directly. */
export const obicoClient = {
  healthCheck: (address: string, key: string) => testConnection(direct(address, key)),
  listPrinters: (address: string, key: string) => getObicoPrinters(direct(address, key)),
  getDetectionStatus: (address: string, key: string, obicoPrinterId: string) => checkForFailures(direct(address, key), obicoPrinterId),
  pausePrint: (address: string, key: string, obicoPrinterId: string) => pausePrint(direct(address, key), obicoPrinterId),
  resetBackoff,
  getBackoffState,
};
