// The journal of sales from stock: paged list, corrections and deletion.
import { execute, query, queryPaginated, type PageResult } from "../shell/data/db";
import { orderBy, textColumn, type ListOrder, type ListSort } from "../shell/data/listOrder";
import { containsAny, holdsNeedle, ownedRows, searchNeedle, trigramRows, trigramsIn, type Candidates } from "../shell/data/textSearch";
import { logAudit } from "../shell/audit/auditLog";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { isSupportedCurrency } from "../finance/currencies";
import { splitGross } from "../finance/documentTotals";
import { countedSql } from "../finance/financeStatuses";
import { roundMoney } from "../shell/money";
import { SalesInputError } from "./salesInput";
import { parseDecimal, textOrNull } from "../shell/input";

export interface SaleRow {
  id: string;
  user_id: string;
  model_id: string | null;
  model_name: string | null;
  customer_name: string | null;
  channel: string | null;
  quantity: number;
  unit_price: number;
  total_price: number;
  unit_cost: number;
  total_cost: number;
  profit: number;
  sold_at: string;
  notes: string | null;
  vat_rate: number;
  net_price: number;
  vat_amount: number;
  gross_price: number;
  margin_percent: number;
  currency: string | null;
  [column: string]: unknown;
}

export interface SaleForm {
  customer_name: string;
  channel: string;
  unit_price: string | number;
  notes: string;
  currency: string;
}

/**
 * What the register's table, its dialog and its sheet show of a sale: a sale whose
 * invoice was corrected shows its quantity, revenue and profit as corrected.
 */
export type SaleListRow = Pick<
  SaleRow, "id" | "sold_at" | "model_name" | "customer_name" | "channel" | "quantity" | "unit_price" | "total_price" | "total_cost"
  | "profit" | "notes" | "currency"
> & { corrected: boolean };

export function saleFormOf(row: Pick<SaleRow, "customer_name" | "channel" | "unit_price" | "notes" | "currency">): SaleForm {
  return {
    customer_name: row.customer_name ?? "", channel: row.channel ?? "", unit_price: row.unit_price,
    notes: row.notes ?? "", currency: row.currency || "PLN",
  };
}

// A corrected sale's quantity: what the newest counted correction of its invoice left on the sold
// model's line. Only a sale whose corrections changed its revenue looks for one, so a sort by
// quantity reads no documents for the others.
const CORRECTED_QUANTITY = `CASE WHEN t.corrections_gross <> 0 THEN COALESCE((SELECT SUM(i.quantity) FROM document_items i
    WHERE i.model_id IS t.model_id AND i.document_id = (SELECT k.id FROM documents f
      JOIN documents k ON k.original_invoice_id = f.id AND k.user_id = f.user_id AND k.doc_type = 'FK' AND ${countedSql("k")}
      WHERE f.sale_id = t.id AND f.user_id = t.user_id AND f.doc_type = 'FV' AND ${countedSql("f")}
      ORDER BY k.created_at DESC, k.rowid DESC LIMIT 1)), t.quantity) ELSE t.quantity END`;

// Quantity, revenue and profit follow the counted corrections of the sale's invoice, as finance
// does; the goods left the stock, so the cost stays.
const SALE_COLUMNS = `t.id, t.sold_at, m.name AS model_name, t.customer_name, t.channel, ${CORRECTED_QUANTITY} AS quantity, t.unit_price,
  t.total_price + t.corrections_gross AS total_price, t.total_cost, t.profit + t.corrections_gross AS profit, t.notes, t.currency,
  t.corrections_gross <> 0 OR ${CORRECTED_QUANTITY} <> t.quantity AS corrected`;
// A model of another account is never named, searched or sorted by.
const SALE_FROM = " FROM sales t LEFT JOIN models m ON m.id = t.model_id AND m.user_id = t.user_id";
/** The texts the register shows and its search looks in. */
const SEARCHED = ["m.name", "t.customer_name", "t.channel"];

// The sales the search may find, from indexes: those whose own texts may hold the query
// (their trigram index) and those of the models whose name holds it.
function saleCandidates(accountId: string, needle: string): Candidates {
  const own = trigramRows("sales_text", needle);
  return {
    sql: `${own.sql} UNION ALL SELECT rowid FROM sales WHERE model_id IN (SELECT id FROM models WHERE ${holdsNeedle("name")}) AND +user_id = ?`,
    params: [...own.params, needle, accountId],
  };
}

/**
 * The orders the register's table offers; newest sale first otherwise. sold_at
 * holds both the database's "YYYY-MM-DD HH:MM:SS" and ISO text with "Z", so it
 * is compared as an instant.
 */
export const SALE_ORDER: ListOrder = {
  columns: {
    sold_at: "julianday(t.sold_at)", model_name: textColumn("m.name"), customer_name: textColumn("t.customer_name"),
    channel: textColumn("t.channel"), quantity: CORRECTED_QUANTITY, unit_price: "t.unit_price", total_price: "(t.total_price + t.corrections_gross)",
    profit: "(t.profit + t.corrections_gross)",
    margin: "CASE WHEN t.total_price + t.corrections_gross <> 0 THEN (t.profit + t.corrections_gross) * 1.0 / (t.total_price + t.corrections_gross) END",
  },
  unsorted: "julianday(t.sold_at) DESC, t.rowid DESC",
};

