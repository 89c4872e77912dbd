// A quote as an A4 HTML fragment: print parameters, cost breakdown, price
// levels, quantity tiers and the model's views. Amounts read "zł" / "PLN"
// whatever the quote's currency, as the calculator works in PLN.
import { MISSING } from "../../shell/format";
import type { QuoteDetails, QuoteSnapshot } from "../quotes";
import { dataRow, renderDocumentNotes, renderGeneratedFooter, renderPartiesBlock, renderTotalsBlock } from "./documentBlocks";
import { styleElement } from "./documentStyles";
import {
  docText, escapeHtml, formatMoneyCell, paymentMethodLabel, plnLabel, printedDate, type DocumentLanguage, type DocumentTextKey,
} from "./documentTexts";
import { present, type PrintedDocument, type PrintedLine, type Seller } from "./printInputs";

export type QuoteView = Pick<QuoteSnapshot, "perspective" | "image_data">;
type Details = Partial<QuoteDetails> | null;

const COST_ROWS: [DocumentTextKey, keyof QuoteDetails][] = [
  ["costFilament", "filament_cost"], ["costElectricity", "electricity_cost"], ["costLabor", "labor_cost"],
  ["costDepreciation", "depreciation_cost"], ["costSetup", "setup_cost"], ["costExtra", "extra_cost"],
  ["costPostprocessing", "postprocessing_cost"], ["costQc", "qc_cost"], ["costPackaging", "packaging_cost"],
];
const PERSPECTIVES: Record<string, DocumentTextKey> = { isometric: "isometric", front: "front", side: "side", top: "top" };

const heading = (key: DocumentTextKey, language: DocumentLanguage) => `<h2 class="section-heading">${docText(key, language)}</h2>`;
const num = (value: unknown) => (typeof value === "number" ? value : null);

function twoColumnTable(head: [string, string], rows: string[]): string {
  return `<table class="items"><thead><tr><th>${head[0]}</th><th class="num">${head[1]}</th></tr></thead><tbody>${rows.join("")}</tbody></table>`;
}

function printParameters(d: Details, language: DocumentLanguage): string {
  const row = (label: string, value: string) => `<tr><td class="label">${label}</td><td>${value}</td></tr>`;
  const text = (v: string | null | undefined) => (present(v) ? escapeHtml(v) : MISSING);
  return heading("printParams", language) + `<table class="data-table">` +
    row(docText("printer", language), text(d?.printer_name)) +
    row(docText("filament", language), text(d?.filament_name)) +
    row(docText("filamentMass", language), `${formatMoneyCell(num(d?.filament_used_g), language)} g`) +
    row(docText("printTime", language), `${formatMoneyCell(num(d?.duration_minutes), language)} min`) +
    row(docText("pieces", language), escapeHtml(d?.quantity ?? MISSING)) + `</table>`;
}

function costBreakdown(d: Details, language: DocumentLanguage): string {
  const money = (v: unknown) => `${formatMoneyCell(num(v), language)} ${plnLabel(language)}`;
  const rows = COST_ROWS.map(([label, field]) => `<tr><td>${docText(label, language)}</td><td class="num">${money(d?.[field])}</td></tr>`);
  rows.push(`<tr class="cost-total"><td>${docText("totalCost", language)}</td><td class="num">${money(d?.total_cost)}</td></tr>`);
  return heading("costBreakdown", language) + twoColumnTable([docText("component", language), docText("amount", language)], rows);
}

function priceTable(d: Details, language: DocumentLanguage): string {
  const money = (v: unknown) => `${formatMoneyCell(num(v), language)} ${plnLabel(language)}`;
  const margin = `${docText("marginPrice", language)} (${formatMoneyCell(num(d?.custom_margin_percent), language)}%)`;
  const levels: [string, unknown][] = [
    [docText("unitCost", language), d?.unit_cost], [docText("minPrice", language), d?.min_unit_price],
    [docText("catalogPrice", language), d?.catalog_unit_price], [docText("suggestedPrice", language), d?.suggested_unit_price],
    [margin, d?.custom_unit_price], [docText("grossPrice", language), d?.unit_gross_price],
  ];
  const rows = levels.map(([label, value]) => `<tr><td>${label}</td><td class="num">${money(value)}</td></tr>`);
  return heading("priceTable", language) + twoColumnTable([docText("priceLevel", language), docText("pricePerUnit", language)], rows);
}

