// Creating business documents: invoices, pro formas and warehouse notes,
// and issuing an invoice or pro forma from a quote or pro forma. A document,
// its lines and its number are stored in one transaction, so a refused or
// failed creation leaves nothing behind and uses up no number.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction, type Row } from "../shell/data/db";
import { conversionSourceStatus, numberPrefix, type DocumentType } from "./documentNumber";
import { checkDocumentTotals, linesTotals, totalsDifference, validateDocumentItems, computeDocumentLines, type DocumentItemInput } from "./documentTotals";
import { linesBeforeCorrection } from "./correctionState";
import {
  checkReferences, COUNTERPARTY_FIELDS, documentStatements, draftRow, given, givenDate, readDocument, resolveIssue, taxColumns,
  type CreateOptions, type DocumentHeaderInput, type DocumentRecord,
} from "./documentWrite";
import { sequenceKey } from "./documentNumbering";
import { linesToCarry } from "./quoteTierChoice";

export type { CreateOptions, DocumentHeaderInput, DocumentRecord } from "./documentWrite";
export type { DocumentItemInput } from "./documentTotals";
export { nextDocumentNumber } from "./documentNumbering";
export { resolveDocumentFx, getUserActiveCurrencies } from "./documentFx";

const DOCUMENT_TYPES: readonly DocumentType[] = ["FV", "PRO", "QUOTE", "FK", "RECEIPT", "PZ", "WZ", "RW", "PW", "MM", "ZZ", "OFFER"];

interface Links {
  source_proforma_id?: string | null;
  source_quote_id?: string | null;
}

async function draftDocument(accountId: string, type: string, header: DocumentHeaderInput, items: DocumentItemInput[], now: Date, links: Links) {
  if (!(DOCUMENT_TYPES as readonly string[]).includes(type)) throw new Error("documents.errors.invalidType");
  validateDocumentItems(items, { zeroQuantity: type === "FK" });
  const saleDate = givenDate(header.sale_date);
  const dueDate = givenDate(header.due_date);
  const facts = await resolveIssue(accountId, header, now);
  const { lines, totals } = computeDocumentLines(items);
  checkDocumentTotals(totals);
  const saleId = given(header.sale_id);
  const orderId = given(header.order_id);
  await checkReferences(accountId, { models: lines.map((l) => l.model_id), sale: saleId, order: orderId });
  const row = draftRow(uuidv4(), accountId, type, header, facts, totals, now);
  Object.assign(row, {
    sale_date: saleDate ?? facts.issueDate,
    due_date: dueDate,
    payment_method: given(header.payment_method) ?? "transfer",
    sale_id: saleId,
    order_id: orderId,
    notes: given(header.notes),
    source_proforma_id: links.source_proforma_id ?? null,
    source_quote_id: links.source_quote_id ?? null,
  });
  return { key: sequenceKey(accountId, type, numberPrefix(type), now), row, lines, totals };
}

/**
 * Stores a new document with status "issued" (or "draft" when asked), its next number and its lines.
 * A correction's totals are its change against the state it corrects.
 * Refusals throw with a dictionary key as the message.
 */
export async function createDocument(
  accountId: string,
  type: string,
  header: DocumentHeaderInput,
  items: DocumentItemInput[],
  options: CreateOptions = {},
): Promise<DocumentRecord> {
  const draft = await draftDocument(accountId, type, header ?? {}, items, options.now ?? new Date(), {});
  if (options.status === "draft") draft.row.status = "draft";
  Object.assign(draft.row, taxColumns(options.tax));
  if (options.correction) {
    if (type !== "FK") throw new Error("documents.errors.invalidType");
    const reason = given(options.correction.reason);
    const [original] = await query("SELECT id FROM documents WHERE id = ? AND user_id = ? AND doc_type = 'FV'", [options.correction.originalInvoiceId, accountId]);
    if (!original) throw new Error("documents.errors.invalidReference");
    if (!reason) throw new Error("documents.errors.correctionReason");
    // The correction keeps its lines as they stand after it, and its totals are what it changes
    // of the state's lines as they were stored.
    const before = await linesBeforeCorrection(accountId, options.correction.originalInvoiceId);
    const change = totalsDifference(draft.totals, linesTotals(before ?? []));
    Object.assign(draft.row, { original_invoice_id: options.correction.originalInvoiceId, correction_reason: reason }, change);
  }
  await transaction(documentStatements(draft));
  return readDocument(accountId, draft.row.id as string);
}

