// Invoices, receipts, warehouse notes and pro formas as A4 HTML fragments.
// Pure: the caller loads the document, its lines (in position order) and the seller.
import {
  renderDataTable, renderDocumentNotes, renderGeneratedFooter, renderItemsTable, renderPartiesBlock, renderSellerNotes, renderTotalsBlock,
} from "./documentBlocks";
import { styleElement } from "./documentStyles";
import { docText, documentTypeName, escapeHtml, type DocumentLanguage } from "./documentTexts";
import type { PrintedDocument, PrintedLine, Seller } from "./printInputs";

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
