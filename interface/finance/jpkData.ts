// The documents of one month for the VAT tax file: sales invoices and
// corrections, and goods receipts, each with its sums per VAT rate in PLN
// (a foreign document at its own stored rate; one without a rate is kept
// apart, never taken as PLN). A correction counts its change against the
// state it corrects: the previous correction of the same invoice, else the
// invoice itself. Items are read in grouped queries. Dates stored with a
// time of day are written as their calendar dates.
import { query, type Row, type SqlValue } from "../shell/data/db";
import { roundMoney } from "../shell/money";
import { plnFactor } from "./currencies";
import { normalizeGtuCode } from "./gtu";
import { buildJpkDeclaration, type JpkDeclaration, type JpkPurchaseInput, type JpkSalesInput } from "./jpkChecks";
import { toXmlDate } from "./ksefXmlText";
import { correctedStates } from "./correctionState";

export { plnFactor };

export interface JpkCompany {
  nip: string;
  full_name: string;
  email: string;
}

export interface JpkRateSum {
  vat_rate: number;
  /** Net and VAT of the rate in PLN, unrounded. */
  net: number;
  vat: number;
}

export interface JpkDocument extends Row {
  id: string;
  doc_type: string;
  doc_number: string;
  status: string;
  issue_date: string;
  sale_date: string | null;
  counterparty_name: string | null;
  counterparty_nip: string | null;
  total_net: number;
  total_vat: number;
  total_gross: number;
  currency: string;
  fx_rate: number | null;
  gtu_codes: string | null;
  mpp_required: number;
  original_invoice_id: string | null;
}