function tiers(lines: readonly PrintedLine[], language: DocumentLanguage): string {
  if (lines.length === 0) return "";
  const money = (v: number) => `${formatMoneyCell(v, language)} ${plnLabel(language)}`;
  const head = ["Lp.", docText("tierDescription", language), docText("qty", language), docText("unit", language),
    docText("netPrice", language), docText("netValue", language), docText("gross", language)];
  const rows = lines.map((l) =>
    `<tr><td>${escapeHtml(l.position)}</td><td>${escapeHtml(l.description)}</td><td class="num">${escapeHtml(l.quantity)}</td>` +
    `<td>${escapeHtml(l.unit)}</td><td class="num">${money(l.unit_net_price)}</td><td class="num">${money(l.net_amount)}</td>` +
    `<td class="num">${money(l.gross_amount)}</td></tr>`);
  return heading("tiers", language) + `<table class="items"><thead><tr>${head.map((h) => `<th>${h}</th>`).join("")}</tr></thead><tbody>${rows.join("")}</tbody></table>`;
}

/** Only embedded images are printed: a view's data never makes the print window fetch anything. */
const embeddedImage = (data: unknown): data is string => typeof data === "string" && data.startsWith("data:image/");

function views(list: readonly QuoteView[], language: DocumentLanguage): string {
  const shown = list.filter((v) => embeddedImage(v.image_data));
  if (shown.length === 0) return heading("preview", language) + `<p class="no-views">${docText("noViews", language)}</p>`;
  const figures = shown.map((v) => {
    const key = PERSPECTIVES[v.perspective];
    const caption = key ? docText(key, language) : escapeHtml(v.perspective);
    return `<figure><img src="${escapeHtml(v.image_data)}" alt="${caption}"><figcaption>${caption}</figcaption></figure>`;
  });
  return heading("preview", language) + `<div class="views">${figures.join("")}</div>`;
}

export function renderQuoteHtml(
  doc: PrintedDocument, lines: readonly PrintedLine[], details: Details, quoteViews: readonly QuoteView[], seller: Seller, language: DocumentLanguage,
): string {
  const validUntil = printedDate(details?.valid_until, language);
  const terms = present(details?.terms_and_conditions)
    ? heading("terms", language) + `<div class="terms">${escapeHtml(details.terms_and_conditions)}</div>` : "";
  return [
    styleElement(),
    `<h1 class="doc-title">${docText("quoteTitle", language)}${escapeHtml(doc.doc_number)}</h1>`,
    renderPartiesBlock(doc, seller, language),
    `<table class="data-table">` +
      dataRow(docText("issueDate", language), printedDate(doc.issue_date, language), docText("validUntil", language), validUntil) +
      dataRow(docText("payment", language), escapeHtml(paymentMethodLabel(doc.payment_method, language)), docText("validityDays", language),
        escapeHtml(details?.validity_days ?? MISSING)) + `</table>`,
    printParameters(details, language),
    costBreakdown(details, language),
    priceTable(details, language),
    tiers(lines, language),
    views(quoteViews, language),
    terms,
    // Tiers are alternatives: each carries its own total, and only a quote of one tier has a total of its own.
    lines.length > 1 ? "" : renderTotalsBlock(doc, language, { grandLabel: docText("totalGross", language), currency: plnLabel(language), withRate: false }),
    renderDocumentNotes(doc, language),
    `<div class="doc-ref">${docText("document", language)}: ${escapeHtml(doc.doc_number)} &bull; ${docText("validUntil", language)}: ${validUntil}</div>`,
    renderGeneratedFooter(language, doc.issue_date),
  ].join("\n");
}
