// A document as spreadsheet rows of at most five cells (A to E), for saving
// as XLSX or CSV. Dates are printed as stored; amounts are numbers rounded to
// two decimals, except where a cell joins an amount with its label, and a unit
// price, which keeps the decimals that multiply it to its line's net value.
import { roundMoney } from "../../shell/money";
import { MISSING } from "../../shell/format";
import { currencyLabel, docText, documentTypeName, formatMoneyCell, vatRateLabel, type DocumentLanguage } from "./documentTexts";
import { buyerCity } from "./documentBlocks";
import { present, printedUnitPrice, type PrintedCorrection, type PrintedDocument, type PrintedLine, type Seller } from "./printInputs";

export type SheetCell = string | number | null;
export type SheetRows = SheetCell[][];

function sheetTypeName(type: string, language: DocumentLanguage): string {
  return type === "FV" ? docText("invoiceSheet", language) : type === "FK" ? documentTypeName("FK", language) : type;
}

const joined = (parts: (string | null | undefined)[], separator: string) => parts.filter(present).join(separator);
const nip = (value: string | null | undefined) => (present(value) ? `NIP: ${value}` : null);
const money = (value: number) => roundMoney(Number(value) || 0);

const lineRows = (lines: readonly PrintedLine[], language: DocumentLanguage): SheetRows => lines.map((l) => [
  l.description,
  joined([String(l.quantity), l.unit], " "),
  printedUnitPrice(l).value,
  money(l.net_amount),
  `${formatMoneyCell(l.vat_amount, language)} (${vatRateLabel(l.vat_rate)})`,
]);

/**
 * The document's rows; a correction (given what it corrects) also names the corrected invoice and
 * the reason, lists the lines before and after it, and totals its change.
 */
export function buildDocumentSheetRows(
  doc: PrintedDocument, lines: readonly PrintedLine[], seller: Seller, language: DocumentLanguage, correction?: PrintedCorrection,
): SheetRows {
  const label = currencyLabel(doc.currency, language);
  const rows: SheetRows = [
    [`${sheetTypeName(doc.doc_type, language)} nr ${doc.doc_number}`],
    ...(correction?.original ? [[`${docText("correctedInvoice", language)}: ${correction.original.doc_number}, ${docText("issueDate", language)}: ${correction.original.issue_date}`]] : []),
    ...(correction && present(correction.reason) ? [[`${docText("correctionReason", language)}: ${correction.reason}`]] : []),
    [],
    [seller?.company_name ?? null, null, null, docText("buyer", language)],
    [seller?.street ?? null, null, null, doc.counterparty_name ?? null],
    [joined([seller?.postal_code, seller?.city], " "), null, null, joined([doc.counterparty_address, buyerCity(doc)], ", ")],
    [nip(seller?.nip), null, null, nip(doc.counterparty_nip)],
    [],
    [`${docText("issueDate", language)}: ${doc.issue_date}`, null, null, `${docText("dueDate", language)}: ${present(doc.due_date) ? doc.due_date : MISSING}`],
    [`${docText("payment", language)}: ${doc.payment_method ?? ""}`, null, null, `${docText("saleDate", language)}: ${present(doc.sale_date) ? doc.sale_date : doc.issue_date}`],
  ];
  if (present(seller?.bank_account)) rows.push([`${present(seller.bank_name) ? seller.bank_name : "Bank"}: ${seller.bank_account}`]);
  const head = [docText("description", language), docText("qty", language), docText("netPrice", language), docText("netValue", language), "VAT"];
  if (correction) {
    rows.push([], [docText("beforeCorrection", language)], head, ...lineRows(correction.before, language));
    rows.push([], [docText("afterCorrection", language)], head, ...lineRows(lines, language));
  } else {
    rows.push([], head, ...lineRows(lines, language));
  }
  const total = (text: string, amount: number): SheetCell[] => [null, null, null, text, `${formatMoneyCell(amount, language)} ${label}`];
  const grand = docText(correction ? "correctionTotal" : "totalDue", language);
  rows.push([], total(docText("netTotal", language), doc.total_net), total("VAT", doc.total_vat), total(grand, doc.total_gross));
  return rows;
}
