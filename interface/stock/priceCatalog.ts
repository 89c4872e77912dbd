// The price list: the account's models with their prices and stock, amounts
// converted into the chosen currency at the stored rate, the printed list
// and the spreadsheet rows.
import { query, queryPaginated, type PageResult, type SqlValue } from "../shell/data/db";
import { containsAny, searchNeedle } from "../shell/data/textSearch";
import { orderBy, textColumn, type ListOrder, type ListSort } from "../shell/data/listOrder";
import { formatCurrency, formatDate } from "../shell/format";
import { roundMoney } from "../shell/money";
import { getRateOnOrBefore } from "../finance/fxRates";
import { todayIso } from "../finance/currencies";
import { escapeHtml } from "../finance/rendering/documentTexts";
import type { TableCell } from "../finance/saveTableFile";

export interface CatalogRow {
  id: string;
  name: string;
  sku: string | null;
  category: string | null;
  default_price: number;
  min_price: number;
  catalog_price: number;
  stock_qty: number;
  [column: string]: unknown;
}

const STOCK_QTY = "COALESCE((SELECT SUM(s.quantity) FROM stock s WHERE s.model_id = m.id AND s.user_id = m.user_id), 0)";
const CATALOG = `SELECT m.id, m.name, m.sku, m.category, m.default_price, m.min_price, m.catalog_price, ${STOCK_QTY} AS stock_qty
       FROM models m WHERE m.user_id = ?`;

/** The orders the catalogue's table offers (its price as shown: the catalogue's, else the default); by category and name otherwise. */
export const CATALOG_ORDER: ListOrder = {
  columns: {
    name: textColumn("m.name"), sku: textColumn("m.sku"), category: textColumn("m.category"), min_price: "m.min_price",
    catalog_price: "CASE WHEN m.catalog_price > 0 THEN m.catalog_price ELSE m.default_price END", default_price: "m.default_price", stock_qty: STOCK_QTY,
  },
  unsorted: "m.category IS NULL, m.category COLLATE NOCASE, m.name COLLATE NOCASE, m.id",
};

export interface CatalogFilter { category?: string; search?: string }

/** The exact category (when chosen), then name or SKU containing the text, as a condition of the statement. */
function catalogWhere({ category = "", search = "" }: CatalogFilter): { sql: string; params: SqlValue[] } {
  const needle = searchNeedle(search);
  const found = needle ? containsAny(["m.name", "m.sku"], needle) : null;
  return {
    sql: `${category ? " AND m.category = ?" : ""}${found ? ` AND ${found.sql}` : ""}`,
    params: [...(category ? [category] : []), ...(found?.params ?? [])],
  };
}

/** The account's models by category, then name, with the quantity of the account's own stock rows (the printed list and the sheet). */
export function listCatalog(accountId: string, filter: CatalogFilter = {}): Promise<CatalogRow[]> {
  const where = catalogWhere(filter);
  return query<CatalogRow>(CATALOG + where.sql + orderBy(CATALOG_ORDER), [accountId, ...where.params]);
}

/** One page of the catalogue with the filters applied to all of the account's models. */
export function listCatalogPage(accountId: string, filter: CatalogFilter, page = 1, pageSize = 50, sort: ListSort | null = null): Promise<PageResult<CatalogRow>> {
  const where = catalogWhere(filter);
  return queryPaginated<CatalogRow>(CATALOG + where.sql + orderBy(CATALOG_ORDER, sort), [accountId, ...where.params], page, pageSize, {
    sql: `SELECT COUNT(*) AS total FROM models m WHERE m.user_id = ?${where.sql}`, params: [accountId, ...where.params],
  });
}

/** The categories the account's models have, in the language's order. */
export async function catalogCategoryNames(accountId: string): Promise<string[]> {
  const rows = await query<{ category: string }>("SELECT DISTINCT category FROM models WHERE user_id = ? AND category IS NOT NULL AND category <> ''", [accountId]);
  return rows.map((r) => r.category).sort((a, b) => a.localeCompare(b));
}

/** The price the catalogue shows: the catalogue price, else the default one. */
export const shownPrice = (r: Pick<CatalogRow, "catalog_price" | "default_price">) => (r.catalog_price > 0 ? r.catalog_price : r.default_price);

export interface CatalogCurrency {
  /** The currency amounts are shown in: the chosen one, or PLN when it has no rate. */
  code: string;
  /** Złoty per unit of that currency. */
  rate: number;
  rateDate: string | null;
  /** The chosen currency had no stored rate, so PLN stays. */
  missingRate: boolean;
}

