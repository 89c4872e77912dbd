// The account's finished goods on hand: the list, its search, edit, delete and
// the export rows. Every statement names the account.
import { execute, query } from "../shell/data/db";
import { saveEditedRow } from "../shell/data/editedRow";
import { logAudit } from "../shell/audit/auditLog";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { roundMoney } from "../shell/money";
import { contactDisplayNameSql } from "../sales/salesInput";
import { matchesSearch, parseDecimal, textOrNull } from "../shell/input";
import type { SheetRow } from "../shell/spreadsheet/exportWorkbook";

export interface StockRow {
  id: string;
  model_id: string;
  model_name: string | null;
  quantity: number;
  unit_cost: number;
  unit_price: number;
  warehouse_id: string | null;
  warehouse_name: string | null;
  shelf_location: string | null;
  updated_at: string;
  [column: string]: unknown;
}

export interface ContactChoice {
  id: string;
  name: string;
  [column: string]: unknown;
}

/** The account's stock rows with their model names, most recently changed first. */
export function listStockRows(accountId: string): Promise<StockRow[]> {
  return query<StockRow>(
    `SELECT s.id, s.model_id, m.name AS model_name, s.quantity, s.unit_cost, s.unit_price,
            s.warehouse_id, w.name AS warehouse_name, s.shelf_location, s.updated_at
       FROM stock s
       LEFT JOIN models m ON m.id = s.model_id AND m.user_id = s.user_id
       LEFT JOIN warehouses w ON w.id = s.warehouse_id AND w.user_id = s.user_id
      WHERE s.user_id = ?
      ORDER BY julianday(s.updated_at) DESC, s.rowid DESC`,
    [accountId],
  );
}

/** The account's contacts for the sale dialog, by name. */
export function listContactChoices(accountId: string): Promise<ContactChoice[]> {
  const name = contactDisplayNameSql("c");
  return query<ContactChoice>(`SELECT c.id, ${name} AS name FROM contacts c WHERE c.user_id = ? ORDER BY ${name} COLLATE NOCASE`, [accountId]);
}

/** Rows whose model name or shelf location holds the text, ignoring case. */
export function filterStockRows(rows: readonly StockRow[], text: string): StockRow[] {
  return rows.filter((r) => matchesSearch([r.model_name, r.shelf_location], text));
}

/** What a row is worth at its selling price. */
export const stockValue = (row: Pick<StockRow, "quantity" | "unit_price">) => roundMoney(row.quantity * row.unit_price);

export interface StockEdit {
  unit_price: string | number;
  shelf_location: string;
}

/** Stores the row's unit price and shelf location (where a job moved to stock put it too); an unparsable or negative price is refused. */
export async function updateStockRow(accountId: string, row: StockRow, edit: StockEdit, now = new Date()): Promise<void> {
  const unitPrice = parseDecimal(edit.unit_price, "stock.errors.unitPriceInvalid");
  if (unitPrice < 0) throw new Error("stock.errors.unitPriceInvalid");
  await requireModuleLevel(accountId, "stock", "edit");
  const location = textOrNull(edit.shelf_location);
  const price = roundMoney(unitPrice);
  // Only what the form changed is written, and only over what the list showed.
  await saveEditedRow({
    table: "stock", id: row.id, accountId, read: row, stamp: "updated_at", now, gone: "stock.errors.rowGone",
    next: { unit_price: price, shelf_location: location }, labels: { unit_price: "stock.unitPrice", shelf_location: "stock.location" },
  });
  const changed = [
    { field: "unit_price", oldValue: String(row.unit_price), newValue: String(price) },
    { field: "shelf_location", oldValue: row.shelf_location, newValue: location },
  ].filter((f) => f.oldValue !== f.newValue);
  void logAudit({ userId: accountId, module: "stock", recordId: row.id, operation: "update", changedFields: changed });
}

export async function deleteStockRow(accountId: string, rowId: string): Promise<void> {
  await requireModuleLevel(accountId, "stock", "edit");
  const result = await execute("DELETE FROM stock WHERE id = ? AND user_id = ?", [rowId, accountId]);
  if (result.rowsAffected !== 1) throw new Error("stock.errors.rowGone");
  void logAudit({ userId: accountId, module: "stock", recordId: rowId, operation: "delete", changedFields: [] });
}

export const STOCK_EXPORT_WIDTHS = [25, 12, 14, 14, 14, 18];

/** The export's rows, under the column titles of the user's language. */
export function stockSheetRows(rows: readonly StockRow[], t: (key: string) => string): SheetRow[] {
  return rows.map((r) => ({
    [t("stock.model")]: r.model_name ?? "",
    [t("stock.quantity")]: r.quantity,
    [t("stock.unitCost")]: r.unit_cost,
    [t("stock.unitPrice")]: r.unit_price,
    [t("stock.totalValue")]: stockValue(r),
    [t("stock.location")]: r.shelf_location ?? "",
  }));
}
