// The rows the status service polls: enabled monitoring configurations and
// enabled printer endpoints, of one account or of all. Keys and access codes
// stay as stored here (possibly sealed); a poll opens them when it needs them.
import { execute, query } from "../../shell/data/db";

export type MonitorConfigRow = {
  id: string;
  user_id: string;
  printer_id: string;
  protocol: "octoprint" | "moonraker";
  base_url: string;
  api_key: string | null;
  poll_interval_seconds: number | null;
  webcam_url: string | null;
  enabled: number;
};

export type PrinterEndpointRow = {
  id: string;
  user_id: string;
  printer_id: string;
  firmware: string;
  host: string;
  api_key: string | null;
  serial: string | null;
  access_code: string | null;
  webcam_url: string | null;
  enabled: number;
  last_seen_at: string | null;
  cloud_account_id: string | null;
  cloud_id: string | null;
};

const ENDPOINT_COLUMNS =
  "id, user_id, printer_id, firmware, host, api_key, serial, access_code, webcam_url, enabled, last_seen_at, cloud_account_id, cloud_id";

const scoped = (userId: string | null) => (userId ? { where: " AND user_id = ?", params: [userId] } : { where: "", params: [] });

export function enabledMonitorConfigs(userId: string | null): Promise<MonitorConfigRow[]> {
  const s = scoped(userId);
  return query<MonitorConfigRow>(`SELECT * FROM printer_monitor_config WHERE enabled = 1${s.where} ORDER BY rowid`, s.params);
}

export function enabledEndpoints(userId: string | null): Promise<PrinterEndpointRow[]> {
  const s = scoped(userId);
  return query<PrinterEndpointRow>(
    `SELECT ${ENDPOINT_COLUMNS} FROM printer_endpoints WHERE enabled = 1${s.where} ORDER BY created_at, id`,
    s.params,
  );
}

/** The printer's first enabled endpoint, by creation and then id. */
export async function firstEnabledEndpoint(printerId: string): Promise<PrinterEndpointRow | null> {
  const rows = await query<PrinterEndpointRow>(
    `SELECT ${ENDPOINT_COLUMNS} FROM printer_endpoints WHERE printer_id = ? AND enabled = 1 ORDER BY created_at, id LIMIT 1`,
    [printerId],
  );
  return rows[0] ?? null;
}

export async function markEndpointSeen(endpointId: string): Promise<void> {
  await execute("UPDATE printer_endpoints SET last_seen_at = datetime('now') WHERE id = ?", [endpointId]);
}
