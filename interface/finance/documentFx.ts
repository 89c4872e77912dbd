// The exchange-rate snapshot a new document keeps for good.
import { query } from "../shell/data/db";
import { lastBusinessDayBefore, parseIsoDate } from "./businessDays";
import { parseActiveCurrencies, type CurrencyCode, type FxRate } from "./currencies";
import { fetchTableAOnOrBefore, getDocumentRate } from "./fxRates";

export interface DocumentFx {
  fx_rate: number | null;
  fx_rate_date: string | null;
  fx_table: string | null;
}

export interface GivenFx {
  fx_rate?: number | null;
  fx_rate_date?: string | null;
  fx_table?: string | null;
}

/** The account's active currency codes; the default list when they cannot be read. */
export async function getUserActiveCurrencies(accountId: string): Promise<CurrencyCode[]> {
  try {
    const rows = await query<{ v: string | null }>("SELECT fx_active_currencies AS v FROM settings WHERE user_id = ?", [accountId]);
    return parseActiveCurrencies(rows[0]?.v ?? null);
  } catch {
    return parseActiveCurrencies(null);
  }
}

/**
 * The rate a document in a foreign `currency` issued on `issueDate` takes:
 * the stored table-A mid rate of the last business day before the issue date,
 * that day's table fetched first when it is not stored. Offline, the newest
 * stored rate before that day stands in; with none, there is no rate. The
 * document form shows what this gives, so that it shows what will be stored.
 */
export async function documentRate(accountId: string, currency: string, issueDate: string): Promise<FxRate | null> {
  if (currency === "PLN") return null;
  // The rate taken is that of the business day before the issue date, so
  // that is the day whose table must be at hand: neither a table of the issue
  // date itself nor an older one stored earlier would serve.
  const rateDay = lastBusinessDayBefore(issueDate);
  const stored = await getDocumentRate(currency, issueDate);
  if (stored?.rate_date === rateDay) return stored;
  const codes: string[] = await getUserActiveCurrencies(accountId);
  if (!codes.includes(currency)) codes.push(currency);
  try {
    await fetchTableAOnOrBefore(currency, rateDay, codes);
  } catch (error) {
    console.warn("[fx] ensureRateForDate failed (offline?)", error);
  }
  const rate = await getDocumentRate(currency, issueDate);
  return rate && rate.rate_mid != null ? rate : null;
}

/**
 * The snapshot for a document in `currency` issued on `issueDate`: none for
 * PLN; the caller's rate and date when both are given; otherwise the rate of
 * `documentRate`. Without network the document simply keeps no rate.
 */
export async function resolveDocumentFx(accountId: string, currency: string, issueDate: string, given: GivenFx = {}): Promise<DocumentFx> {
  const none: DocumentFx = { fx_rate: null, fx_rate_date: null, fx_table: null };
  if (currency === "PLN") return none;
  if (given.fx_rate != null && given.fx_rate_date) {
    if (typeof given.fx_rate !== "number" || !Number.isFinite(given.fx_rate) || given.fx_rate <= 0) throw new Error("FX_INVALID_RATE");
    parseIsoDate(given.fx_rate_date);
    const table = given.fx_table === "A" || given.fx_table === "B" || given.fx_table === "C" ? given.fx_table : "A";
    return { fx_rate: given.fx_rate, fx_rate_date: given.fx_rate_date.slice(0, 10), fx_table: table };
  }
  const rate = await documentRate(accountId, currency, issueDate);
  if (!rate || rate.rate_mid == null) return none;
  return { fx_rate: rate.rate_mid, fx_rate_date: rate.rate_date, fx_table: "A" };
}
