// Printing a stored document and saving it as a sheet: the lines, the seller
// and a quote's details are read for the account, then rendered.
import { query, type Row } from "../shell/data/db";
import { getCompanyInfo } from "./companyInfo";
import type { DocumentRecord } from "./documentWrite";
import { getQuoteDetails } from "./quotes";
import { printHtml } from "./printHtml";
import { saveTableFile } from "./saveTableFile";
import { buildDocumentSheetRows, type SheetRows } from "./rendering/documentSheetRows";
import { renderCorrectionHtml, renderProformaHtml, renderStockDocumentHtml } from "./rendering/renderDocuments";
import { linesBeforeCorrection } from "./correctionState";
import { renderQuoteHtml } from "./rendering/renderQuote";
import type { PrintedCorrection, PrintedLine } from "./rendering/printInputs";

export const SHEET_COLUMN_WIDTHS = [38, 12, 14, 16, 16];

async function ownLines(accountId: string, documentId: string): Promise<PrintedLine[]> {
  return query<PrintedLine & Row>(
    `SELECT i.* FROM document_items i JOIN documents d ON d.id = i.document_id
      WHERE i.document_id = ? AND d.user_id = ? ORDER BY i.position`, [documentId, accountId]);
}

/** What a correction of the account corrects, for printing it as one: null for any other document. */
async function correctionOf(accountId: string, doc: DocumentRecord): Promise<PrintedCorrection | null> {
  if (doc.doc_type !== "FK" || !doc.original_invoice_id) return null;
  const [before, [original]] = await Promise.all([
    linesBeforeCorrection(accountId, doc.original_invoice_id, doc.id),
    query<{ doc_number: string; issue_date: string } & Row>("SELECT doc_number, issue_date FROM documents WHERE id = ? AND user_id = ?", [doc.original_invoice_id, accountId]),
  ]);
  return { original: original ?? null, reason: doc.correction_reason ?? null, before: before ?? [] };
}

/** The printable HTML of the account's document in the given language; a correction prints as one. */
export async function documentHtml(accountId: string, doc: DocumentRecord, language: string): Promise<string> {
  const [lines, seller, correction] = await Promise.all([ownLines(accountId, doc.id), getCompanyInfo(accountId), correctionOf(accountId, doc)]);
  if (doc.doc_type === "PRO") return renderProformaHtml(doc, lines, seller, language);
  if (correction) return renderCorrectionHtml(doc, lines, correction, seller, language);
  if (doc.doc_type === "QUOTE") {
    const { details, snapshots } = await getQuoteDetails(accountId, doc.id);
    if (details) return renderQuoteHtml(doc, lines, details, snapshots, seller, language);
  }
  return renderStockDocumentHtml(doc, lines, seller, language);
}

export async function printDocument(accountId: string, doc: DocumentRecord, language: string): Promise<void> {
  printHtml(`${doc.doc_type} ${doc.doc_number}`, await documentHtml(accountId, doc, language));
}

const FILE_WORDS: Record<string, [string, string]> = {
  FV: ["Faktura", "Invoice"], PZ: ["PZ", "PZ"], WZ: ["WZ", "WZ"], PRO: ["Proforma", "Pro_Forma_Invoice"], QUOTE: ["Wycena", "Quote"],
};

/** The word a saved document's file is named by: Polish for "pl", English otherwise, else the type code. */
export function fileWord(type: string, language: string): string {
  const words = FILE_WORDS[type];
  return words ? words[language === "pl" ? 0 : 1] : type;
}

export const sanitisedNumber = (number: string) => number.replace(/[/\\]/g, "-");

/** The sheet rows of the account's document; a correction's as one. */
export async function documentSheetRows(accountId: string, doc: DocumentRecord, language: string): Promise<SheetRows> {
  const [lines, seller, correction] = await Promise.all([ownLines(accountId, doc.id), getCompanyInfo(accountId), correctionOf(accountId, doc)]);
  return buildDocumentSheetRows(doc, lines, seller, language, correction ?? undefined);
}

/**
 * Saves the account's document as a sheet; true when written, false when the
 * dialog was cancelled. `byType` names the file and sheet by the type code
 * (the bulk export) instead of the word.
 */
export async function exportDocumentSheet(accountId: string, doc: DocumentRecord, language: string, byType = false): Promise<boolean> {
  const word = byType ? doc.doc_type : fileWord(doc.doc_type, language);
  return saveTableFile(`${word}_${sanitisedNumber(doc.doc_number)}`, word, await documentSheetRows(accountId, doc, language), SHEET_COLUMN_WIDTHS);
}

/** A stored document for the register's print window, by the renderer of its kind: always in Polish. */
export async function renderWarehouseDocumentHtml(accountId: string, documentId: string): Promise<string> {
  const [doc] = await query<DocumentRecord>("SELECT * FROM documents WHERE id = ? AND user_id = ?", [documentId, accountId]);
  if (!doc) throw new Error("Document not found");
  return documentHtml(accountId, doc, "pl");
}