/** Prices are kept in PLN; another currency is shown at its newest stored rate on or before today. */
export async function catalogCurrency(chosen: string, now = new Date()): Promise<CatalogCurrency> {
  if (chosen === "PLN") return { code: "PLN", rate: 1, rateDate: null, missingRate: false };
  const found = await getRateOnOrBefore(chosen, todayIso(now));
  if (!found || !found.rate_mid) return { code: "PLN", rate: 1, rateDate: null, missingRate: true };
  return { code: chosen, rate: found.rate_mid, rateDate: found.rate_date, missingRate: false };
}

export const convert = (pln: number, currency: CatalogCurrency) => roundMoney(pln / currency.rate);

// Texts of the printed list and the sheet: Polish for "pl", English for any other language.
const TEXTS = {
  pl: {
    title: "Cennik", heading: "Cennik produktów", generated: "Wygenerowano", items: "pozycji",
    columns: ["Nazwa", "SKU", "Kategoria", "Cena min.", "Cena katalogowa", "Magazyn"],
    sheetTitle: "CENNIK PRODUKTÓW — Quorvane", sheetColumns: ["Nazwa", "SKU", "Kategoria", "Cena min.", "Cena katalogowa", "Cena domyślna", "W magazynie"],
    base: "cennik_produktow", sheet: "Cennik",
  },
  en: {
    title: "Price Catalog", heading: "Product Price List", generated: "Generated", items: "items",
    columns: ["Name", "SKU", "Category", "Min", "Catalog", "Stock"],
    sheetTitle: "PRODUCT PRICE LIST — Quorvane", sheetColumns: ["Name", "SKU", "Category", "Min price", "Catalog price", "Default price", "In stock"],
    base: "price_catalog", sheet: "Catalog",
  },
};
export const catalogTexts = (language: string) => (language === "pl" ? TEXTS.pl : TEXTS.en);
export const CATALOG_SHEET_WIDTHS = [30, 14, 18, 14, 14, 14, 10];

/** The printed price list: every text from the data escaped. */
export function priceListHtml(rows: readonly CatalogRow[], language: string, currency: CatalogCurrency, now = new Date()): string {
  const texts = catalogTexts(language);
  // A currency formatter is costly to make and prices repeat: each amount is written once.
  const written = new Map<number, string>();
  const money = (pln: number) => {
    let text = written.get(pln);
    if (text === undefined) written.set(pln, (text = escapeHtml(formatCurrency(convert(pln, currency), currency.code, language))));
    return text;
  };
  const date = escapeHtml(formatDate(now, language));
  const cell = (v: string | null) => (v ? escapeHtml(v) : "—");
  const body = rows.map((r) => `<tr><td><strong>${escapeHtml(r.name)}</strong></td><td>${cell(r.sku)}</td><td>${cell(r.category)}</td>`
    + `<td>${r.min_price > 0 ? money(r.min_price) : "—"}</td><td><strong>${money(shownPrice(r))}</strong></td>`
    + `<td>${r.stock_qty > 0 ? `✓ ${r.stock_qty}` : "—"}</td></tr>`).join("");
  return `<style>@page { size: A4; margin: 15mm; } body { font-family: sans-serif; font-size: 11px; color: #111; }
table { width: 100%; border-collapse: collapse; } th, td { border-bottom: 1px solid #ccc; padding: 4px 6px; text-align: left; }
footer { margin-top: 16px; color: #555; }</style>
<h1>${texts.heading}</h1>
<p>${texts.generated}: ${date} | ${rows.length} ${texts.items}</p>
<table><thead><tr>${texts.columns.map((c) => `<th>${c}</th>`).join("")}</tr></thead><tbody>${body}</tbody></table>
<footer>Quorvane ERP • ${date}</footer>`;
}

/** The spreadsheet's rows: title, date, an empty row, the header and one row per model, at the stored (PLN) prices. */
export function priceListSheetRows(rows: readonly CatalogRow[], language: string, now = new Date()): TableCell[][] {
  const texts = catalogTexts(language);
  const amount = (pln: number) => (pln > 0 ? pln : "");
  return [
    [texts.sheetTitle],
    [`${texts.generated}: ${formatDate(now, language === "pl" ? "pl" : "en")}`],
    [],
    texts.sheetColumns,
    ...rows.map((r) => [r.name, r.sku ?? "", r.category ?? "", amount(r.min_price), amount(r.catalog_price), amount(r.default_price), r.stock_qty]),
  ];
}
