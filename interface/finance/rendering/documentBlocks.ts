// The blocks that invoices, pro formas, warehouse notes and quotes share.
import { formatNumber, MISSING } from "../../shell/format";
import {
  currencyLabel, docText, escapeHtml, formatMoneyCell, paymentMethodLabel, printedDate, vatRateLabel, type DocumentLanguage,
} from "./documentTexts";
import { present, printedUnitPrice, type PrintedDocument, type PrintedLine, type Seller } from "./printInputs";

const nipLine = (nip: string | null | undefined) => (present(nip) ? `<div><b>NIP:</b> ${escapeHtml(nip)}</div>` : "");
const line = (text: string | null | undefined) => (present(text) ? `<div>${escapeHtml(text)}</div>` : "");

/** The buyer's postal code and city, as the seller's are printed. */
export const buyerCity = (doc: Pick<PrintedDocument, "counterparty_postal" | "counterparty_city">) =>
  [doc.counterparty_postal, doc.counterparty_city].filter(present).join(" ");

export function renderPartiesBlock(doc: PrintedDocument, seller: Seller, language: DocumentLanguage): string {
  const sellerCity = [seller?.postal_code, seller?.city].filter(present).join(" ");
  return `<table class="parties"><tr>
<td class="seller"><div class="party-label">${docText("seller", language)}</div>
<div class="party-name">${present(seller?.company_name) ? escapeHtml(seller.company_name) : MISSING}</div>
<div class="party-details">${line(seller?.street)}${line(sellerCity)}${nipLine(seller?.nip)}</div></td>
<td class="buyer"><div class="party-label">${docText("buyer", language)}</div>
<div class="party-name">${present(doc.counterparty_name) ? escapeHtml(doc.counterparty_name) : MISSING}</div>
<div class="party-details">${line(doc.counterparty_address)}${line(buyerCity(doc))}${nipLine(doc.counterparty_nip)}</div></td>
</tr></table>`;
}

const labelCell = (text: string) => `<td class="label">${text}</td>`;

/** One data-table row of two label/value pairs. */
export const dataRow = (l1: string, v1: string, l2: string, v2: string) =>
  `<tr>${labelCell(l1)}<td>${v1}</td>${labelCell(l2)}<td>${v2}</td></tr>`;

export function bankRow(seller: Seller, language: DocumentLanguage): string {
  if (!present(seller?.bank_name) && !present(seller?.bank_account)) return "";
  const label = present(seller?.bank_name) ? escapeHtml(seller.bank_name) : "Bank";
  return `<tr>${labelCell(label)}<td colspan="3">${docText("bankAccount", language)}: <b>${escapeHtml(seller?.bank_account)}</b></td></tr>`;
}

export function renderDataTable(doc: PrintedDocument, seller: Seller, language: DocumentLanguage): string {
  const saleDate = present(doc.sale_date) ? doc.sale_date : doc.issue_date;
  return `<table class="data-table">
${dataRow(docText("issueDate", language), printedDate(doc.issue_date, language), docText("saleDate", language), printedDate(saleDate, language))}
${dataRow(docText("payment", language), escapeHtml(paymentMethodLabel(doc.payment_method, language)), docText("dueDate", language), printedDate(doc.due_date, language))}
${bankRow(seller, language)}
</table>`;
}

/** The unit net price that multiplies to the line's net value; a line priced gross also shows the gross price it was sold at. */
function unitPriceCell(line: PrintedLine, language: DocumentLanguage): string {
  const { value, decimals } = printedUnitPrice(line);
  const net = formatNumber(value, decimals, language);
  if (line.unit_gross_price == null) return net;
  return `${net}<br><span class="gross-price">${formatMoneyCell(line.unit_gross_price, language)} ${docText("grossUnitPrice", language)}</span>`;
}

export function renderItemsTable(lines: readonly PrintedLine[], language: DocumentLanguage): string {
  const head = ["Lp.", docText("description", language), docText("qty", language), docText("unit", language),
    docText("netPrice", language), docText("netValue", language), "VAT", docText("vatAmount", language)];
  const numeric = new Set([2, 4, 5, 7]);
  const rows = lines.map((l) => {
    const rate = vatRateLabel(l.vat_rate);
    return `<tr><td>${escapeHtml(l.position)}</td><td><b>${escapeHtml(l.description)}</b></td><td class="num">${escapeHtml(l.quantity)}</td>` +
      `<td>${escapeHtml(l.unit)}</td><td class="num">${unitPriceCell(l, language)}</td>` +
      `<td class="num">${formatMoneyCell(l.net_amount, language)}</td><td>${rate}</td>` +
      `<td class="num">${formatMoneyCell(l.vat_amount, language)} (${rate})</td></tr>`;
  });
  return `<table class="items"><thead><tr>${head.map((h, i) => `<th${numeric.has(i) ? ' class="num"' : ""}>${h}</th>`).join("")}</tr></thead>
<tbody>${rows.join("\n")}</tbody></table>`;
}

const totalRow = (label: string, amount: number, currency: string, language: DocumentLanguage, cls = "") =>
  `<tr${cls ? ` class="${cls}"` : ""}><td>${label}</td><td class="num">${formatMoneyCell(amount, language)} ${escapeHtml(currency)}</td></tr>`;

/** The NBP rate row of a foreign-currency document; the rate prints as stored, to four decimals. */
function rateRow(doc: PrintedDocument, language: DocumentLanguage): string {
  const code = (doc.currency ?? "").trim().toUpperCase() || "PLN";
  if (code === "PLN" || doc.fx_rate === null || doc.fx_rate === undefined || !Number.isFinite(doc.fx_rate)) return "";
  const date = present(doc.fx_rate_date) ? ` (${printedDate(doc.fx_rate_date, language)})` : "";
  return `<tr class="rate"><td>${docText("nbpRate", language)}${date}</td><td class="num">1 ${escapeHtml(code)} = ${formatNumber(doc.fx_rate, 4, language)} PLN</td></tr>`;
}

export interface TotalsOptions {
  grandLabel?: string;
  /** The label after each amount (default: the document's currency label). */
  currency?: string;
  /** The NBP rate row of a foreign-currency document (default on). */
  withRate?: boolean;
}

export function renderTotalsBlock(doc: PrintedDocument, language: DocumentLanguage, options: TotalsOptions = {}): string {
  const label = options.currency ?? currencyLabel(doc.currency, language);
  return `<table class="totals">
${totalRow(docText("netTotal", language), doc.total_net, label, language)}
${totalRow("VAT", doc.total_vat, label, language)}
${totalRow(options.grandLabel ?? docText("totalDue", language), doc.total_gross, label, language, "grand")}
${options.withRate === false ? "" : rateRow(doc, language)}
</table>`;
}

export function renderGeneratedFooter(language: DocumentLanguage, date: string | Date = new Date()): string {
  return `<div class="generated">Quorvane ERP &bull; ${docText("generated", language)}: ${printedDate(date, language)}</div>`;
}

export function renderDocumentNotes(doc: PrintedDocument, language: DocumentLanguage): string {
  return present(doc.notes) ? `<div class="footer-block"><b>${docText("notes", language)}</b> ${escapeHtml(doc.notes)}</div>` : "";
}

export function renderSellerNotes(seller: Seller): string {
  return present(seller?.invoice_notes) ? `<div class="footer-block">${escapeHtml(seller.invoice_notes)}</div>` : "";
}
