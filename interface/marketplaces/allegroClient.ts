// The account's Allegro sign-in: its configuration row (secret and tokens
// sealed) and the two requests of the device authorization grant, sent
// through the core's `allegro_post`.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { invoke } from "../shell/host";
import { openAccountSecret, sealAccountSecret } from "./accountSecrets";
import { basicAuthorization, formEncode } from "./authCode";
import { allegroHosts } from "./marketplaceHosts";

export const allegroEndpoints = {
  production: { device: `${allegroHosts.production.signIn}/auth/oauth/device`, token: `${allegroHosts.production.signIn}/auth/oauth/token` },
  sandbox: { device: `${allegroHosts.sandbox.signIn}/auth/oauth/device`, token: `${allegroHosts.sandbox.signIn}/auth/oauth/token` },
} as const;

/** "Basic " and base64 of the trimmed id, ":" and secret (refused beyond Latin-1). */
export const basicAuthHeader = basicAuthorization;

export interface AllegroConfig {
  client_id: string;
  client_secret: string;
  access_token: string | null;
  refresh_token: string | null;
  token_expires_at: string | null;
  sandbox: boolean;
  enabled: boolean;
}

export type AllegroConfigChanges = Partial<AllegroConfig>;

export interface AllegroDeviceCode {
  device_code: string;
  user_code: string;
  verification_uri: string;
  verification_uri_complete: string;
  expires_in: number;
  interval: number;
}

export interface AllegroTokens {
  access_token: string;
  refresh_token: string;
  expires_in: number;
}

const textOrNull = (value: unknown): string | null => (value === null || value === undefined || value === "" ? null : String(value));
const endpointsOf = (config: Pick<AllegroConfig, "sandbox">) => (config.sandbox ? allegroEndpoints.sandbox : allegroEndpoints.production);

/** The account's configuration with its secrets opened, or null (no row, or the read failed). */
export async function loadAllegroConfig(userId: string): Promise<AllegroConfig | null> {
  try {
    const [row] = await query("SELECT * FROM allegro_config WHERE user_id = ?", [userId]);
    if (!row) return null;
    const [secret, access, refresh] = await Promise.all(
      [row.client_secret, row.access_token, row.refresh_token].map((v) => openAccountSecret(textOrNull(v))),
    );
    return {
      client_id: String(row.client_id ?? "").trim(),
      client_secret: (secret ?? "").trim(),
      access_token: access,
      refresh_token: refresh,
      token_expires_at: textOrNull(row.token_expires_at),
      sandbox: Number(row.sandbox) === 1,
      enabled: Number(row.enabled) === 1,
    };
  } catch (error) {
    console.warn("[Allegro] Loading the configuration failed:", error instanceof Error ? error.message : String(error));
    return null;
  }
}

/**
 * Writes the changes over the stored row (or a new one). Tokens not given are
 * cleared: a configuration save signs the account out of Allegro. The table
 * itself comes from the migrations only.
 */
export async function saveAllegroConfig(userId: string, changes: AllegroConfigChanges, now: Date = new Date()): Promise<void> {
  const stored = await loadAllegroConfig(userId);
  const at = now.toISOString();
  const flag = (given: boolean | undefined, kept: boolean) => ((given ?? kept) ? 1 : 0);
  if (stored) {
    const clientId = (changes.client_id ?? stored.client_id).trim();
    const clientSecret = (changes.client_secret ?? stored.client_secret).trim();
    await execute(
      `UPDATE allegro_config SET client_id = ?, client_secret = ?, access_token = ?, refresh_token = ?, token_expires_at = ?,
         sandbox = ?, enabled = ?, updated_at = ? WHERE user_id = ?`,
      [clientId, await sealAccountSecret(clientSecret), await sealAccountSecret(changes.access_token ?? null),
        await sealAccountSecret(changes.refresh_token ?? null), changes.token_expires_at ?? null,
        flag(changes.sandbox, stored.sandbox), flag(changes.enabled, stored.enabled), at, userId],
    );
    return;
  }
  await execute(
    `INSERT INTO allegro_config (id, user_id, client_id, client_secret, sandbox, enabled, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)`,
    [uuidv4(), userId, (changes.client_id ?? "").trim(), await sealAccountSecret((changes.client_secret ?? "").trim()),
      changes.sandbox ? 1 : 0, changes.enabled ? 1 : 0, at],
  );
}

interface PostReply {
  status: number;
  body: string;
}

const allegroPost = (url: string, authHeader: string) => invoke<PostReply>("allegro_post", { url, authHeader });

