// What the register's dialogs write: a new draft document, a correction (FK)
// of one of the account's invoices, and a ZZ's delivery state.
import { execute, query } from "../shell/data/db";
import { requireModuleLevel } from "../shell/permissions";
import { computeDocumentLines, totalsDifference, type DocumentItemInput } from "./documentTotals";
import { linesBeforeCorrection } from "./correctionState";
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

export interface CorrectionLine { description: string; model_id: string | null; unit: string; vat_rate: number; originalQty: number; originalPrice: number; quantity: number; unitPrice: number }

/** The lines a new correction of the account's invoice starts from: the invoice as its earlier corrections left it. */
export async function correctionLines(accountId: string, invoiceId: string): Promise<CorrectionLine[]> {
  const [invoice] = await query("SELECT id FROM documents WHERE id = ? AND user_id = ? AND doc_type = 'FV'", [invoiceId, accountId]);
  const rows = invoice ? (await linesBeforeCorrection(accountId, invoiceId)) ?? [] : [];
  return rows.map((r) => ({ description: r.description, model_id: r.model_id, unit: r.unit, vat_rate: r.vat_rate, originalQty: r.quantity, originalPrice: r.unit_net_price, quantity: r.quantity, unitPrice: r.unit_net_price }));
}

/** Net, VAT and gross of the corrected lines less the original ones; lines that cannot be valid count as nothing. */
export function correctionDifferences(lines: readonly CorrectionLine[]) {
  const safe = (n: number) => (Number.isFinite(n) && n > 0 ? n : 0);
  const totals = (pick: (l: CorrectionLine) => [number, number]) => computeDocumentLines(lines.map((l) => {
    const [q, p] = pick(l);
    return { description: l.description || "-", quantity: safe(q), unit_net_price: safe(p), vat_rate: l.vat_rate };
  })).totals;
  const change = totalsDifference(totals((l) => [l.quantity, l.unitPrice]), totals((l) => [l.originalQty, l.originalPrice]));
  return { net: change.total_net, vat: change.total_vat, gross: change.total_gross };
}

/**
 * A correction of the account's invoice: the invoice's counterparty, the
 * lines as they stand after the correction, the original and the reason;
 * its totals are the differences.
 */
export async function createCorrection(accountId: string, invoiceId: string, reason: string, lines: CorrectionLine[]): Promise<DocumentRecord> {
  await requireModuleLevel(accountId, "documents", "edit");
  const [original] = await query<DocumentRecord>("SELECT * FROM documents WHERE id = ? AND user_id = ? AND doc_type = 'FV'", [invoiceId, accountId]);
  if (!original) throw new Error("documents.errors.invalidReference");
  return createDocument(accountId, "FK", {
    counterparty_name: original.counterparty_name, counterparty_nip: original.counterparty_nip, counterparty_address: original.counterparty_address,
    counterparty_city: original.counterparty_city, counterparty_postal: original.counterparty_postal, payment_method: original.payment_method,
    currency: original.currency, fx_rate: original.fx_rate, fx_rate_date: original.fx_rate_date, fx_table: original.fx_table,
  }, lines.map((l) => ({ description: l.description, model_id: l.model_id, unit: l.unit, quantity: l.quantity, unit_net_price: l.unitPrice, vat_rate: l.vat_rate })),
  { correction: { originalInvoiceId: invoiceId, reason }, tax: { gtu_codes: original.gtu_codes ?? "", mpp_required: !!original.mpp_required } });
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
