// Payments received against the account's invoices and pro formas, and the
// farm's operating costs. Writing needs the edit right on "finance".
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { logAudit } from "../shell/audit";
import { eventBus } from "../shell/notices/eventBus";
import { requireModuleLevel } from "../shell/permissions";
import { roundMoney } from "../shell/money";
import { parseIsoDate } from "./businessDays";

export const paymentMethods = ["bank_transfer", "cash", "online"] as const;
export const costCategories = ["rent", "utilities", "salary", "marketing", "other"] as const;

export interface PaymentPosition { invoiceId: string; grossAmount: number; totalPaid: number; remaining: number; dueDate: string | null; currency: string }

/** What the account's invoice or pro forma comes to and what was paid of it, in its own currency. */
export async function getInvoicePaymentPosition(accountId: string, invoiceId: string): Promise<PaymentPosition> {
  // paid_total is the sum of the document's payments, kept by the schema with every payment write.
  const [row] = await query<{ gross: number; due: string | null; paid: number | null; currency: string }>(
    `SELECT d.total_gross AS gross, d.due_date AS due, d.currency, d.paid_total AS paid
       FROM documents d WHERE d.id = ? AND d.user_id = ? AND d.doc_type IN ('FV', 'PRO')`,
    [invoiceId, accountId]);
  if (!row) throw new Error(`Invoice not found: ${invoiceId}`);
  const gross = roundMoney(Number(row.gross));
  const paid = roundMoney(Number(row.paid ?? 0));
  return { invoiceId, grossAmount: gross, totalPaid: paid, remaining: roundMoney(Math.max(0, gross - paid)), dueDate: row.due, currency: row.currency || "PLN" };
}

function calendarDate(value: string): string {
  try {
    parseIsoDate(value);
  } catch {
    throw new Error("documents.errors.invalidDate");
  }
  return value.slice(0, 10);
}

/** Records a payment; an overpayment is kept and only warned about. */
export async function registerPayment(
  accountId: string, invoiceId: string, amount: number, method: string, paymentDate: string, options: { now?: Date } = {},
): Promise<{ id: string; overpaid: boolean }> {
  await requireModuleLevel(accountId, "finance", "edit");
  if (typeof amount !== "number" || !Number.isFinite(amount) || amount <= 0) throw new Error("Payment amount must be positive");
  if (!(paymentMethods as readonly string[]).includes(method)) throw new Error(`Unknown payment method: ${method}`);
  const date = calendarDate(paymentDate);
  const position = await getInvoicePaymentPosition(accountId, invoiceId);
  const id = uuidv4();
  await execute(
    `INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    [id, accountId, invoiceId, amount, method, date, accountId, (options.now ?? new Date()).toISOString()]);
  eventBus.emit({ type: "payment_registered", invoiceId, amount });
  void logAudit({
    userId: accountId, module: "finance", recordId: id, operation: "create",
    changedFields: [{ field: "invoice_id", oldValue: null, newValue: invoiceId }, { field: "amount", oldValue: null, newValue: String(amount) }],
  }).catch(() => undefined);
  const after = roundMoney(position.totalPaid + amount);
  const overpaid = after > position.grossAmount;
  if (overpaid) console.warn(`Overpayment warning: Invoice ${invoiceId} gross=${position.grossAmount}, total paid after this=${after}`);
  return { id, overpaid };
}

export async function addOperatingCost(
  accountId: string, description: string, amount: number, category: string, costDate: string, options: { now?: Date } = {},
): Promise<string> {
  await requireModuleLevel(accountId, "finance", "edit");
  if (typeof description !== "string" || description.trim() === "") throw new Error("A cost needs a description");
  if (typeof amount !== "number" || !Number.isFinite(amount) || amount <= 0) throw new Error("Cost amount must be positive");
  if (!(costCategories as readonly string[]).includes(category)) throw new Error(`Unknown cost category: ${category}`);
  const id = uuidv4();
  await execute(
    "INSERT INTO operating_costs (id, user_id, category, amount, description, cost_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
    [id, accountId, category, amount, description.trim(), calendarDate(costDate), (options.now ?? new Date()).toISOString()]);
  return id;
}

/** The account's invoices and pro formas a payment can be registered against, newest first. */
export async function payableDocuments(accountId: string): Promise<{ id: string; doc_number: string; counterparty_name: string | null }[]> {
  // Each type's newest in index order, merged: no sort of every invoice.
  const newest = (type: string) => `SELECT * FROM (SELECT id, doc_number, counterparty_name, created_at FROM documents
      WHERE user_id = ? AND doc_type = '${type}' AND status NOT IN ('draft', 'cancelled') ORDER BY created_at DESC, id DESC LIMIT 200)`;
  return query<{ id: string; doc_number: string; counterparty_name: string | null }>(
    `SELECT id, doc_number, counterparty_name FROM (${newest("FV")} UNION ALL ${newest("PRO")}) ORDER BY created_at DESC, id DESC LIMIT 200`,
    [accountId, accountId]);
}
