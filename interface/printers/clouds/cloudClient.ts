// Logins and printer lists of the three printer clouds. Nothing here throws:
// a wrong login, an unreachable cloud or an odd answer is a failure result
// (or an empty list) that the calling page shows.
import { fetch as hostFetch, type HttpRequest } from "../../shell/host/http";
import { cloudApiBase, type CloudApi } from "./cloudSettings";

export type LoginResult<T> = ({ success: true } & T) | { success: false; error: string };

const CONNECT_LIMIT_MS = 10_000;
const TOTAL_LIMIT_MS = 15_000;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

async function cloudJson(api: CloudApi, path: string, request: HttpRequest): Promise<unknown> {
  const response = await hostFetch(`${await cloudApiBase(api)}${path}`, {
    connectTimeoutMs: CONNECT_LIMIT_MS,
    timeoutMs: TOTAL_LIMIT_MS,
    maxBodyBytes: 8 * 1024 * 1024,
    responseType: "text",
    ...request,
  });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response.json();
}

const postJson = (body: unknown): HttpRequest => ({ method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
const bearer = (token: string): HttpRequest => ({ method: "GET", headers: { Authorization: `Bearer ${token}` } });
const apiKey = (key: string): HttpRequest => ({ method: "GET", headers: { "X-Api-Key": key } });

export async function loginBambu(account: string, password: string): Promise<LoginResult<{ accessToken: string; refreshToken?: string; expiresIn?: number }>> {
  try {
    const answer = await cloudJson("bambu_api", "/user-service/user/login", postJson({ account, password }));
    if (!isObject(answer) || typeof answer.accessToken !== "string" || answer.accessToken === "") return { success: false, error: "No access token in response" };
    return {
      success: true,
      accessToken: answer.accessToken,
      refreshToken: typeof answer.refreshToken === "string" ? answer.refreshToken : undefined,
      expiresIn: typeof answer.expiresIn === "number" ? answer.expiresIn : undefined,
    };
  } catch (error) {
    return { success: false, error: messageOf(error) };
  }
}

export const ANYCUBIC_UNREACHABLE = "Serwer Anycubic Cloud jest niedostępny. Sprawdź połączenie internetowe lub spróbuj później.";

export async function loginAnycubic(email: string, password: string): Promise<LoginResult<{ token: string; userId?: unknown }>> {
  try {
    const answer = await cloudJson("anycubic_account_api", "/user/login", postJson({ email, password }));
    if (!isObject(answer) || typeof answer.token !== "string" || answer.token === "") return { success: false, error: "No token in response" };
    return { success: true, token: answer.token, userId: answer.userId };
  } catch (error) {
    const text = messageOf(error);
    const unreachable = /sending request|resolve|connect/i.test(text) && !/^HTTP \d+$/.test(text);
    return { success: false, error: unreachable ? ANYCUBIC_UNREACHABLE : text };
  }
}

export async function listPrusaConnectPrinters(key: string): Promise<LoginResult<{ printers: unknown[] }>> {
  try {
    const answer = await cloudJson("prusa_connect_api", "/printers", apiKey(key));
    if (!Array.isArray(answer)) return { success: false, error: "Unexpected answer: not a printer list" };
    return { success: true, printers: answer };
  } catch (error) {
    return { success: false, error: messageOf(error) };
  }
}

export async function listPrusaPrinters(key: string): Promise<unknown[]> {
  const result = await listPrusaConnectPrinters(key);
  return result.success ? result.printers : [];
}

async function listOf(api: CloudApi, path: string, token: string, member: string): Promise<unknown[]> {
  try {
    const answer = await cloudJson(api, path, bearer(token));
    const list = isObject(answer) ? answer[member] : undefined;
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}

export const listBambuDevices = (token: string) => listOf("bambu_api", "/iot-service/api/user/bind", token, "devices");
export const listAnycubicPrinters = (token: string) => listOf("anycubic_account_api", "/printer/list", token, "printers");

/** The label of a Prusa Connect account, which has no e-mail: "prusa-api-" and 6 hex digits of the key's SHA-256. */
export async function prusaAccountLabel(key: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(key)));
  return `prusa-api-${[...digest.slice(0, 3)].map((b) => b.toString(16).padStart(2, "0")).join("")}`;
}
