// What the register's dialogs write: a new draft document, a correction (FK)
// of one of the account's invoices, and a ZZ's delivery state.
import { execute, query } from "../shell/data/db";
import { requireModuleLevel } from "../shell/permissions";
import { computeDocumentLines, linesTotals, totalsDifference, type DocumentItemInput, type LineAmounts } from "./documentTotals";
import { linesBeforeCorrection, type StateLine } from "./correctionState";
import { createDocument, type DocumentRecord } from "./documents";
import { zzDeliveryStates, type ZzDeliveryState } from "./warehouseRegister";
import { NEWEST_FIRST } from "./documentLists";

export interface RegisterLine { itemId: string; description: string; quantity: number; unitPrice: number; vatRate: number }
export const newRegisterLine = (): RegisterLine => ({ itemId: "", description: "", quantity: 1, unitPrice: 0, vatRate: 23 });

export async function listAccountModels(accountId: string): Promise<{ id: string; name: string }[]> {
  return query<{ id: string; name: string }>("SELECT id, name FROM models WHERE user_id = ? ORDER BY name LIMIT 2000", [accountId]);
}

/** A new document of any register type that starts as a draft of the warehouse chain. */
export async function createRegisterDraft(
  accountId: string, type: string, header: { counterparty_name?: string; counterparty_nip?: string; due_date?: string; notes?: string }, lines: RegisterLine[],
): Promise<DocumentRecord> {
  await requireModuleLevel(accountId, "documents", "edit");
  const items: DocumentItemInput[] = lines.map((l) => ({
    description: l.description.trim() !== "" ? l.description : "", model_id: l.itemId || null, quantity: l.quantity, unit_net_price: l.unitPrice, vat_rate: l.vatRate,
  }));
  return createDocument(accountId, type, header, items, { status: "draft" });
}

/** The account's 50 newest invoices, for a correction. */
export async function invoicesForCorrection(accountId: string): Promise<DocumentRecord[]> {
  return query<DocumentRecord>(`SELECT * FROM documents WHERE user_id = ? AND doc_type = 'FV' ORDER BY ${NEWEST_FIRST} LIMIT 50`, [accountId]);
}

/**
 * A line of a correction: the state it corrects (its quantity, unit price and
 * stored amounts; none for a line the correction adds) and the corrected
 * quantity and price. A line priced gross keeps that rule: its prices are gross.
 */
export interface CorrectionLine {
  description: string; model_id: string | null; unit: string; vat_rate: number; grossPriced: boolean;
  originalQty: number; originalPrice: number; original: LineAmounts | null;
  quantity: number; unitPrice: number;
}

/** A line the correction adds, priced net. */
export const addedCorrectionLine = (): CorrectionLine => ({
  description: "", model_id: null, unit: "szt.", vat_rate: 23, grossPriced: false, originalQty: 0, originalPrice: 0, original: null, quantity: 1, unitPrice: 0,
});

/** The lines a new correction of the account's invoice starts from: the invoice as its earlier corrections left it. */
export async function correctionLines(accountId: string, invoiceId: string): Promise<CorrectionLine[]> {
  const [invoice] = await query("SELECT id FROM documents WHERE id = ? AND user_id = ? AND doc_type = 'FV'", [invoiceId, accountId]);
  const rows = invoice ? (await linesBeforeCorrection(accountId, invoiceId)) ?? [] : [];
  return rows.map(correctionLineOf);
}

/** A stored line of the state a correction starts from, unchanged as yet. */
export function correctionLineOf(
  r: Pick<StateLine, "description" | "model_id" | "unit" | "vat_rate" | "quantity" | "unit_net_price" | "unit_gross_price" | "net_amount" | "vat_amount" | "gross_amount">,
): CorrectionLine {
  const grossPriced = r.unit_gross_price != null;
  const price = grossPriced ? Number(r.unit_gross_price) : r.unit_net_price;
  return {
    description: r.description, model_id: r.model_id, unit: r.unit, vat_rate: r.vat_rate, grossPriced,
    originalQty: r.quantity, originalPrice: price, original: { vat_rate: r.vat_rate, net_amount: r.net_amount, vat_amount: r.vat_amount, gross_amount: r.gross_amount },
    quantity: r.quantity, unitPrice: price,
  };
}

