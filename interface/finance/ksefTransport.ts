// The four requests of the e-invoicing service, and nothing else: the one
// file a later adapter for another protocol of the service replaces. Tokens
// travel only in the Authorization header; no text made here carries one.
import { fetch as hostFetch, headerOf, type HttpResponse } from "../shell/host/http";

/** Time limits of the requests, after which each is cancelled (tests shorten them). */
export const ksefRequestLimits = { sessionMs: 15_000, sendMs: 60_000, queryMs: 30_000, upoMs: 30_000 };
const DAY_MS = 86_400_000;
export const MAX_QUERY_DAYS = 30;

/** A non-2xx reply; the body is kept for the caller and never logged. */
export class KsefApiError extends Error {
  constructor(
    readonly httpStatus: number,
    statusText: string,
    readonly body: string,
  ) {
    super(`KSeF API error: ${httpStatus} ${statusText}`.trimEnd());
    this.name = "KsefApiError";
  }
}

/** A failure without an HTTP status: no reply, a cancelled request, or a 2xx reply that is not JSON. */
export class KsefTransportError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "KsefTransportError";
  }
}

export interface KsefSession {
  sessionToken: string;
  expiresAt: string;
}
export interface KsefSendReply {
  referenceNumber: string;
  timestamp: string;
}
export interface KsefReceivedInvoice {
  ksefNumber: string;
  xml: string;
}
export interface KsefUpo {
  content: string;
  contentType: string | null;
}

async function request(url: string, init: { method: string; headers: Record<string, string>; body?: string; timeoutMs: number }): Promise<HttpResponse> {
  let response: HttpResponse;
  try {
    response = await hostFetch(url, { ...init, responseType: "text" });
  } catch (error) {
    throw new KsefTransportError(`KSeF request failed: ${error instanceof Error ? error.message : String(error)}`);
  }
  if (!response.ok) throw new KsefApiError(response.status, response.statusText, response.body ?? "");
  return response;
}

function readJson(response: HttpResponse): unknown {
  try {
    return JSON.parse(response.body ?? "");
  } catch {
    throw new KsefTransportError("KSeF reply is not JSON");
  }
}

/** The first of the keys that holds a string, else empty text. */
function pick(source: unknown, keys: string[]): string {
  if (!source || typeof source !== "object") return "";
  for (const key of keys) {
    const value = (source as Record<string, unknown>)[key];
    if (typeof value === "string") return value;
  }
  return "";
}

const bearer = (token: string) => `Bearer ${token}`;

export async function openKsefSession(baseUrl: string, token: string, nip: string): Promise<KsefSession> {
  const reply = readJson(
    await request(`${baseUrl}/api/online/Session/InitSigned`, {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: bearer(token) },
      body: JSON.stringify({ nip }),
      timeoutMs: ksefRequestLimits.sessionMs,
    }),
  );
  return { sessionToken: pick(reply, ["sessionToken", "SessionToken"]), expiresAt: pick(reply, ["expiresAt", "ExpiresAt"]) };
}

export async function postKsefInvoice(baseUrl: string, sessionToken: string, xml: string): Promise<KsefSendReply> {
  const reply = readJson(
    await request(`${baseUrl}/api/online/Invoice/Send`, {
      method: "POST",
      headers: { "Content-Type": "application/xml", Authorization: bearer(sessionToken) },
      body: xml,
      timeoutMs: ksefRequestLimits.sendMs,
    }),
  );
  return {
    referenceNumber: pick(reply, ["referenceNumber", "ReferenceNumber", "ksefNumber"]),
    timestamp: pick(reply, ["timestamp", "Timestamp", "processingTimestamp"]),
  };
}

/** Days from `from` to `to`, rounded up to whole days. */
export function rangeDays(from: string, to: string): number {
  return Math.ceil((Date.parse(to) - Date.parse(from)) / DAY_MS);
}

export async function queryKsefInvoices(baseUrl: string, sessionToken: string, nip: string, from: string, to: string): Promise<KsefReceivedInvoice[]> {
  const days = rangeDays(from, to);
  if (!Number.isFinite(days)) throw new Error(`Not a date range: ${from} – ${to}`);
  if (days > MAX_QUERY_DAYS) throw new Error("Date range cannot exceed 30 days");
  const query = `nip=${encodeURIComponent(nip)}&dateFrom=${encodeURIComponent(from)}&dateTo=${encodeURIComponent(to)}`;
  const reply = readJson(
    await request(`${baseUrl}/api/online/Query/Invoice/Sync?${query}`, {
      method: "GET",
      headers: { "Content-Type": "application/json", Authorization: bearer(sessionToken) },
      timeoutMs: ksefRequestLimits.queryMs,
    }),
  );
  const list = Array.isArray(reply)
    ? reply
    : reply && typeof reply === "object"
      ? ((reply as Record<string, unknown>).invoices ?? (reply as Record<string, unknown>).Invoices)
      : undefined;
  if (!Array.isArray(list)) return [];
  return list.map((entry) => ({
    ksefNumber: pick(entry, ["ksefNumber", "KsefNumber", "referenceNumber"]),
    xml: pick(entry, ["xml", "Xml", "xmlContent"]),
  }));
}

export async function getKsefUpo(baseUrl: string, sessionToken: string, ksefNumber: string): Promise<KsefUpo> {
  const response = await request(`${baseUrl}/api/online/Invoice/Upo/${encodeURIComponent(ksefNumber)}`, {
    method: "GET",
    headers: { Authorization: bearer(sessionToken) },
    timeoutMs: ksefRequestLimits.upoMs,
  });
  return { content: response.body ?? (await response.text()), contentType: headerOf(response, "content-type") };
}