const parseJson = (body: string): unknown => {
  try {
    return JSON.parse(body);
  } catch {
    return undefined;
  }
};

const record = (value: unknown): Record<string, unknown> => (value && typeof value === "object" ? (value as Record<string, unknown>) : {});
const nonEmpty = (value: unknown): value is string => typeof value === "string" && value !== "";
const failureText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function deviceRefusal(status: number, body: string): string {
  const parsed = parseJson(body);
  const reply = record(parsed);
  if (parsed !== undefined && reply.error !== undefined) {
    const detail = [reply.error_description, reply.message].find(nonEmpty);
    return `${String(reply.error)}: ${detail ?? ""}`;
  }
  const first = Array.isArray(reply.errors) ? record(reply.errors[0]) : null;
  if (first && first.message !== undefined) return String(first.message);
  return `HTTP ${status}: ${body.slice(0, 500)}`;
}

/** Asks Allegro for a device code; every failure is a returned text. */
export async function requestAllegroDeviceCode(config: AllegroConfig): Promise<AllegroDeviceCode | string> {
  const clientId = config.client_id.trim();
  const clientSecret = config.client_secret.trim();
  if (!clientId || !clientSecret) return "Client ID i Client Secret nie mogą być puste";
  const url = `${endpointsOf(config).device}?client_id=${encodeURIComponent(clientId)}`;
  try {
    console.info("[Allegro] Requesting device code from:", url);
    const reply = await allegroPost(url, basicAuthHeader(clientId, clientSecret));
    console.info("[Allegro] Response status:", reply.status);
    if (reply.status < 200 || reply.status > 299) {
      console.warn("[Allegro] Device code request failed:", reply.status, reply.body);
      return deviceRefusal(reply.status, reply.body);
    }
    const parsed = parseJson(reply.body);
    if (parsed === undefined) return "Nieprawidłowa odpowiedź z Allegro (nie JSON)";
    const answer = record(parsed);
    if (!nonEmpty(answer.device_code) || !nonEmpty(answer.user_code)) {
      console.warn("[Allegro] Invalid device code response:", reply.body);
      return "Nieprawidłowa odpowiedź z Allegro: brak device_code lub user_code";
    }
    const interval = Number(answer.interval);
    return {
      device_code: answer.device_code,
      user_code: answer.user_code,
      verification_uri: String(answer.verification_uri ?? ""),
      verification_uri_complete: String(answer.verification_uri_complete ?? ""),
      expires_in: Number(answer.expires_in),
      interval: Number.isFinite(interval) && interval > 0 ? interval : 5,
    };
  } catch (error) {
    console.warn("[Allegro] Device code exception:", failureText(error));
    return `Exception: ${failureText(error)}`;
  }
}

/** One poll of the token endpoint: the tokens, "pending", "expired" or an error text. */
export async function pollAllegroToken(config: AllegroConfig, deviceCode: string): Promise<AllegroTokens | string> {
  const query = formEncode([["grant_type", "urn:ietf:params:oauth:grant-type:device_code"], ["device_code", deviceCode]]);
  try {
    const reply = await allegroPost(`${endpointsOf(config).token}?${query}`, basicAuthHeader(config.client_id, config.client_secret));
    console.info("[Allegro] Token poll status:", reply.status);
    if (reply.status === 403) {
      console.warn("[Allegro] Token poll blocked (403), will retry...");
      return "pending";
    }
    const parsed = parseJson(reply.body);
    if (parsed === undefined) {
      console.warn("[Allegro] Token poll: non-JSON response");
      return "pending";
    }
    const answer = record(parsed);
    if (reply.status >= 200 && reply.status <= 299 && nonEmpty(answer.access_token)) {
      return { access_token: answer.access_token, refresh_token: String(answer.refresh_token ?? ""), expires_in: Number(answer.expires_in) };
    }
    if (answer.error === "authorization_pending" || answer.error === "slow_down") return "pending";
    if (answer.error === "expired_token" || answer.error === "access_denied") return "expired";
    // The reply of a refused poll carries no token; it is written back as it came.
    console.warn("[Allegro] Token poll failed:", reply.status);
    return `Error: ${JSON.stringify(parsed).slice(0, 500)}`;
  } catch (error) {
    console.warn("[Allegro] Token poll exception:", failureText(error));
    return `Exception: ${failureText(error)}`;
  }
}

export { requestAllegroDeviceCode as requestDeviceCode, pollAllegroToken as pollDeviceToken };
