// A document as spreadsheet rows of at most five cells (A to E), for saving
// as XLSX or CSV. Dates are printed as stored; amounts are numbers rounded to
// two decimals, except where a cell joins an amount with its label.
import { roundMoney } from "../../shell/money";
import { MISSING } from "../../shell/format";
import { currencyLabel, docText, formatMoneyCell, vatRateLabel, type DocumentLanguage } from "./documentTexts";
import { present, type PrintedDocument, type PrintedLine, type Seller } from "./printInputs";

export type SheetCell = string | number | null;
export type SheetRows = SheetCell[][];

function sheetTypeName(type: string, language: DocumentLanguage): string {
  return type === "FV" ? docText("invoiceSheet", language) : type;
}

const joined = (parts: (string | null | undefined)[], separator: string) => parts.filter(present).join(separator);
const nip = (value: string | null | undefined) => (present(value) ? `NIP: ${value}` : null);
const money = (value: number) => roundMoney(Number(value) || 0);

export function buildDocumentSheetRows(doc: PrintedDocument, lines: readonly PrintedLine[], seller: Seller, language: DocumentLanguage): SheetRows {
  const label = currencyLabel(doc.currency, language);
  const rows: SheetRows = [
    [`${sheetTypeName(doc.doc_type, language)} nr ${doc.doc_number}`],
    [],
    [seller?.company_name ?? null, null, null, docText("buyer", language)],
    [seller?.street ?? null, null, null, doc.counterparty_name ?? null],
    [joined([seller?.postal_code, seller?.city], " "), null, null, joined([doc.counterparty_address, doc.counterparty_city], ", ")],
    [nip(seller?.nip), null, null, nip(doc.counterparty_nip)],
    [],
    [`${docText("issueDate", language)}: ${doc.issue_date}`, null, null, `${docText("dueDate", language)}: ${present(doc.due_date) ? doc.due_date : MISSING}`],
    [`${docText("payment", language)}: ${doc.payment_method ?? ""}`, null, null, `${docText("saleDate", language)}: ${present(doc.sale_date) ? doc.sale_date : doc.issue_date}`],
  ];
  if (present(seller?.bank_account)) rows.push([`${present(seller.bank_name) ? seller.bank_name : "Bank"}: ${seller.bank_account}`]);
  rows.push([], [docText("description", language), docText("qty", language), docText("netPrice", language), docText("netValue", language), "VAT"]);
  for (const l of lines) {
    rows.push([
      l.description,
      joined([String(l.quantity), l.unit], " "),
      money(l.unit_net_price),
      money(l.net_amount),
      `${formatMoneyCell(l.vat_amount, language)} (${vatRateLabel(l.vat_rate)})`,
    ]);
  }
  const total = (text: string, amount: number): SheetCell[] => [null, null, null, text, `${formatMoneyCell(amount, language)} ${label}`];
  rows.push([], total(docText("netTotal", language), doc.total_net), total("VAT", doc.total_vat), total(docText("totalDue", language), doc.total_gross));
  return rows;
}
