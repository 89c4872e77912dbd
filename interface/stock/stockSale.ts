// Selling straight from stock: the sale, the stock change and the contact's
// counters land together or not at all; the "sale" movement and the release
// note and invoice follow, and their failure leaves the sale standing.
import { v4 as uuidv4 } from "uuid";
import { query, transaction, type ExecuteResult, type TransactionStatement } from "../shell/data/db";
import { logAudit } from "../shell/audit/auditLog";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { roundMoney } from "../shell/money";
import { recordMovement } from "../production/stockLedger";
import { createDocument } from "../finance/documents";
import { saleFigures, type SaleFigures } from "../sales/salesRegister";
import { contactDisplayName } from "../sales/salesInput";
import { parseDecimal, textOrNull } from "../shell/input";
import { addDays, localDate } from "./calendarDates";
import type { StockRow } from "./stockRows";

export const SALE_VAT_RATES = [23, 8, 5, 0] as const;

export interface StockSaleForm {
  quantity: string | number;
  unitPrice: string | number;
  customer: string;
  contactId: string | null;
  channel: string;
  vatRate: number;
}

export interface StockSaleResult {
  saleId: string;
  figures: SaleFigures;
  /** True when the release note and the invoice were both issued. */
  documentsIssued: boolean;
  /** True when only the release note was issued: an invoice names its buyer, and the sale named none. */
  releaseNoteOnly: boolean;
}

export interface SaleDeps {
  now?: Date;
  log?: (...args: unknown[]) => void;
}

/** The sale's checked quantity, price and rate; refusals carry a dictionary key. */
export function checkSaleForm(row: Pick<StockRow, "quantity">, form: StockSaleForm) {
  const quantity = parseDecimal(form.quantity, "stock.errors.quantityInvalid");
  if (!Number.isInteger(quantity) || quantity < 1 || quantity > row.quantity) throw new Error("stock.errors.quantityInvalid");
  const unitPrice = parseDecimal(form.unitPrice, "stock.errors.unitPriceInvalid");
  if (unitPrice < 0) throw new Error("stock.errors.unitPriceInvalid");
  if (!(SALE_VAT_RATES as readonly number[]).includes(form.vatRate)) throw new Error("documents.errors.invalidVatRate");
  return { quantity, unitPrice: roundMoney(unitPrice), vatRate: form.vatRate };
}

interface ContactRecord {
  company_name: string | null;
  contact_name: string | null;
  nip: string | null;
  street: string | null;
  city: string | null;
  postal_code: string | null;
  [column: string]: unknown;
}

// A step that affected no row means the stock (or contact) is not what the dialog showed.
function expectOne(label: string) {
  return (result: ExecuteResult) => {
    if (result.rowsAffected !== 1) throw new Error(label);
  };
}

