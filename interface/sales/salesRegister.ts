// The journal of sales from stock: paged list, corrections and deletion.
import { execute, query, type PageResult } from "../shell/data/db";
import { pageByInstant } from "./pagedByInstant";
import { logAudit } from "../shell/audit/auditLog";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { isSupportedCurrency } from "../finance/currencies";
import { roundMoney } from "../shell/money";
import { SalesInputError, matchesSearch, parseDecimal, textOrNull } from "./salesInput";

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

export function saleFormOf(row: SaleRow): SaleForm {
  return {
    customer_name: row.customer_name ?? "", channel: row.channel ?? "", unit_price: row.unit_price,
    notes: row.notes ?? "", currency: row.currency || "PLN",
  };
}

/** One page of the account's sales with the model's name, newest sale first. */
export function listSales(accountId: string, page: number, pageSize: number): Promise<PageResult<SaleRow>> {
  return pageByInstant<SaleRow>(
    { table: "sales", column: "sold_at", extra: { select: "m.name AS model_name", join: "LEFT JOIN models m ON m.id = t.model_id" } },
    accountId, page, pageSize,
  );
}

export function filterSales(rows: SaleRow[], text: string): SaleRow[] {
  return rows.filter((r) => matchesSearch([r.model_name, r.customer_name, r.channel], text));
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

/** The figures of a sale at a new unit price, with its VAT rate, as the sale from stock makes them. */
export function saleFigures(quantity: number, unitPrice: number, totalCost: number, vatRate: number): SaleFigures {
  const total = roundMoney(quantity * unitPrice);
  const profit = roundMoney(total - totalCost);
  const net = roundMoney(total / (1 + vatRate / 100));
  return {
    total_price: total, profit, net_price: net, vat_amount: roundMoney(total - net), gross_price: total,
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