/** A corrected line as the document will price it: by the rule its state was priced by. */
export function correctedItem(l: CorrectionLine, quantity = l.quantity, price = l.unitPrice): DocumentItemInput {
  const base = { description: l.description, model_id: l.model_id, unit: l.unit, quantity, vat_rate: l.vat_rate };
  return l.grossPriced ? { ...base, unit_gross_price: price } : { ...base, unit_net_price: price };
}

/**
 * Net, VAT and gross of the corrected lines less the state they correct as it
 * was stored; lines that cannot be valid count as nothing.
 */
export function correctionDifferences(lines: readonly CorrectionLine[]) {
  const safe = (n: number) => (Number.isFinite(n) && n > 0 ? n : 0);
  const after = computeDocumentLines(lines.map((l) => ({ ...correctedItem(l, safe(l.quantity), safe(l.unitPrice)), description: l.description || "-" }))).totals;
  const before = linesTotals(lines.flatMap((l) => (l.original ? [l.original] : [])));
  const change = totalsDifference(after, before);
  return { net: change.total_net, vat: change.total_vat, gross: change.total_gross };
}

/**
 * A correction of the account's invoice: the invoice's counterparty, the
 * lines as they stand after the correction, the original and the reason;
 * its totals are the differences.
 */
export async function createCorrection(accountId: string, invoiceId: string, reason: string, lines: CorrectionLine[], options: { now?: Date } = {}): Promise<DocumentRecord> {
  await requireModuleLevel(accountId, "documents", "edit");
  const [original] = await query<DocumentRecord>("SELECT * FROM documents WHERE id = ? AND user_id = ? AND doc_type = 'FV'", [invoiceId, accountId]);
  if (!original) throw new Error("documents.errors.invalidReference");
  return createDocument(accountId, "FK", {
    counterparty_name: original.counterparty_name, counterparty_nip: original.counterparty_nip, counterparty_address: original.counterparty_address,
    counterparty_city: original.counterparty_city, counterparty_postal: original.counterparty_postal, payment_method: original.payment_method,
    currency: original.currency, fx_rate: original.fx_rate, fx_rate_date: original.fx_rate_date, fx_table: original.fx_table,
  }, lines.map((l) => correctedItem(l)),
  { now: options.now, correction: { originalInvoiceId: invoiceId, reason }, tax: { gtu_codes: original.gtu_codes ?? "", mpp_required: !!original.mpp_required } });
}

/** Stores a ZZ's delivery state in its notes (other keys of a JSON note kept, a plain note kept under "note"). */
export async function updateZzDelivery(accountId: string, documentId: string, state: ZzDeliveryState, options: { now?: Date; deliveryDate?: string } = {}): Promise<void> {
  await requireModuleLevel(accountId, "documents", "edit");
  if (!(zzDeliveryStates as readonly string[]).includes(state)) throw new Error(`Unknown delivery state: ${state}`);
  const [doc] = await query<{ notes: string | null }>("SELECT notes FROM documents WHERE id = ? AND user_id = ? AND doc_type = 'ZZ'", [documentId, accountId]);
  if (!doc) throw new Error("Document not found");
  let notes: Record<string, unknown> = {};
  if (doc.notes) {
    try {
      const parsed = JSON.parse(doc.notes) as unknown;
      notes = parsed && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : { note: doc.notes };
    } catch {
      notes = { note: doc.notes };
    }
  }
  notes.zzStatus = state;
  if (options.deliveryDate) notes.deliveryDate = options.deliveryDate;
  await execute("UPDATE documents SET notes = ?, delivery_status = ?, updated_at = ? WHERE id = ? AND user_id = ?",
    [JSON.stringify(notes), state, (options.now ?? new Date()).toISOString(), documentId, accountId]);
}