export interface JpkPeriodData {
  company: JpkCompany;
  documents: JpkDocument[];
  /** Per document its rate sums in PLN; for a correction, the change it makes. */
  rates: Map<string, JpkRateSum[]>;
  /** Foreign-currency documents without a rate (or correcting one), by id with that currency: nothing of them is counted. */
  unconverted: Map<string, string>;
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/** First day of the month and first day of the next, as YYYY-MM-DD. */
export function jpkMonthBounds(year: number, month: number): [string, string] {
  const next = month === 12 ? [year + 1, 1] : [year, month + 1];
  return [`${year}-${pad2(month)}-01`, `${next[0]}-${pad2(next[1])}-01`];
}

/** The month before the one of `now` (local calendar): December of the previous year in January. */
export function defaultJpkPeriod(now: Date): { year: number; month: number } {
  return now.getMonth() === 0 ? { year: now.getFullYear() - 1, month: 12 } : { year: now.getFullYear(), month: now.getMonth() };
}

export const isSale = (doc: { doc_type: string }) => doc.doc_type === "FV" || doc.doc_type === "FK";

// Drafts and cancelled documents are no transactions; "received" invoices
// are purchases that came in through the e-invoicing service, never sales.
const MONTH_FILTER = `user_id = ? AND issue_date >= ? AND issue_date < ?
  AND ((doc_type IN ('FV', 'FK') AND status NOT IN ('draft', 'cancelled', 'received'))
    OR (doc_type = 'PZ' AND status NOT IN ('draft', 'cancelled')))`;

/**
 * Rate sums of the documents a condition on `d` picks, in their own currency, rates in order of
 * first occurrence: the sums of the lines' stored amounts, which the documents' totals are.
 */
async function rateSumsOf(documents: string, params: SqlValue[]): Promise<Map<string, JpkRateSum[]>> {
  const sums = new Map<string, JpkRateSum[]>();
  const rows = await query<{ document_id: string; vat_rate: number; net: number; vat: number }>(
    `SELECT i.document_id, i.vat_rate, SUM(i.net_amount) AS net, SUM(i.vat_amount) AS vat
       FROM document_items i JOIN (${documents}) d ON d.id = i.document_id
      GROUP BY i.document_id, i.vat_rate ORDER BY i.document_id, MIN(i.position), MIN(i.rowid)`,
    params,
  );
  for (const r of rows) {
    const list = sums.get(r.document_id) ?? [];
    list.push({ vat_rate: Number(r.vat_rate), net: Number(r.net), vat: Number(r.vat) });
    sums.set(r.document_id, list);
  }
  return sums;
}

const scaled = (rates: readonly JpkRateSum[], factor: number) => rates.map((r) => ({ vat_rate: r.vat_rate, net: r.net * factor, vat: r.vat * factor }));

/** `after` less `before`, rate by rate (rates of either, `after`'s first). */
function rateDifference(after: readonly JpkRateSum[], before: readonly JpkRateSum[]): JpkRateSum[] {
  const out = after.map((r) => ({ ...r }));
  for (const b of before) {
    const same = out.find((r) => r.vat_rate === b.vat_rate);
    if (same) {
      same.net -= b.net;
      same.vat -= b.vat;
    } else out.push({ vat_rate: b.vat_rate, net: -b.net, vat: -b.vat });
  }
  return out;
}

export async function loadJpkPeriod(accountId: string, year: number, month: number): Promise<JpkPeriodData> {
  const [from, to] = jpkMonthBounds(year, month);
  const [companyRow] = await query<{ company_name: string | null; nip: string | null; email: string | null }>(
    "SELECT company_name, nip, email FROM company_info WHERE user_id = ? LIMIT 1",
    [accountId],
  );
  const documents = await query<JpkDocument>(`SELECT * FROM documents WHERE ${MONTH_FILTER} ORDER BY issue_date, created_at, rowid`, [accountId, from, to]);
  const states = await correctedStates(accountId, documents.filter((d) => d.doc_type === "FK"));
  const sums = await rateSumsOf(`SELECT id FROM documents WHERE ${MONTH_FILTER}`, [accountId, from, to]);
  const stateIds = [...new Set([...states.values()].map((state) => state.id))].filter((id) => !sums.has(id));
  if (stateIds.length > 0) {
    const earlier = await rateSumsOf(`SELECT id FROM documents WHERE user_id = ? AND id IN (${stateIds.map(() => "?").join(", ")})`, [accountId, ...stateIds]);
    for (const [id, list] of earlier) sums.set(id, list);
  }
  const rates = new Map<string, JpkRateSum[]>();
  const unconverted = new Map<string, string>();
  for (const doc of documents) {
    const factor = plnFactor(doc);
    const state = states.get(doc.id);
    const stateFactor = state ? plnFactor(state) : 1;
    if (factor === null || stateFactor === null) {
      unconverted.set(doc.id, ((factor === null ? doc.currency : state?.currency) ?? "").trim().toUpperCase());
      continue;
    }
    const own = scaled(sums.get(doc.id) ?? [], factor);
    const change = state ? rateDifference(own, scaled(sums.get(state.id) ?? [], stateFactor)) : own;
    rates.set(doc.id, change);
  }
  return {
    company: { nip: companyRow?.nip ?? "", full_name: companyRow?.company_name ?? "", email: companyRow?.email ?? "" },
    documents,
    rates,
    unconverted,
  };
}

/** The document's GTU codes as the file writes them; unreadable parts are left out. */
export function parseGtuCodes(text: string | null | undefined): string[] {
  return splitGtuText(text).map(normalizeGtuCode).filter((c): c is string => c !== null);
}

export const splitGtuText = (text: string | null | undefined) =>
  (text ?? "").split(",").map((p) => p.trim()).filter((p) => p !== "");

const rateSum = (rates: readonly JpkRateSum[], rate: number, part: "net" | "vat") =>
  rates.filter((r) => r.vat_rate === rate).reduce((a, r) => a + r[part], 0);

export interface JpkSalesRow {
  lp: number;
  buyerNip: string | null;
  buyerName: string;
  number: string;
  issueDate: string;
  saleDate: string | null;
  gtu: string[];
  mpp: boolean;
  /** K_19, K_20, K_17, K_18, K_15, K_16, K_10, K_13, each rounded. */
  k: Record<"K_19" | "K_20" | "K_17" | "K_18" | "K_15" | "K_16" | "K_10" | "K_13", number>;
}

export interface JpkPurchaseRow {
  lp: number;
  supplierNip: string;
  supplierName: string;
  number: string;
  purchaseDate: string;
  receiptDate: string;
  K_42: number;
  K_43: number;
}

export function toJpkSalesRow(doc: JpkDocument, rates: readonly JpkRateSum[], lp: number): JpkSalesRow {
  const r = (rate: number, part: "net" | "vat") => roundMoney(rateSum(rates, rate, part));
  return {
    lp,
    buyerNip: doc.counterparty_nip ? doc.counterparty_nip : null,
    buyerName: doc.counterparty_name ?? "",
    number: doc.doc_number,
    issueDate: toXmlDate(doc.issue_date),
    saleDate: doc.sale_date ? toXmlDate(doc.sale_date) : null,
    gtu: parseGtuCodes(doc.gtu_codes),
    mpp: Number(doc.mpp_required) !== 0,
    k: { K_19: r(23, "net"), K_20: r(23, "vat"), K_17: r(8, "net"), K_18: r(8, "vat"), K_15: r(5, "net"), K_16: r(5, "vat"), K_10: r(-1, "net"), K_13: r(0, "net") },
  };
}

export function toJpkPurchaseRow(doc: JpkDocument, rates: readonly JpkRateSum[], lp: number): JpkPurchaseRow {
  return {
    lp,
    supplierNip: doc.counterparty_nip ?? "",
    supplierName: doc.counterparty_name ?? "",
    number: doc.doc_number,
    purchaseDate: toXmlDate(doc.sale_date || doc.issue_date),
    receiptDate: toXmlDate(doc.issue_date),
    K_42: roundMoney(rates.reduce((a, x) => a + x.net, 0)),
    K_43: roundMoney(rates.reduce((a, x) => a + x.vat, 0)),
  };
}

export function jpkRows(data: Pick<JpkPeriodData, "documents" | "rates">): { sales: JpkSalesRow[]; purchases: JpkPurchaseRow[] } {
  const of = (doc: JpkDocument) => data.rates.get(doc.id) ?? [];
  return {
    sales: data.documents.filter(isSale).map((doc, i) => toJpkSalesRow(doc, of(doc), i + 1)),
    purchases: data.documents.filter((d) => d.doc_type === "PZ").map((doc, i) => toJpkPurchaseRow(doc, of(doc), i + 1)),
  };
}

/** The file's declaration figures, from its rows as written (each rounded). */
export function computeJpkTotals(sales: readonly JpkSalesRow[], purchases: readonly JpkPurchaseRow[]) {
  const P_38 = roundMoney(sales.reduce((a, s) => a + s.k.K_16 + s.k.K_18 + s.k.K_20, 0));
  const P_48 = roundMoney(purchases.reduce((a, p) => a + p.K_43, 0));
  const P_51 = roundMoney(P_38 - P_48);
  return { P_38, P_48, P_51, P_53: Math.max(0, P_51), P_54: Math.max(0, -P_51) };
}

/** The month's rows and figures as the file carries them: the one computation the file, the screen, the checks and the export history read. */
export function jpkFigures(data: Pick<JpkPeriodData, "documents" | "rates">) {
  const rows = jpkRows(data);
  return { ...rows, totals: computeJpkTotals(rows.sales, rows.purchases) };
}

/**
 * The figures shown on screen and recorded with an export: the file's. A
 * document without a rate adds nothing (the checks name it, the export refuses it).
 */
export function jpkSummary(data: Pick<JpkPeriodData, "documents" | "rates">) {
  const { documents } = data;
  const { sales, purchases, totals } = jpkFigures(data);
  return {
    documentCount: documents.length, salesCount: sales.length, purchaseCount: purchases.length,
    P_38: totals.P_38, P_48: totals.P_48, P_51: totals.P_51,
  };
}

/** The rows the checks read: the file's rows, with the amounts it writes. */
export function jpkCheckRows(data: JpkPeriodData): { sprzedaz: JpkSalesInput[]; zakup: JpkPurchaseInput[] } {
  const amount = (value: number) => (value === 0 ? undefined : value);
  const { sales, purchases } = jpkRows(data);
  const salesDocs = data.documents.filter(isSale);
  const purchaseDocs = data.documents.filter((d) => d.doc_type === "PZ");
  const sprzedaz = sales.map((file, i): JpkSalesInput => {
    const doc = salesDocs[i];
    const { k } = file;
    const row: JpkSalesInput = {
      lp: file.lp, kod_kraju: "PL", nazwa_kontrahenta: file.buyerName, dowod_sprzedazy: file.number,
      data_wystawienia: file.issueDate, gtu: splitGtuText(doc.gtu_codes), procedury: file.mpp ? ["MPP"] : [],
      kwota_netto_23: amount(k.K_19), kwota_vat_23: amount(k.K_20), kwota_netto_8: amount(k.K_17), kwota_vat_8: amount(k.K_18),
      kwota_netto_5: amount(k.K_15), kwota_vat_5: amount(k.K_16), kwota_netto_0: amount(k.K_13), kwota_zwolniona: amount(k.K_10),
    };
    if (file.buyerNip) row.nr_kontrahenta = file.buyerNip;
    if (file.saleDate) row.data_sprzedazy = file.saleDate;
    if (doc.doc_type === "FK") row.korekta = true;
    if (data.unconverted.has(doc.id)) row.waluta_bez_kursu = data.unconverted.get(doc.id);
    return row;
  });
  const zakup = purchases.map((file, i): JpkPurchaseInput => {
    const doc = purchaseDocs[i];
    const row: JpkPurchaseInput = {
      lp: file.lp, nazwa_dostawcy: file.supplierName, dowod_zakupu: file.number, data_zakupu: file.purchaseDate,
      data_wplywu: file.receiptDate, kwota_netto: amount(file.K_42), kwota_vat: amount(file.K_43),
    };
    if (doc.counterparty_nip) row.nr_dostawcy = doc.counterparty_nip;
    if (data.unconverted.has(doc.id)) row.waluta_bez_kursu = data.unconverted.get(doc.id);
    return row;
  });
  return { sprzedaz, zakup };
}

/**
 * What the checks are given: the file's rows and, as the declaration, the
 * file's own figures, so that the check judges what the file carries.
 */
export function jpkCheckInput(data: JpkPeriodData): { sprzedaz: JpkSalesInput[]; zakup: JpkPurchaseInput[]; deklaracja: JpkDeclaration } {
  const { sprzedaz, zakup } = jpkCheckRows(data);
  const { totals } = jpkFigures(data);
  const deklaracja: JpkDeclaration = { ...buildJpkDeclaration(sprzedaz, zakup, 0), p_38: totals.P_38, p_48: totals.P_48, p_51: totals.P_51 };
  for (const [key, value] of [["p_53", totals.P_53], ["p_54", totals.P_54]] as const) {
    if (value !== 0) deklaracja[key] = value;
    else delete deklaracja[key];
  }
  return { sprzedaz, zakup, deklaracja };
}
