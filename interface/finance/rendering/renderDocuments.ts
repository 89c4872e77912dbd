// Invoices, receipts, warehouse notes and pro formas as A4 HTML fragments.
// Pure: the caller loads the document, its lines (in position order) and the seller.
import {
  renderDataTable, renderDocumentNotes, renderGeneratedFooter, renderItemsTable, renderPartiesBlock, renderSellerNotes, renderTotalsBlock,
} from "./documentBlocks";
import { styleElement } from "./documentStyles";
import { docText, documentTypeName, escapeHtml, printedDate, type DocumentLanguage } from "./documentTexts";
import type { PrintedCorrection, PrintedDocument, PrintedLine, Seller } from "./printInputs";

/** An invoice, receipt, warehouse note, or any type without a renderer of its own. */
export function renderStockDocumentHtml(doc: PrintedDocument, lines: readonly PrintedLine[], seller: Seller, language: DocumentLanguage): string {
  const title = `${escapeHtml(documentTypeName(doc.doc_type, language))} nr ${escapeHtml(doc.doc_number)}`;
  const mpp = doc.mpp_required ? `<div class="mpp-box">${docText("mpp", language)}</div>` : "";
  return [
    styleElement(),
    `<h1 class="doc-title">${title}</h1>`,
    renderPartiesBlock(doc, seller, language),
    renderDataTable(doc, seller, language),
    renderItemsTable(lines, language),
    renderTotalsBlock(doc, language),
    mpp,
    renderDocumentNotes(doc, language),
    renderSellerNotes(seller),
    renderGeneratedFooter(language),
  ].join("\n");
}

export type { PrintedCorrection } from "./printInputs";

/**
 * A correction: the invoice it corrects and the reason, its lines before and after it,
 * and its totals, which are the change.
 */
export function renderCorrectionHtml(doc: PrintedDocument, after: readonly PrintedLine[], correction: PrintedCorrection, seller: Seller, language: DocumentLanguage): string {
  const title = `${escapeHtml(documentTypeName("FK", language))} nr ${escapeHtml(doc.doc_number)}`;
  const original = correction.original
    ? `<p class="correction-of">${docText("correctedInvoice", language)}: <b>${escapeHtml(correction.original.doc_number)}</b>, ${docText("issueDate", language).toLowerCase()} ${printedDate(correction.original.issue_date, language)}</p>`
    : "";
  const reason = correction.reason ? `<p class="correction-of">${docText("correctionReason", language)}: ${escapeHtml(correction.reason)}</p>` : "";
  return [
    styleElement(),
    `<h1 class="doc-title">${title}</h1>`,
    original,
    reason,
    renderPartiesBlock(doc, seller, language),
    renderDataTable(doc, seller, language),
    `<h2 class="items-title">${docText("beforeCorrection", language)}</h2>`,
    renderItemsTable(correction.before, language),
    `<h2 class="items-title">${docText("afterCorrection", language)}</h2>`,
    renderItemsTable(after, language),
    renderTotalsBlock(doc, language, { grandLabel: docText("correctionTotal", language) }),
    renderDocumentNotes(doc, language),
    renderSellerNotes(seller),
    renderGeneratedFooter(language),
  ].join("\n");
}

/** A pro forma: its mark and legal note, and never a split-payment box. */
export function renderProformaHtml(doc: PrintedDocument, lines: readonly PrintedLine[], seller: Seller, language: DocumentLanguage): string {
  return [
    styleElement(),
    `<h1 class="doc-title">${docText("proformaTitle", language)}${escapeHtml(doc.doc_number)}</h1>`,
    `<div class="proforma-mark">PRO FORMA</div>`,
    renderPartiesBlock(doc, seller, language),
    renderDataTable(doc, seller, language),
    renderItemsTable(lines, language),
    renderTotalsBlock(doc, language),
    renderDocumentNotes(doc, language),
    renderSellerNotes(seller),
    `<div class="legal-note">${docText("proformaLegal", language)}</div>`,
    renderGeneratedFooter(language),
  ].join("\n");
}
