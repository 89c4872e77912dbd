// The exchange-rate settings: the installation's currency_settings row and
// the account's list of active currencies. Writing is for administrators.
import { query, transaction } from "../shell/data/db";
import { parseActiveCurrencies, serializeActiveCurrencies, isSupportedCurrency, defaultActiveCurrencies } from "./currencies";

export const overrideModules = [
  "sales", "orders", "documents", "calculator", "price_catalog", "marketplace", "filaments", "production_orders", "contacts", "postproduction", "reports",
] as const;
export type RateType = "default" | "daily" | "monthly";
export const STALE_AFTER_MS = 168 * 3_600_000;

export interface FxSettings {
  baseCurrency: string;
  active: string[];
  intervalHours: number;
  stale: boolean;
  lastRefresh: string | null;
  reportingCurrency: string;
  overrides: Record<string, RateType>;
}

/** The active list of a stored JSON array: PLN first, then its supported codes. */
export function activeFromJson(text: string | null): string[] {
  let value: unknown;
  try {
    value = JSON.parse(text ?? "");
  } catch {
    return parseActiveCurrencies(text);
  }
  if (!Array.isArray(value)) return [...defaultActiveCurrencies];
  const codes = value.filter((c): c is string => isSupportedCurrency(c) && c !== "PLN");
  return ["PLN", ...codes.filter((c, i) => codes.indexOf(c) === i)];
}

/** The overrides of the eleven modules with a known rate type; anything else is dropped. */
export function readOverrides(text: string | null): Record<string, RateType> {
  let value: unknown;
  try {
    value = JSON.parse(text ?? "");
  } catch {
    return {};
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return {};
  const kept: Record<string, RateType> = {};
  for (const key of overrideModules) {
    const type = (value as Record<string, unknown>)[key];
    if (type === "daily" || type === "monthly" || type === "default") kept[key] = type;
  }
  return kept;
}

export const clampInterval = (hours: number) => Math.min(24, Math.max(1, Math.round(Number.isFinite(hours) ? hours : 12)));

export function isStale(settings: Pick<FxSettings, "stale" | "lastRefresh">, now: Date = new Date()): boolean {
  if (settings.stale || !settings.lastRefresh) return true;
  const at = Date.parse(settings.lastRefresh.includes("T") ? settings.lastRefresh : `${settings.lastRefresh.replace(" ", "T")}Z`);
  return !Number.isFinite(at) || now.getTime() - at > STALE_AFTER_MS;
}

export async function loadFxSettings(accountId: string): Promise<FxSettings> {
  const [row] = await query<{
    base_currency: string; active_currencies: string; refresh_interval_hours: number; fx_stale: number; last_successful_refresh_at: string | null; module_rate_overrides: string;
  }>("SELECT base_currency, active_currencies, refresh_interval_hours, fx_stale, last_successful_refresh_at, module_rate_overrides FROM currency_settings WHERE id = 1");
  const [account] = await query<{ fx_active_currencies: string | null; reporting_currency: string | null }>(
    "SELECT fx_active_currencies, reporting_currency FROM settings WHERE user_id = ?", [accountId]);
  const reporting = isSupportedCurrency(account?.reporting_currency) ? (account.reporting_currency as string) : "PLN";
  if (!row) {
    return { baseCurrency: "PLN", active: parseActiveCurrencies(account?.fx_active_currencies ?? null), intervalHours: 12, stale: false, lastRefresh: null, reportingCurrency: reporting, overrides: {} };
  }
  return {
    baseCurrency: isSupportedCurrency(row.base_currency) ? row.base_currency : "PLN",
    active: activeFromJson(row.active_currencies),
    intervalHours: clampInterval(Number(row.refresh_interval_hours)),
    stale: Number(row.fx_stale) === 1,
    lastRefresh: row.last_successful_refresh_at,
    reportingCurrency: reporting,
    overrides: readOverrides(row.module_rate_overrides),
  };
}

/** Stores the installation's settings and the account's active list together; needs the administrator role. */
export async function saveFxSettings(accountId: string, settings: FxSettings, options: { now?: Date } = {}): Promise<void> {
  const [user] = await query<{ role: string }>("SELECT role FROM users WHERE id = ?", [accountId]);
  if (user?.role !== "admin") throw new Error("common.notAllowed");
  const at = (options.now ?? new Date()).toISOString();
  const overrides = Object.fromEntries(Object.entries(settings.overrides).filter(([k, v]) => (overrideModules as readonly string[]).includes(k) && (v === "daily" || v === "monthly")));
  const results = await transaction([
    {
      sql: `UPDATE currency_settings SET base_currency = ?, active_currencies = ?, refresh_interval_hours = ?, module_rate_overrides = ?, updated_at = ? WHERE id = 1`,
      params: [settings.baseCurrency, JSON.stringify(settings.active.filter((c) => c !== "PLN")), clampInterval(settings.intervalHours), JSON.stringify(overrides), at],
    },
    {
      sql: "UPDATE settings SET fx_active_currencies = ?, reporting_currency = ?, updated_at = ? WHERE user_id = ?",
      params: [serializeActiveCurrencies(settings.active), settings.reportingCurrency, at, accountId],
    },
  ]);
  // Nothing written is no save.
  if (results[0].rowsAffected !== 1) throw new Error("currencies.settings.notStored");
}
