// HTTP through the host: only URLs the fetch scope admits (the listed
// services, the farm's own network); redirects are checked too.
import { HostError } from "./client";
import { invoke } from "./host";

export interface HttpRequest {
  method?: string;
  headers?: Record<string, string> | [string, string][];
  body?: string | Uint8Array;
  /** The whole request, from sending to the last byte (default 60 s). */
  timeoutMs?: number;
  /** Limit on making the connection (TCP and TLS) alone. */
  connectTimeoutMs?: number;
  /** A longer body fails the request with a clear error (default 256 MiB). */
  maxBodyBytes?: number;
  responseType?: "auto" | "text" | "binary";
  signal?: AbortSignal;
}
/** What the host answers for one request. */
export interface RawHttpResponse {
  status: number;
  url: string;
  headers: [string, string][];
  /** The body as text when it is UTF-8 and not asked for as binary. */
  body?: string;
  bodyBase64?: string;
}

/** The host's answer with the reading methods pages expect of a response. */
export interface HttpResponse extends RawHttpResponse {
  /** True for a status from 200 to 299. */
  ok: boolean;
  statusText: string;
  text(): Promise<string>;
  json<T = unknown>(): Promise<T>;
  blob(): Promise<Blob>;
}

// The host gives no reason phrase; these are the standard ones.
const REASONS: Record<number, string> = {
  200: "OK", 201: "Created", 202: "Accepted", 204: "No Content", 301: "Moved Permanently", 302: "Found",
  304: "Not Modified", 400: "Bad Request", 401: "Unauthorized", 403: "Forbidden", 404: "Not Found",
  405: "Method Not Allowed", 409: "Conflict", 413: "Payload Too Large", 422: "Unprocessable Entity",
  429: "Too Many Requests", 500: "Internal Server Error", 502: "Bad Gateway", 503: "Service Unavailable",
  504: "Gateway Timeout",
};

export function toHttpResponse(raw: RawHttpResponse): HttpResponse {
  const text = async () => raw.body ?? new TextDecoder().decode(bytesOf(raw));
  return {
    ...raw,
    ok: raw.status >= 200 && raw.status <= 299,
    statusText: REASONS[raw.status] ?? "",
    text,
    json: async <T>() => JSON.parse(await text()) as T,
    blob: async () => new Blob([bytesOf(raw) as BlobPart], { type: headerOf(raw, "content-type") ?? "" }),
  };
}

const toBase64 = (bytes: Uint8Array): string => {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
};

export async function fetch(url: string, req: HttpRequest = {}): Promise<HttpResponse> {
  const rid = crypto.randomUUID();
  const { signal, body, ...rest } = req;
  // Aborted before it started: no request at all, and the same refusal as one cancelled on the way.
  if (signal?.aborted) throw new HostError("request cancelled");
  const onAbort = () => void invoke<boolean>("http|fetch_cancel", { rid });
  signal?.addEventListener("abort", onAbort, { once: true });
  try {
    const payload = typeof body === "string" ? { body } : body ? { bodyBase64: toBase64(body) } : {};
    return toHttpResponse(await invoke<RawHttpResponse>("http|fetch", { url, rid, ...rest, ...payload }));
  } finally {
    signal?.removeEventListener("abort", onAbort);
  }
}

export const headerOf = (r: RawHttpResponse, name: string) =>
  r.headers.find(([k]) => k.toLowerCase() === name.toLowerCase())?.[1] ?? null;
export const bytesOf = (r: RawHttpResponse): Uint8Array =>
  r.bodyBase64 !== undefined ? Uint8Array.from(atob(r.bodyBase64), (c) => c.charCodeAt(0)) : new TextEncoder().encode(r.body ?? "");
export const jsonOf = <T>(r: RawHttpResponse): T => JSON.parse(r.body ?? new TextDecoder().decode(bytesOf(r))) as T;
