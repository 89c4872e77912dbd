// Each account's e-invoicing configuration, and the service addresses of the
// three environments (settings, so that a mirror or a local peer can stand in).
import { v4 as uuidv4 } from "uuid";
import { execute, query, type Row, type SqlValue } from "../shell/data/db";
import { requireModuleLevel } from "../shell/permissions/permissions";

export { isKsefEnabled } from "./ksefStatus";

export type KsefEnvironment = "production" | "demo" | "test";

/** The service's hosts, as the window's grant admits them. */
export const ksefEnvironments: Record<KsefEnvironment, string> = {
  production: "https://ksef.mf.gov.pl",
  demo: "https://ksef-demo.mf.gov.pl",
  test: "https://ksef-test.mf.gov.pl",
};
export const KSEF_SETTING_SERVICE = "ksef";
/** integrations_config key of an environment's base address. */
export const ksefBaseUrlKey = (environment: KsefEnvironment) => `base_url_${environment}`;

export interface KsefConfig extends Row {
  id: string;
  user_id: string;
  enabled: number;
  authentication_method: "token" | "certificate";
  encrypted_token: string | null;
  nip: string;
  environment: KsefEnvironment;
  certificate_path: string | null;
  schema_version: string;
  created_at: string;
  updated_at: string;
}

export interface KsefConfigFields {
  enabled?: boolean;
  authentication_method?: "token" | "certificate";
  encrypted_token?: string;
  nip?: string;
  environment?: KsefEnvironment;
  certificate_path?: string;
  schema_version?: string;
}

const isEnvironment = (value: unknown): value is KsefEnvironment =>
  typeof value === "string" && Object.prototype.hasOwnProperty.call(ksefEnvironments, value);

/** The base address of an environment; one without an address uses the test one. */
export async function ksefBaseUrl(environment: string | null | undefined): Promise<string> {
  const env: KsefEnvironment = isEnvironment(environment) ? environment : "test";
  const rows = await query<{ config_value: string }>(
    "SELECT config_value FROM integrations_config WHERE service_name = ? AND config_key = ?",
    [KSEF_SETTING_SERVICE, ksefBaseUrlKey(env)],
  );
  const value = (rows[0]?.config_value ?? "").trim();
  if (!value) return ksefEnvironments[env];
  if (!/^https?:\/\/[^\s/?#]+(\/[^\s?#]*)?$/.test(value)) throw new Error(`KSeF base address is not an http(s) address: ${value}`);
  return value.replace(/\/+$/, "");
}

/** The account's configuration (the first row found), or null. */
export async function getKsefConfig(accountId: string): Promise<KsefConfig | null> {
  const rows = await query<KsefConfig>("SELECT * FROM ksef_config WHERE user_id = ? ORDER BY created_at, rowid LIMIT 1", [accountId]);
  return rows[0] ?? null;
}

const FIELDS = ["enabled", "authentication_method", "encrypted_token", "nip", "environment", "certificate_path", "schema_version"] as const;

/** Updates the given fields of the account's row, or inserts one with defaults for the rest; needs the edit right on "ksef". */
export async function saveKsefConfig(accountId: string, fields: KsefConfigFields): Promise<void> {
  await requireModuleLevel(accountId, "ksef", "edit");
  if (fields.environment !== undefined && !isEnvironment(fields.environment)) throw new Error(`Unknown KSeF environment: ${String(fields.environment)}`);
  const value = (field: (typeof FIELDS)[number]): SqlValue =>
    field === "enabled" ? (fields.enabled ? 1 : 0) : ((fields[field] as string | undefined) ?? null);
  const existing = await getKsefConfig(accountId);
  if (existing) {
    const given = FIELDS.filter((f) => fields[f] !== undefined);
    if (given.length === 0) return;
    const result = await execute(`UPDATE ksef_config SET ${given.map((f) => `${f} = ?`).join(", ")} WHERE id = ? AND user_id = ?`, [
      ...given.map(value),
      existing.id,
      accountId,
    ]);
    if (result.rowsAffected !== 1) throw new Error("KSeF configuration was not saved");
    return;
  }
  await execute(
    `INSERT INTO ksef_config (id, user_id, enabled, authentication_method, encrypted_token, nip, environment, certificate_path, schema_version)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [
      uuidv4(),
      accountId,
      fields.enabled ? 1 : 0,
      fields.authentication_method ?? "token",
      fields.encrypted_token ?? "",
      fields.nip ?? "",
      fields.environment ?? "test",
      fields.certificate_path ?? "",
      fields.schema_version ?? "FA(2)",
    ],
  );
}