/**
 * One page of the account's sales in the table's order, with the ones the
 * search finds among all of them (the query, lower-cased, in the model's name,
 * the customer or the channel); the count stops past the page. The order is
 * found over row numbers and sort keys only, then the page's rows are read.
 */
export async function listSales(
  accountId: string, page: number, pageSize: number, { search = "", sort = null as ListSort | null } = {},
): Promise<PageResult<SaleListRow>> {
  const needle = searchNeedle(search);
  const found = needle ? containsAny(SEARCHED, needle) : null;
  const owned = await ownedRows("t", accountId, trigramsIn(needle) ? saleCandidates(accountId, needle) : null);
  const where = ` WHERE ${owned.sql}${found ? ` AND ${found.sql}` : ""}`;
  const params = [...owned.params, ...(found?.params ?? [])];
  const keys = await queryPaginated<{ r: number }>(`SELECT t.rowid AS r${SALE_FROM}${where}${orderBy(SALE_ORDER, sort)}`, params, page, pageSize, {
    matching: `SELECT 1${SALE_FROM}${where}`, params,
  });
  if (keys.rows.length === 0) return { ...keys, rows: [] };
  const rows = await query<SaleListRow & { r: number }>(
    `SELECT t.rowid AS r, ${SALE_COLUMNS}${SALE_FROM} WHERE t.user_id = ? AND t.rowid IN (${keys.rows.map(() => "?").join(", ")})`,
    [accountId, ...keys.rows.map((k) => k.r)],
  );
  const byRow = new Map(rows.map(({ r, ...row }): [number, SaleListRow] => [r, { ...row, corrected: Boolean(row.corrected) }]));
  return { ...keys, rows: keys.rows.flatMap((k) => byRow.get(k.r) ?? []) };
}

/** Profit over revenue in percent, unrounded; null when the revenue is 0. */
export function saleMargin(row: Pick<SaleRow, "profit" | "total_price">): number | null {
  return row.total_price ? (row.profit / row.total_price) * 100 : null;
}

export interface SaleFigures {
  total_price: number;
  profit: number;
  net_price: number;
  vat_amount: number;
  gross_price: number;
  margin_percent: number;
}

/**
 * The figures of a sale at a new unit price, with its VAT rate, as the sale from stock makes them.
 * The net and VAT are split from the gross total as its release note and invoice split them.
 */
export function saleFigures(quantity: number, unitPrice: number, totalCost: number, vatRate: number): SaleFigures {
  const total = roundMoney(quantity * unitPrice);
  const profit = roundMoney(total - totalCost);
  const { net, vat } = splitGross(total, vatRate);
  return {
    total_price: total, profit, net_price: net, vat_amount: vat, gross_price: total,
    margin_percent: total > 0 ? roundMoney((profit / total) * 100) : 0,
  };
}

export async function saveSale(accountId: string, saleId: string, form: SaleForm): Promise<SaleFigures> {
  const unitPrice = parseDecimal(form.unit_price, "sales.errors.unitPriceInvalid");
  if (unitPrice < 0) throw new SalesInputError("sales.errors.unitPriceInvalid");
  if (!isSupportedCurrency(form.currency)) throw new SalesInputError("sales.errors.currencyInvalid");
  await requireModuleLevel(accountId, "sales", "edit");
  const rows = await query<SaleRow>("SELECT * FROM sales WHERE id = ? AND user_id = ?", [saleId, accountId]);
  const sale = rows[0];
  if (!sale) throw new SalesInputError("sales.errors.notFound");
  const figures = saleFigures(sale.quantity, unitPrice, sale.total_cost, sale.vat_rate);
  const customer = textOrNull(form.customer_name);
  const result = await execute(
    `UPDATE sales SET customer_name = ?, channel = ?, unit_price = ?, total_price = ?, profit = ?, net_price = ?, vat_amount = ?,
       gross_price = ?, margin_percent = ?, notes = ?, currency = ? WHERE id = ? AND user_id = ?`,
    [
      customer, textOrNull(form.channel), unitPrice, figures.total_price, figures.profit, figures.net_price, figures.vat_amount,
      figures.gross_price, figures.margin_percent, textOrNull(form.notes), form.currency, saleId, accountId,
    ],
  );
  if (result.rowsAffected === 0) throw new SalesInputError("sales.errors.notFound");
  void logAudit({
    userId: accountId, module: "sales", recordId: saleId, operation: "update",
    changedFields: [
      { field: "unit_price", oldValue: String(sale.unit_price), newValue: String(unitPrice) },
      { field: "customer_name", oldValue: sale.customer_name, newValue: customer },
      { field: "currency", oldValue: sale.currency || "PLN", newValue: form.currency },
    ],
  });
  return figures;
}

export async function deleteSale(accountId: string, saleId: string): Promise<void> {
  await requireModuleLevel(accountId, "sales", "edit");
  const result = await execute("DELETE FROM sales WHERE id = ? AND user_id = ?", [saleId, accountId]);
  if (result.rowsAffected === 0) throw new SalesInputError("sales.errors.notFound");
  void logAudit({ userId: accountId, module: "sales", recordId: saleId, operation: "delete" });
}

/** Whether the account holds at least one piece that the stock page's sale could sell. */
export async function hasStockToSell(accountId: string): Promise<boolean> {
  const [row] = await query<{ found: number }>("SELECT EXISTS (SELECT 1 FROM stock WHERE user_id = ? AND quantity >= 1) AS found", [accountId]);
  return Number(row?.found ?? 0) === 1;
}
