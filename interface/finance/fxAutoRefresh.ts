// The background exchange-rate refresh that runs while a user is signed in:
// one pass at sign-in, then one every refresh interval; a failed pass marks
// the rates stale, is recorded, and is tried again 30 minutes later. Stored
// rates are never removed, so a failure keeps the last good ones.
import { execute, query } from "../shell/data/db";
import { parseActiveCurrencies } from "./currencies";
import { fxClock } from "./fxClock";
import { refreshRates } from "./fxRates";

export const FX_RETRY_DELAY_MS = 1_800_000;
const HOUR_MS = 3_600_000;
const DEFAULT_INTERVAL_HOURS = 12;
const FALLBACK_CODES = ["EUR", "USD", "GBP", "CHF", "CZK"];
const AUDIT_WAITS_MS = [100, 200];

let currentPass: Promise<void> | null = null;
let consecutiveFailures = 0;
let active = false;
let repeatTimer: unknown = null;
let retryTimer: unknown = null;
// A stop during the first pass of a start must keep that start from creating its timer.
let generation = 0;

export interface CurrencyAuditEntry {
  eventData: unknown;
  currency?: string | null;
  user?: string | null;
}

/** Appends one row to the currency audit log, with two retries; the last failure is raised. */
export async function auditCurrencies(eventType: string, entry: CurrencyAuditEntry): Promise<void> {
  const data = typeof entry.eventData === "string" ? entry.eventData : JSON.stringify(entry.eventData);
  for (let attempt = 0; ; attempt += 1) {
    try {
      await execute(
        "INSERT INTO audit_log_currencies (event_type, event_data, currency_code, user_id) VALUES (?, ?, ?, ?)",
        [eventType, data, entry.currency ?? null, entry.user ?? null],
      );
      return;
    } catch (error) {
      if (attempt >= AUDIT_WAITS_MS.length) {
        console.error("[auditCurrencies] Failed to append after 3 retries:", error);
        throw error;
      }
      await fxClock().sleep(AUDIT_WAITS_MS[attempt]);
    }
  }
}

/** The codes the background refresh keeps: the installation's list, or the built-in one. */
export async function readRefreshCurrencies(): Promise<string[]> {
  try {
    const rows = await query<{ active_currencies: string | null }>("SELECT active_currencies FROM currency_settings WHERE id = 1");
    const text = rows[0]?.active_currencies;
    if (!text || !text.trim()) return [...FALLBACK_CODES];
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      return parseActiveCurrencies(text);
    }
    if (!Array.isArray(parsed)) return [...FALLBACK_CODES];
    const codes = parsed.filter((code): code is string => typeof code === "string" && /^[A-Z]{3}$/.test(code));
    return codes.length > 0 ? codes : [...FALLBACK_CODES];
  } catch {
    return [...FALLBACK_CODES];
  }
}

async function readIntervalMs(): Promise<number> {
  try {
    const rows = await query<{ h: unknown }>("SELECT refresh_interval_hours AS h FROM currency_settings WHERE id = 1");
    const hours = Number(rows[0]?.h);
    return (rows[0]?.h == null || !Number.isFinite(hours) || hours < 1 ? DEFAULT_INTERVAL_HOURS : hours) * HOUR_MS;
  } catch {
    return DEFAULT_INTERVAL_HOURS * HOUR_MS;
  }
}

// Failures of the bookkeeping below are logged and must not stop the retry.
const quietly = (work: Promise<unknown>) => work.catch((error) => console.warn("[fx] refresh bookkeeping failed", error));

/** One background pass; never rejects. Asked for while a pass runs, it starts nothing and gives the running one. */
export function runFxRefresh(): Promise<void> {
  currentPass ??= refreshPass().finally(() => {
    currentPass = null;
  });
  return currentPass;
}

/** Settles when the pass under way, if any, has ended. */
export function fxRefreshSettled(): Promise<void> {
  return currentPass ?? Promise.resolve();
}

async function refreshPass(): Promise<void> {
  const codes = await readRefreshCurrencies();
  try {
    // The refresh also tells those waiting for rates (documents issued without one).
    const tables = await refreshRates(codes);
    consecutiveFailures = 0;
    cancelRetry();
    // The rates are stored by now; a lost audit line does not make the pass a failure.
    await quietly(auditCurrencies("refresh_success", { eventData: { effective_date: tables.effective_date, table_a: tables.table_a_count } }));
  } catch (error) {
    consecutiveFailures += 1;
    const attempt = consecutiveFailures;
    await quietly(auditCurrencies("refresh_failed", { eventData: { error: error instanceof Error ? error.message : String(error), attempt } }));
    await quietly(execute("UPDATE currency_settings SET fx_stale = 1 WHERE id = 1"));
    if (attempt >= 3) await quietly(auditCurrencies("stale_flag_set", { eventData: { consecutive_failures: attempt } }));
    scheduleRetry();
  }
}

// One pending retry at most, so passes that keep failing do not pile retries up.
function scheduleRetry(): void {
  if (retryTimer !== null) return;
  retryTimer = fxClock().setTimeout(() => {
    retryTimer = null;
    if (consecutiveFailures > 0) void runFxRefresh();
  }, FX_RETRY_DELAY_MS);
}

function cancelRetry(): void {
  if (retryTimer === null) return;
  fxClock().clearTimeout(retryTimer);
  retryTimer = null;
}

/** Refreshes at once (awaited), then every refresh interval of the installation's settings. */
export async function startFxAutoRefresh(): Promise<void> {
  stopFxAutoRefresh();
  active = true;
  const mine = generation;
  await runFxRefresh();
  const intervalMs = await readIntervalMs();
  if (mine !== generation) return;
  repeatTimer = fxClock().setInterval(() => void runFxRefresh(), intervalMs);
}

/** Clears the repeating timer; a retry already scheduled after a failure still runs. */
export function stopFxAutoRefresh(): void {
  generation += 1;
  active = false;
  if (repeatTimer !== null) fxClock().clearInterval(repeatTimer);
  repeatTimer = null;
}

/** True from a start until the next stop. */
export function isFxAutoRefreshRunning(): boolean {
  return active;
}

/** Consecutive failed passes since the last successful one. */
export function fxRefreshFailures(): number {
  return consecutiveFailures;
}

/** Forgets the in-memory state (tests). */
export function resetFxAutoRefreshForTests(): void {
  stopFxAutoRefresh();
  cancelRetry();
  consecutiveFailures = 0;
}
