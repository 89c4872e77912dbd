// Requests to the failure-detection server with a back-off per server. They
// go through one injected function: in the product the host's HTTP facility
// (the page's own fetch would be cross-origin in the web view).
import { fetch as hostFetch } from "../../shell/host/http";

export interface ObicoResponse {
  status: number;
  statusText: string;
  ok: boolean;
  text(): Promise<string>;
}
export type ObicoFetch = (
  url: string,
  init: { method: string; headers: Record<string, string>; body?: string; signal: AbortSignal },
) => Promise<ObicoResponse>;

export const OBICO_TIMEOUT_MS = 5_000;
const BACKOFF_DELAYS_MS = [5_000, 10_000, 30_000, 60_000];

const viaHost: ObicoFetch = (url, init) => hostFetch(url, { ...init, timeoutMs: OBICO_TIMEOUT_MS + 1_000, responseType: "text" });
let send: ObicoFetch = viaHost;

/** Replaces the request function (tests); no argument restores the host's. */
export function setObicoFetch(fn?: ObicoFetch): void {
  send = fn ?? viaHost;
}

export interface BackoffState {
  failureCount: number;
  nextRetryAt: number;
}
const backoff = new Map<string, BackoffState>();

const trimmed = (address: string) => address.replace(/\/+$/, "");
const backoffKey = (address: string) => trimmed(address).toLowerCase();

export function resetBackoff(address: string): void {
  backoff.delete(backoffKey(address));
}

export function getBackoffState(address: string): BackoffState | null {
  const state = backoff.get(backoffKey(address));
  return state ? { ...state } : null;
}

function recordFailure(address: string): void {
  const key = backoffKey(address);
  const failureCount = Math.min((backoff.get(key)?.failureCount ?? 0) + 1, 4);
  backoff.set(key, { failureCount, nextRetryAt: Date.now() + BACKOFF_DELAYS_MS[failureCount - 1] });
}

class ObicoError extends Error {}

export async function obicoRequest<T = unknown>(address: string, key: string, method: string, path: string): Promise<T | undefined> {
  const state = backoff.get(backoffKey(address));
  if (state && state.nextRetryAt > Date.now()) throw new ObicoError(`[ObicoClient] Server ${address} is in backoff period`);
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, OBICO_TIMEOUT_MS);
  try {
    const response = await send(`${trimmed(address)}${path}`, {
      method,
      headers: { Authorization: `Token ${key}`, "Content-Type": "application/json" },
      signal: controller.signal,
    });
    if (response.status === 429) {
      recordFailure(address);
      throw new ObicoError(`[ObicoClient] Rate limited (429) by ${address}`);
    }
    if (!response.ok) {
      recordFailure(address);
      throw new ObicoError(`[ObicoClient] HTTP ${response.status}: ${response.statusText} for ${method} ${path}`);
    }
    resetBackoff(address);
    if (response.status === 204) return undefined;
    return JSON.parse(await response.text()) as T;
  } catch (error) {
    if (error instanceof ObicoError) throw error;
    recordFailure(address);
    if (timedOut) throw new ObicoError(`[ObicoClient] Request timeout (${OBICO_TIMEOUT_MS}ms) for ${address}${path}`, { cause: error });
    throw new ObicoError(`[ObicoClient] Network error: ${error instanceof Error ? error.message : String(error)}`, { cause: error });
  } finally {
    clearTimeout(timer);
  }
}
