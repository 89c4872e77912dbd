// Payments received against the account's invoices (a pro forma is paid through its invoice), and the
// farm's operating costs. Writing needs the edit right on "finance".
import { v4 as uuidv4 } from "uuid";
import { execute, query, type SqlValue } from "../shell/data/db";
import { logAudit } from "../shell/audit";
import { eventBus } from "../shell/notices/eventBus";
import { requireModuleLevel } from "../shell/permissions";
import { roundMoney } from "../shell/money";
import { SHORT_SEARCH_ROWS, containsAny, ownedRows, searchNeedle, trigramRows, trigramsIn, type FoundChoices } from "../shell/data/textSearch";
import { FieldError } from "../shell/components/fieldError";
import { parseIsoDate } from "./businessDays";
import { owedGrossSql, payableSql } from "./financeStatuses";

export const paymentMethods = ["bank_transfer", "cash", "online"] as const;
const PAYMENT_METHOD_LABELS: Record<string, string> = { bank_transfer: "financePage.methodTransfer", cash: "financePage.methodCash", online: "financePage.methodCard" };
/** The dictionary key of a stored payment method's word, or null for a code outside the list. */
export const paymentMethodLabelKey = (method: string): string | null => PAYMENT_METHOD_LABELS[method] ?? null;
export const costCategories = ["rent", "utilities", "salary", "marketing", "other"] as const;

export interface PaymentPosition { invoiceId: string; grossAmount: number; totalPaid: number; remaining: number; dueDate: string | null; currency: string }

/** What the account's invoice comes to (with its corrections) and what was paid of it, in its own currency. */
export async function getInvoicePaymentPosition(accountId: string, invoiceId: string): Promise<PaymentPosition> {
  // paid_total is the sum of the document's payments, kept by the schema with every payment write.
  const [row] = await query<{ gross: number; due: string | null; paid: number | null; currency: string }>(
    `SELECT ${owedGrossSql("d")} AS gross, d.due_date AS due, d.currency, d.paid_total AS paid
       FROM documents d WHERE d.id = ? AND d.user_id = ? AND d.doc_type = 'FV'`,
    [invoiceId, accountId]);
  if (!row) throw new FieldError("invoiceId", "financePage.errors.invoiceNotFound");
  const gross = roundMoney(Number(row.gross));
  const paid = roundMoney(Number(row.paid ?? 0));
  return { invoiceId, grossAmount: gross, totalPaid: paid, remaining: roundMoney(Math.max(0, gross - paid)), dueDate: row.due, currency: row.currency || "PLN" };
}

/** What was paid of the account's invoice beyond what it comes to with its corrections (owed back), or null when nothing. */
export async function overpaidBy(accountId: string, invoiceId: string): Promise<{ excess: number; currency: string } | null> {
  const position = await getInvoicePaymentPosition(accountId, invoiceId);
  const excess = overpaymentOf(position, 0);
  return excess === null ? null : { excess, currency: position.currency };
}

/** What a payment of `amount` would pay beyond what the invoice comes to, or null when it overpays nothing. */
export function overpaymentOf(position: Pick<PaymentPosition, "grossAmount" | "totalPaid">, amount: number): number | null {
  const after = roundMoney(position.totalPaid + amount);
  return after > position.grossAmount ? roundMoney(after - position.grossAmount) : null;
}

function calendarDate(value: string): string {
  try {
    parseIsoDate(value);
  } catch {
    throw new Error("documents.errors.invalidDate");
  }
  return value.slice(0, 10);
}

/** A payment refused because the invoice's paid total is no longer what the dialog read; `position` is the invoice's now. */
export class PaidMeanwhileError extends FieldError {
  constructor(readonly position: PaymentPosition) {
    super("amount", "financePage.errors.paidMeanwhile");
    this.name = "PaidMeanwhileError";
  }
}

/**
 * Records a payment; an overpayment is kept and only warned about. The payment is stored only
 * while the invoice's paid total is what the dialog showed (`paidRead`, else what this call reads
 * first): one registered meanwhile, from this page or another, refuses it with the position as now.
 */
