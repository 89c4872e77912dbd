// How the adapters reach the marketplaces: REST calls through the host's
// HTTP facility, eBay and Etsy token requests through the core's form posts.
import { invoke } from "../shell/host";
import { fetch, type HttpResponse } from "../shell/host/http";

export interface ApiRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body?: string;
}

export interface FormPostReply {
  status: number;
  body: string;
}

export const sendApiRequest = (request: ApiRequest): Promise<HttpResponse> =>
  fetch(request.url, { method: request.method, headers: request.headers, body: request.body });

/** One form POST through `ebay_post` or `etsy_post`; an HTTP error status is a normal reply. */
export function formPost(command: "ebay_post" | "etsy_post", url: string, authHeader: string | null, body: string): Promise<FormPostReply> {
  return invoke<FormPostReply>(command, { url, authHeader, body });
}

/** "?a=1&b=2" of the entries that are neither null nor absent; "" when none. */
export function queryString(entries: Record<string, unknown> | undefined): string {
  if (!entries) return "";
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(entries)) {
    if (value !== null && value !== undefined) params.append(key, String(value));
  }
  const text = params.toString();
  return text ? `?${text}` : "";
}

/** The error of a reply outside 2xx: prefix, status, ": " and the start of the body. */
export function replyError(prefix: string, status: number, body: string, length: number): Error {
  return new Error(`${prefix}${status}: ${body.slice(0, length)}`);
}

/** Throws the reply error unless the status is within 200 to 299; gives the body text. */
export async function okText(response: HttpResponse, prefix: string, length: number): Promise<string> {
  const body = await response.text();
  if (!response.ok) throw replyError(prefix, response.status, body, length);
  return body;
}

/** The parsed JSON body of a 2xx reply; an empty body reads as null. */
export async function okJson<T = unknown>(response: HttpResponse, prefix: string, length: number): Promise<T> {
  const body = await okText(response, prefix, length);
  return (body.trim() ? JSON.parse(body) : null) as T;
}

/**
 * What a refused token request says: the JSON body's error_description, else
 * its error, else "HTTP <status>"; a body that is not JSON gives its first 300 characters.
 */
export function tokenRefusalText(status: number, body: string): string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return `HTTP ${status}: ${body.slice(0, 300)}`;
  }
  const record = parsed && typeof parsed === "object" ? (parsed as Record<string, unknown>) : {};
  const pick = (key: string) => (typeof record[key] === "string" && record[key] ? (record[key] as string) : null);
  return pick("error_description") ?? pick("error") ?? `HTTP ${status}`;
}

export interface TokenReply {
  access_token: string;
  refresh_token?: string;
  expires_in?: number;
  [key: string]: unknown;
}

/** The parsed token reply when it carries an access token, else null; a body that is not JSON throws. */
export function tokenReplyOf<T extends TokenReply = TokenReply>(body: string): T | null {
  const parsed = JSON.parse(body) as Partial<T> | null;
  return parsed && typeof parsed === "object" && typeof parsed.access_token === "string" && parsed.access_token ? (parsed as T) : null;
}
