// HTTP through the host: only URLs the fetch scope admits (the listed
// services, the farm's own network); redirects are checked too.
import { invoke } from "./host";

export interface HttpRequest {
  method?: string;
  headers?: Record<string, string> | [string, string][];
  body?: string | Uint8Array;
  timeoutMs?: number;
  responseType?: "auto" | "text" | "binary";
  signal?: AbortSignal;
}
export interface HttpResponse {
  status: number;
  url: string;
  headers: [string, string][];
  /** The body as text when it is UTF-8 and not asked for as binary. */
  body?: string;
  bodyBase64?: string;
}

const toBase64 = (bytes: Uint8Array): string => {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
};

export async function fetch(url: string, req: HttpRequest = {}): Promise<HttpResponse> {
  const rid = crypto.randomUUID();
  const { signal, body, ...rest } = req;
  const onAbort = () => void invoke<boolean>("http|fetch_cancel", { rid });
  signal?.addEventListener("abort", onAbort, { once: true });
  try {
    const payload = typeof body === "string" ? { body } : body ? { bodyBase64: toBase64(body) } : {};
    return await invoke<HttpResponse>("http|fetch", { url, rid, ...rest, ...payload });
  } finally {
    signal?.removeEventListener("abort", onAbort);
  }
}

export const headerOf = (r: HttpResponse, name: string) =>
  r.headers.find(([k]) => k.toLowerCase() === name.toLowerCase())?.[1] ?? null;
export const bytesOf = (r: HttpResponse): Uint8Array =>
  r.bodyBase64 !== undefined ? Uint8Array.from(atob(r.bodyBase64), (c) => c.charCodeAt(0)) : new TextEncoder().encode(r.body ?? "");
export const jsonOf = <T>(r: HttpResponse): T => JSON.parse(r.body ?? new TextDecoder().decode(bytesOf(r))) as T;
