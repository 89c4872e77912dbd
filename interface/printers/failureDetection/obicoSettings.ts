// The failure-detection server's settings: five "obico" rows of
// integrations_config, the API key stored under the printer-cloud token cipher.
import { v4 as uuidv4 } from "uuid";
import { query, transaction } from "../../shell/data/db";
import { decryptToken, encryptToken } from "../clouds/tokenCipher";

export interface ObicoConfig {
  server_url: string;
  api_key: string;
  polling_interval_s: number;
  auto_pause_threshold: number;
  enabled: boolean;
}

export const OBICO_SERVICE = "obico";
export const DEFAULT_POLLING_INTERVAL_S = 15;
export const DEFAULT_AUTO_PAUSE_THRESHOLD = 0.9;

export const MIN_INTERVAL_S = 5;
export const MAX_INTERVAL_S = 300;

/** The typed interval as whole seconds within the field's range (below the least becomes the least). */
export function intervalSeconds(typed: string): number {
  const value = Math.round(Number(typed));
  if (typed.trim() === "" || !Number.isFinite(value)) return MIN_INTERVAL_S;
  return Math.min(MAX_INTERVAL_S, Math.max(MIN_INTERVAL_S, value));
}

/** The rows as stored, the key opened (a value that does not open is used as it stands). */
export async function readObicoRows(): Promise<Map<string, string>> {
  const rows = await query<{ config_key: string; config_value: string; encrypted: number }>(
    "SELECT config_key, config_value, encrypted FROM integrations_config WHERE service_name = ?",
    [OBICO_SERVICE],
  );
  const values = new Map<string, string>();
  for (const row of rows) {
    let value = row.config_value;
    if (row.config_key === "api_key" && value !== "") value = await decryptToken(value).catch(() => value);
    values.set(row.config_key, value);
  }
  return values;
}

/** The settings as the section shows them, whatever is filled in. */
export function configOfRows(values: Map<string, string>): ObicoConfig {
  const interval = Number.parseInt(values.get("polling_interval_s") ?? "15", 10);
  const threshold = Number.parseFloat(values.get("auto_pause_threshold") ?? "0.90");
  const enabled = values.get("enabled");
  return {
    server_url: values.get("server_url") ?? "",
    api_key: values.get("api_key") ?? "",
    polling_interval_s: Number.isFinite(interval) ? interval : DEFAULT_POLLING_INTERVAL_S,
    auto_pause_threshold: Number.isFinite(threshold) ? threshold : DEFAULT_AUTO_PAUSE_THRESHOLD,
    enabled: enabled !== "0" && enabled !== "false",
  };
}

/** The settings, or null when there are none or the address or key is empty. */
export async function getObicoConfig(): Promise<ObicoConfig | null> {
  const values = await readObicoRows();
  if (values.size === 0) return null;
  const config = configOfRows(values);
  return config.server_url && config.api_key ? config : null;
}

export async function saveObicoConfig(config: ObicoConfig): Promise<void> {
  if (!Number.isInteger(config.polling_interval_s) || config.polling_interval_s < 1) {
    throw new Error(`Polling interval must be a whole number of seconds, not ${String(config.polling_interval_s)}`);
  }
  if (!Number.isFinite(config.auto_pause_threshold) || config.auto_pause_threshold < 0 || config.auto_pause_threshold > 1) {
    throw new Error(`Auto-pause threshold must be between 0 and 1, not ${String(config.auto_pause_threshold)}`);
  }
  const key = config.api_key === "" ? "" : await encryptToken(config.api_key);
  const rows: [string, string, number][] = [
    ["server_url", config.server_url, 0],
    ["api_key", key, 1],
    ["polling_interval_s", String(config.polling_interval_s), 0],
    ["auto_pause_threshold", String(config.auto_pause_threshold), 0],
    ["enabled", config.enabled ? "1" : "0", 0],
  ];
  await transaction(
    rows.map(([configKey, value, encrypted]) => ({
      sql: `INSERT INTO integrations_config (id, service_name, config_key, config_value, encrypted, updated_at)
            VALUES (?, ?, ?, ?, ?, ?)
            ON CONFLICT (service_name, config_key) DO UPDATE SET config_value = excluded.config_value, updated_at = excluded.updated_at`,
      params: [uuidv4(), OBICO_SERVICE, configKey, value, encrypted, new Date().toISOString()],
    })),
  );
}
