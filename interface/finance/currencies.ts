// Currency lists, active-currency settings and the rate rules that need no
// database. Rates are PLN per one unit of the foreign currency.
import { roundMoney } from "../shell/money";
import { lastBusinessDayBefore, parseIsoDate } from "./businessDays";

export { roundMoney };

export const supportedCurrencies = [
  "PLN", "EUR", "USD", "GBP", "CHF", "CZK", "SEK", "NOK", "DKK", "CAD", "AUD", "JPY",
] as const;
export type CurrencyCode = (typeof supportedCurrencies)[number];

export const defaultActiveCurrencies: readonly CurrencyCode[] = ["PLN", "EUR", "USD"];

export type FxTable = "A" | "B" | "C";

export interface FxRate {
  table_code: FxTable;
  currency_code: string;
  rate_date: string;
  rate_mid: number | null;
  rate_bid: number | null;
  rate_ask: number | null;
}

const SUPPORTED = new Set<string>(supportedCurrencies);

export function isSupportedCurrency(code: unknown): code is CurrencyCode {
  return typeof code === "string" && /^[A-Z]{3}$/.test(code) && SUPPORTED.has(code);
}

/** Reads a comma list of codes; PLN always comes first, unknown codes are dropped. */
export function parseActiveCurrencies(text: string | null | undefined): CurrencyCode[] {
  if (!text) return [...defaultActiveCurrencies];
  const codes = text
    .split(",")
    .map((piece) => piece.trim().toUpperCase())
    .filter(isSupportedCurrency);
  return codes.includes("PLN") ? codes : ["PLN", ...codes];
}

/** Writes the comma list: supported codes once each, PLN in front when missing. */
export function serializeActiveCurrencies(codes: readonly string[]): string {
  const unique: string[] = [];
  for (const code of codes) {
    if (isSupportedCurrency(code) && !unique.includes(code)) unique.push(code);
  }
  if (!unique.includes("PLN")) unique.unshift("PLN");
  return unique.join(",");
}

/** Today's local calendar date as YYYY-MM-DD (what an issue date shows). */
export function todayIso(now: Date = new Date()): string {
  const y = String(now.getFullYear()).padStart(4, "0");
  const m = String(now.getMonth() + 1).padStart(2, "0");
  const d = String(now.getDate()).padStart(2, "0");
  return `${y}-${m}-${d}`;
}

const COLUMN = /^[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)?$/;

/**
 * An SQL expression giving an amount in PLN: as stored for a row in PLN (or
 * with no currency, as a row read through an outer join may be), at its
 * stored rate for a foreign one, and NULL for a foreign row without a rate,
 * so that SUM() leaves it out rather than adding it as PLN. Column names are
 * checked so that nothing but a plain (optionally table-qualified) column
 * can be spliced into the query.
 */
export function plnAmountSql(amountExpr: string, rateColumn = "fx_rate", currencyColumn = "currency"): string {
  if (!amountExpr.trim()) throw new Error("FX_INVALID_SQL_EXPRESSION");
  for (const column of [rateColumn, currencyColumn]) {
    if (!COLUMN.test(column)) throw new Error(`FX_INVALID_SQL_COLUMN: ${column}`);
  }
  return `(CASE WHEN ${currencyColumn} = 'PLN' OR ${currencyColumn} IS NULL THEN (${amountExpr}) WHEN ${rateColumn} IS NOT NULL THEN (${amountExpr}) * ${rateColumn} END)`;
}

/**
 * PLN per unit of a row's currency: 1 for PLN, its stored rate for a foreign
 * row, null for a foreign row without a rate (its amounts stay out of PLN sums).
 */
export function plnFactor(row: { currency?: string | null; fx_rate?: number | null }): number | null {
  const currency = (row.currency ?? "").trim().toUpperCase();
  if (currency === "" || currency === "PLN") return 1;
  return typeof row.fx_rate === "number" && Number.isFinite(row.fx_rate) && row.fx_rate > 0 ? row.fx_rate : null;
}

/** A row's amount in PLN at its stored rate, unrounded; null when it has no rate. */
export function toPln(amount: number, row: { currency?: string | null; fx_rate?: number | null }): number | null {
  const factor = plnFactor(row);
  return factor === null ? null : amount * factor;
}

const ALIAS = /^[A-Za-z_][A-Za-z0-9_]*$/;
const aliased = (alias: string, column: string) => {
  if (!ALIAS.test(alias)) throw new Error(`FX_INVALID_SQL_COLUMN: ${alias}`);
  return `${alias}.${column}`;
};

/**
 * SQL condition on a table alias: a row in a foreign currency that has no
 * rate. Written as the partial index idx_documents_without_rate is, so that
 * a statement with it reads only such rows.
 */
export function withoutRateSql(alias: string): string {
  return `(${aliased(alias, "currency")} <> 'PLN' AND ${aliased(alias, "fx_rate")} IS NULL)`;
}

/** `plnAmountSql` over the alias's own `currency` and `fx_rate` (a payment whose document is gone counts as PLN). */
export function convertedPlnSql(amountExpr: string, alias: string): string {
  return plnAmountSql(amountExpr, aliased(alias, "fx_rate"), aliased(alias, "currency"));
}

/** The record a PLN lookup answers without reading anything. */
export function plnRate(date: string, table: FxTable = "A"): FxRate {
  return { table_code: table, currency_code: "PLN", rate_date: date, rate_mid: 1, rate_bid: 1, rate_ask: 1 };
}

/**
 * The date a document's rate is read on or before: none for PLN, else the
 * last business day before the document's date.
 */
export function documentRateDate(currency: string, date: string): string | null {
  if (currency === "PLN") {
    parseIsoDate(date); // a bad date is refused for every currency alike
    return null;
  }
  return lastBusinessDayBefore(date);
}

/** From stored rows, the one of the table and currency with the newest date not after `date`. */
export function pickRateOnOrBefore(rows: readonly FxRate[], currency: string, date: string, table: FxTable = "A"): FxRate | null {
  const limit = parseIsoDate(date);
  let best: FxRate | null = null;
  for (const row of rows) {
    if (row.table_code !== table || row.currency_code !== currency) continue;
    if (parseIsoDate(row.rate_date) > limit) continue;
    if (!best || row.rate_date > best.rate_date) best = row;
  }
  return best;
}

export interface Payout {
  feeForeign: number;
  netForeign: number;
  netPln: number;
}

/** A marketplace payout after its percentage fee, in the currency and in PLN. */
export function convertPayout(amount: number, feePct: number, rate: number): Payout {
  if (!Number.isFinite(amount) || amount < 0) throw new Error("FX_INVALID_AMOUNT");
  if (!Number.isFinite(feePct) || feePct < 0 || feePct >= 100) throw new Error("FX_INVALID_FEE_PCT");
  if (!Number.isFinite(rate) || rate <= 0) throw new Error("FX_INVALID_RATE");
  const feeForeign = roundMoney((amount * feePct) / 100);
  const netForeign = roundMoney(amount - feeForeign);
  return { feeForeign, netForeign, netPln: roundMoney(netForeign * rate) };
}
