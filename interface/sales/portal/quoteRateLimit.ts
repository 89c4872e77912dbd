// The hourly limit of the portal's instant quotes, over the times kept in the web
// view's storage (shared by every account of the installation). The storage and
// the clock are arguments so that the rule can be checked exactly.
export const QUOTE_TIMESTAMPS_KEY = "portal_quote_timestamps";
const HOUR_MS = 3_600_000;

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** The stored times; a value that is not a list of numbers counts as empty rather than stopping the quote. */
export function readQuoteTimestamps(store: KeyValueStore): number[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(store.getItem(QUOTE_TIMESTAMPS_KEY) ?? "[]");
  } catch {
    return [];
  }
  return Array.isArray(parsed) && parsed.every((n) => typeof n === "number" && Number.isFinite(n)) ? parsed : [];
}

export interface RateLimitCheck {
  allowed: boolean;
  remaining: number;
  resetInMinutes: number;
}

/** Keeps the last hour's times (writing back when any dropped) and tells whether one more quote fits. */
export function checkQuoteRateLimit(limit: number, store: KeyValueStore, now: number): RateLimitCheck {
  const stored = readQuoteTimestamps(store);
  const kept = stored.filter((time) => now - time < HOUR_MS);
  if (kept.length !== stored.length || store.getItem(QUOTE_TIMESTAMPS_KEY) !== JSON.stringify(stored)) {
    store.setItem(QUOTE_TIMESTAMPS_KEY, JSON.stringify(kept));
  }
  const remaining = limit - kept.length;
  const resetInMinutes = kept.length === 0 ? 60 : Math.ceil((kept[0] + HOUR_MS - now) / 60_000);
  return { allowed: remaining > 0, remaining, resetInMinutes };
}

export function recordQuoteTimestamp(store: KeyValueStore, now: number): void {
  store.setItem(QUOTE_TIMESTAMPS_KEY, JSON.stringify([...readQuoteTimestamps(store), now]));
}