export async function sellFromStock(accountId: string, row: StockRow, form: StockSaleForm, deps: SaleDeps = {}): Promise<StockSaleResult> {
  const now = deps.now ?? new Date();
  const log = deps.log ?? console.error;
  const { quantity, unitPrice, vatRate } = checkSaleForm(row, form);
  await requireModuleLevel(accountId, "stock", "edit");
  const contactId = form.contactId || null;
  const contact = contactId
    ? (await query<ContactRecord>("SELECT company_name, contact_name, nip, street, city, postal_code FROM contacts WHERE id = ? AND user_id = ?", [contactId, accountId]))[0]
    : undefined;
  if (contactId && !contact) throw new Error("stock.errors.contactGone");

  const figures = saleFigures(quantity, unitPrice, roundMoney(quantity * row.unit_cost), vatRate);
  const saleId = uuidv4();
  const instant = now.toISOString();
  const customer = textOrNull(form.customer);
  const left = row.quantity - quantity;
  // Every statement is guarded by the quantity the dialog showed: a row changed meanwhile fails the sale.
  const statements: TransactionStatement[] = [
    {
      sql: `INSERT INTO sales (id, user_id, model_id, customer_name, channel, quantity, unit_price, total_price, gross_price,
              unit_cost, total_cost, profit, sold_at, contact_id, vat_rate, net_price, vat_amount, margin_percent)
            SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?
             WHERE EXISTS (SELECT 1 FROM stock WHERE id = ? AND user_id = ? AND quantity = ?)`,
      params: [saleId, accountId, row.model_id, customer, textOrNull(form.channel), quantity, unitPrice, figures.total_price,
        figures.gross_price, row.unit_cost, roundMoney(quantity * row.unit_cost), figures.profit, instant, contactId, vatRate,
        figures.net_price, figures.vat_amount, figures.margin_percent, row.id, accountId, row.quantity],
    },
    left === 0
      ? { sql: "DELETE FROM stock WHERE id = ? AND user_id = ? AND quantity = ?", params: [row.id, accountId, row.quantity] }
      : {
        sql: "UPDATE stock SET quantity = ?, updated_at = ? WHERE id = ? AND user_id = ? AND quantity = ?",
        params: [left, instant, row.id, accountId, row.quantity],
      },
  ];
  if (contactId) {
    statements.push({
      sql: `UPDATE contacts SET total_orders = total_orders + 1, total_revenue = total_revenue + ?, last_order_at = ?, updated_at = ?
             WHERE id = ? AND user_id = ?`,
      params: [figures.total_price, instant, instant, contactId, accountId],
    });
  }
  const checks = [expectOne("stock.errors.stale"), expectOne("stock.errors.stale"), expectOne("stock.errors.contactGone")];
  await transaction(statements, (index, result) => checks[index](result));

  void logAudit(left === 0
    ? { userId: accountId, module: "stock", recordId: row.id, operation: "delete", changedFields: [{ field: "reason", oldValue: null, newValue: "sale" }] }
    : { userId: accountId, module: "stock", recordId: row.id, operation: "update", changedFields: [{ field: "quantity", oldValue: String(row.quantity), newValue: String(left) }] });
  try {
    await recordMovement(accountId, {
      movementType: "sale", itemId: row.model_id, quantity, unitCost: row.unit_cost, documentRef: saleId,
      notes: `Sale to ${customer ?? "customer"}`,
    });
  } catch (error) {
    log("movement_ledger sale record failed:", error);
  }
  void logAudit({
    userId: accountId, module: "sales", recordId: saleId, operation: "create",
    changedFields: [
      { field: "model_id", oldValue: null, newValue: row.model_id },
      { field: "quantity", oldValue: null, newValue: String(quantity) },
      { field: "total_price", oldValue: null, newValue: String(figures.total_price) },
    ],
  });

  const issued = await issueSaleDocuments(accountId, row, saleId, quantity, unitPrice, vatRate, customer, contact, now, log);
  return { saleId, figures, documentsIssued: issued === "both", releaseNoteOnly: issued === "releaseNote" };
}

async function issueSaleDocuments(
  accountId: string, row: StockRow, saleId: string, quantity: number, unitPrice: number, vatRate: number,
  customer: string | null, contact: ContactRecord | undefined, now: Date, log: (...args: unknown[]) => void,
): Promise<"both" | "releaseNote" | "none"> {
  const today = localDate(now);
  const header = {
    counterparty_name: contact ? contactDisplayName(contact) || customer : customer,
    counterparty_nip: contact?.nip ?? null,
    counterparty_address: contact?.street ?? null,
    counterparty_city: contact?.city ?? null,
    counterparty_postal: contact?.postal_code ?? null,
    sale_id: saleId,
    payment_method: "transfer",
    issue_date: today,
    sale_date: today,
  };
  // Priced gross, as the sale was: both documents total what was sold.
  const items = [{
    description: row.model_name || "Produkt", model_id: row.model_id, quantity, unit: "szt.", unit_gross_price: unitPrice, vat_rate: vatRate,
  }];
  try {
    await createDocument(accountId, "WZ", header, items, { now });
    // An invoice without a buyer could be neither sent nor reported: the goods leave on the note alone.
    if (!header.counterparty_name?.trim()) return "releaseNote";
    await createDocument(accountId, "FV", { ...header, due_date: addDays(today, 14) }, items, { now });
    return "both";
  } catch (error) {
    log("Document generation failed:", error);
    return "none";
  }
}