export async function registerPayment(
  accountId: string, invoiceId: string, amount: number, method: string, paymentDate: string,
  options: { now?: Date; paidRead?: number } = {},
): Promise<{ id: string; overpaid: boolean }> {
  await requireModuleLevel(accountId, "finance", "edit");
  if (typeof amount !== "number" || !Number.isFinite(amount) || amount <= 0) throw new FieldError("amount", "financePage.errors.amountNotPositive");
  if (!(paymentMethods as readonly string[]).includes(method)) throw new Error(`Unknown payment method: ${method}`);
  const date = calendarDate(paymentDate);
  const position = await getInvoicePaymentPosition(accountId, invoiceId);
  const paidRead = options.paidRead ?? position.totalPaid;
  const id = uuidv4();
  // The paid total is compared in whole cents, as stored totals are.
  const stored = await execute(
    `INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by, created_at)
     SELECT ?, ?, ?, ?, ?, ?, ?, ?
      WHERE EXISTS (SELECT 1 FROM documents WHERE id = ? AND user_id = ? AND ROUND(COALESCE(paid_total, 0) * 100) = ?)`,
    [id, accountId, invoiceId, amount, method, date, accountId, (options.now ?? new Date()).toISOString(),
      invoiceId, accountId, Math.round(paidRead * 100)]);
  if (stored.rowsAffected !== 1) throw new PaidMeanwhileError(await getInvoicePaymentPosition(accountId, invoiceId));
  eventBus.emit({ type: "payment_registered", invoiceId, amount });
  void logAudit({
    userId: accountId, module: "finance", recordId: id, operation: "create",
    changedFields: [{ field: "invoice_id", oldValue: null, newValue: invoiceId }, { field: "amount", oldValue: null, newValue: String(amount) }],
  }).catch(() => undefined);
  const overpaid = overpaymentOf(position, amount) !== null;
  if (overpaid) console.warn(`Overpayment warning: Invoice ${invoiceId} gross=${position.grossAmount}, total paid after this=${roundMoney(paidRead + amount)}`);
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

export const PAYABLE_CHOICES_SHOWN = 50;

const isShortNeedle = (needle: string) => needle !== "" && !trigramsIn(needle);

/**
 * The statement of the payment dialog's invoice choice: the newest invoices in index order, so no sort of every invoice.
 * `owned` is the account test (`ownedRows` over the documents' trigram index for a needle of three letters); one or
 * two letters, which no trigram narrows, look at the newest invoices only.
 */
export function payableInvoicesStatement(
  accountId: string, needle: string, owned: { sql: string; params: SqlValue[] } = { sql: "d.user_id = ?", params: [accountId] },
): { sql: string; params: SqlValue[] } {
  const match = needle ? containsAny(["d.doc_number", "d.counterparty_name"], needle) : { sql: "1", params: [] };
  const short = isShortNeedle(needle);
  // Instants (julianday 0 is long before any stored time): both stored forms compare as the moments they name.
  const newestOf = (type: string) => `COALESCE((SELECT julianday(created_at) FROM documents WHERE user_id = ? AND doc_type = '${type}'
      ORDER BY julianday(created_at) DESC LIMIT 1 OFFSET ${SHORT_SEARCH_ROWS - 1}), 0)`;
  const newest = (type: string) => `SELECT * FROM (SELECT d.id, d.doc_number, d.counterparty_name, julianday(d.created_at) AS instant FROM documents d
      WHERE ${owned.sql} AND d.doc_type = '${type}'${short ? ` AND julianday(d.created_at) >= ${newestOf(type)}` : ""} AND ${payableSql("d")} AND ${match.sql}
      ORDER BY julianday(d.created_at) DESC, d.id DESC LIMIT ${PAYABLE_CHOICES_SHOWN})`;
  const typeParams = [...owned.params, ...(short ? [accountId] : []), ...match.params];
  return {
    sql: `SELECT id, doc_number, counterparty_name FROM (${newest("FV")})
      ORDER BY instant DESC, id DESC LIMIT ${PAYABLE_CHOICES_SHOWN}`,
    params: typeParams,
  };
}

/** One or two letters look at the newest invoices only when there are more (the kept count): how many then. */
async function payableSearchBound(accountId: string, needle: string): Promise<number | null> {
  if (!isShortNeedle(needle)) return null;
  const [kept] = await query<{ n: number | null }>("SELECT MAX(n) AS n FROM document_type_counts WHERE user_id = ? AND doc_type = 'FV'", [accountId]);
  return Number(kept?.n ?? 0) >= SHORT_SEARCH_ROWS ? SHORT_SEARCH_ROWS : null;
}

/**
 * The account's newest invoices still open for a payment whose number or
 * customer contains the text, named by their number and customer: the payment dialog's choice,
 * and whether a short text looked at the newest documents only.
 */
export async function searchPayableInvoices(accountId: string, text: string): Promise<FoundChoices<{ id: string; name: string }>> {
  const needle = searchNeedle(text);
  const owned = await ownedRows("d", accountId, trigramsIn(needle) ? trigramRows("documents_text", needle) : null);
  const { sql, params } = payableInvoicesStatement(accountId, needle, owned);
  const [rows, newestOnly] = await Promise.all([
    query<{ id: string; doc_number: string; counterparty_name: string | null }>(sql, params), payableSearchBound(accountId, needle),
  ]);
  return { choices: rows.map((r) => ({ id: r.id, name: r.counterparty_name ? `${r.doc_number} — ${r.counterparty_name}` : r.doc_number })), newestOnly };
}