/**
 * Issues a pro forma or invoice from the account's quote, or an invoice from
 * its pro forma: the lines (of a quote of several tiers, the tier taken), the counterparty, and the currency with its rate
 * (the amounts are copied as they are, so they stay in that currency). The
 * new document links back to its source, and the source is marked.
 */
export interface ConvertOptions extends CreateOptions {
  /** The position of the tier line the customer took, for a quote of several tiers. */
  tierPosition?: number;
}

export async function convertDocument(
  accountId: string,
  sourceId: string,
  targetType: string,
  options: ConvertOptions = {},
): Promise<DocumentRecord> {
  const [source] = await query<DocumentRecord>("SELECT * FROM documents WHERE id = ? AND user_id = ?", [sourceId, accountId]);
  if (!source) throw new Error("Source document not found");
  const sourceStatus = conversionSourceStatus(source.doc_type, targetType);
  const now = options.now ?? new Date();
  try {
    const stored = await query<Row & { position: number; description: string; model_id: string | null; quantity: number; unit: string; unit_net_price: number; unit_gross_price: number | null; vat_rate: number }>(
      "SELECT position, description, model_id, quantity, unit, unit_net_price, unit_gross_price, vat_rate FROM document_items WHERE document_id = ? ORDER BY position",
      [sourceId],
    );
    // A line keeps the rule it was priced by.
    const lines = linesToCarry(source.doc_type, stored, options.tierPosition).map(({ unit_gross_price, unit_net_price, ...line }): DocumentItemInput =>
      unit_gross_price != null ? { ...line, unit_gross_price } : { ...line, unit_net_price });
    const header: DocumentHeaderInput = { currency: source.currency };
    for (const field of COUNTERPARTY_FIELDS) header[field] = source[field];
    if (source.fx_rate != null && source.fx_rate_date) {
      Object.assign(header, { fx_rate: source.fx_rate, fx_rate_date: source.fx_rate_date, fx_table: source.fx_table });
    }
    const links: Links = source.doc_type === "PRO" ? { source_proforma_id: sourceId } : { source_quote_id: sourceId };
    const draft = await draftDocument(accountId, targetType, header, lines, now, links);
    Object.assign(draft.row, taxColumns(options.tax));
    await transaction([
      ...documentStatements(draft),
      {
        sql: "UPDATE documents SET status = ?, updated_at = ? WHERE id = ? AND user_id = ?",
        params: [sourceStatus, now.toISOString(), sourceId, accountId],
      },
      // An invoice issued from a quote is also the invoice of the pro formas issued from it:
      // they read invoiced, and are no longer asked to be paid.
      ...(source.doc_type === "QUOTE" && targetType === "FV" ? [{
        sql: "UPDATE documents SET status = 'invoiced', updated_at = ? WHERE user_id = ? AND source_quote_id = ? AND doc_type = 'PRO' AND status = 'issued'",
        params: [now.toISOString(), accountId, sourceId],
      }] : []),
    ]);
    return await readDocument(accountId, draft.row.id as string);
  } catch (error) {
    if (source.doc_type === "PRO" && targetType === "FV") {
      await execute(
        "UPDATE documents SET failed_invoice_attempts = failed_invoice_attempts + 1, updated_at = ? WHERE id = ? AND user_id = ?",
        [now.toISOString(), sourceId, accountId],
      ).catch((e) => console.warn("[documents] could not count the failed invoice attempt", e));
    }
    throw error;
  }
}
