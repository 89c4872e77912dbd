// Every figure of a document is made of its stored lines: over many prices, at every VAT rate,
// priced net and priced gross, an invoice, its correction to one piece less and its correction
// to nothing leave the lines, the totals, the e-invoice sums and the tax file's rows in
// agreement to the grosz. The table runs on the pure functions; a smaller grid runs through a
// real database, as the pages write and read it.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data/db";
import { roundMoney, toCents } from "../shell/money";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { createDocument, type DocumentRecord } from "./documents";
import { computeDocumentLines, linesTotals, vatRates, type ComputedLine, type DocumentItemInput, type DocumentTotals } from "./documentTotals";
import { jpkCheckInput, jpkFigures, jpkSummary, loadJpkPeriod } from "./jpkData";
import { validateJpk } from "./jpkChecks";
import { buildJpkV7m } from "./jpkFile";
import { ksefInvoiceParts } from "./ksefClient";
import { renderKsefInvoiceXml, validateKsefXml, type KsefLineInput } from "./ksefXml";
import { correctionDifferences, correctionLineOf, correctionLines, createCorrection, type CorrectionLine } from "./registerDocuments";
import { buildDocumentSheetRows } from "./rendering/documentSheetRows";
import { printedUnitPrice } from "./rendering/printInputs";

type Mode = "net" | "gross";
const QUANTITIES = [1, 1.5, 2, 3, 4, 5];
const item = (mode: Mode, quantity: number, price: number, rate: number): DocumentItemInput =>
  mode === "net" ? { description: "Figurka", quantity, unit_net_price: price, vat_rate: rate } : { description: "Figurka", quantity, unit_gross_price: price, vat_rate: rate };
const cents = (t: DocumentTotals) => [toCents(t.total_net), toCents(t.total_vat), toCents(t.total_gross)];
const sumOf = (a: DocumentTotals, b: DocumentTotals): DocumentTotals => ({
  total_net: roundMoney(a.total_net + b.total_net), total_vat: roundMoney(a.total_vat + b.total_vat), total_gross: roundMoney(a.total_gross + b.total_gross),
});
const diffTotals = (d: { net: number; vat: number; gross: number }): DocumentTotals => ({ total_net: d.net, total_vat: d.vat, total_gross: d.gross });

const values = (xml: string, name: string) => [...xml.matchAll(new RegExp(`<${name}>([^<]*)</${name}>`, "g"))].map((m) => Number(m[1]));
const xmlCents = (xml: string, name: string) => values(xml, name).reduce((a, v) => a + Math.round(v * 100), 0);

/** What the e-invoice's lines add up to (a correction's lines after, less those before) against its sums. */
function checkXml(xml: string, label: string): void {
  const check = validateKsefXml(xml);
  if (!check.valid) throw new Error(`${label}: ${JSON.stringify(check.errors)}`);
  const rows = [...xml.matchAll(/<FaWiersz>(.*?)<\/FaWiersz>/g)].map((m) => ({ xml: m[1], before: m[1].includes("<StanPrzed>") }));
  const signed = (name: string) => rows.reduce((a, r) => a + (r.before ? -1 : 1) * xmlCents(r.xml, name), 0);
  const net = ["P_13_1", "P_13_2", "P_13_3", "P_13_6_1", "P_13_7"].reduce((a, n) => a + xmlCents(xml, n), 0);
  const vat = ["P_14_1", "P_14_2", "P_14_3"].reduce((a, n) => a + xmlCents(xml, n), 0);
  const got = [signed("P_11"), signed("P_11Vat"), net + vat];
  const want = [net, vat, xmlCents(xml, "P_15")];
  if (got.join() !== want.join()) throw new Error(`${label}: lines ${got} against sums ${want}`);
}

const ksefDoc = (type: string, totals: DocumentTotals) => ({
  doc_type: type, doc_number: `${type}/1/2026`, issue_date: "2026-05-04", counterparty_name: "Klient", counterparty_nip: "1111111111", ...totals,
});
const SELLER = { nip: "5262840092", company_name: "Druk 3D", street: "ul. Długa 5", postal_code: "00-001", city: "Warszawa" };
const stateOf = (lines: readonly ComputedLine[]): CorrectionLine[] => lines.map(correctionLineOf);

describe("a document, its corrections, its e-invoice: one set of amounts over many prices", () => {
  // Every price from 0,01 to 200,00 in steps of 1,99, and the prices of the farm's own sales.
  const prices = [...Array.from({ length: 101 }, (_, k) => roundMoney(0.01 + k * 1.99)), 1.1, 8.9, 12.35, 24.99, 49.99, 89, 99, 129, 200];

  it.each(["net", "gross"] as const)("priced %s: two equal lines, every rate, quantities 1-5", (mode) => {
    let checked = 0;
    for (const price of prices) {
      for (const rate of vatRates) {
        for (const quantity of QUANTITIES) {
          const label = `${mode} 2 × ${quantity} × ${price} at ${rate}`;
          const invoice = computeDocumentLines([item(mode, quantity, price, rate), item(mode, quantity, price, rate)]);
          // The printed lines add up to the totals under them.
          expect(cents(invoice.totals), label).toEqual(cents(linesTotals(invoice.lines)));
          checkXml(renderKsefInvoiceXml(ksefDoc("FV", invoice.totals), invoice.lines, SELLER, "FA(3)"), `${label}: invoice`);
          for (const left of [quantity - 1, 0]) {
            const lines = stateOf(invoice.lines).map((l) => ({ ...l, quantity: left }));
            const change = diffTotals(correctionDifferences(lines));
            // The state after is what a new invoice for what is left would be, and nothing at all for 0.
            const after = computeDocumentLines([item(mode, left, price, rate), item(mode, left, price, rate)].filter((i) => i.quantity > 0));
            expect(cents(sumOf(invoice.totals, change)), `${label} corrected to ${left}`).toEqual(cents(after.totals));
            const fkLines = computeDocumentLines(lines.map((l) => ({ ...item(mode, l.quantity, price, rate) }))).lines;
            checkXml(renderKsefInvoiceXml(ksefDoc("FK", change), fkLines, SELLER, "FA(3)", { linesBefore: invoice.lines }), `${label} corrected to ${left}`);
            checked++;
          }
        }
      }
    }
    expect(checked).toBe(prices.length * vatRates.length * QUANTITIES.length * 2);
  }, 180_000);

  it.each([
    // The figures a farm found off by a grosz: the lines against the totals, and a gross sale corrected.
    ["net", [[1.5, 12.35, 23], [1.5, 12.35, 23]], { total_net: 37.06, total_vat: 8.52, total_gross: 45.58 }],
    ["gross", [[2, 89, 23]], { total_net: 144.72, total_vat: 33.28, total_gross: 178 }],
    ["gross", [[299, 8.9, 23]], { total_net: 2163.5, total_vat: 497.6, total_gross: 2661.1 }],
  ] as const)("priced %s %j totals %j", (mode, lines, totals) => {
    const doc = computeDocumentLines(lines.map(([q, p, r]) => item(mode, q, p, r)));
    expect(doc.totals).toEqual(totals);
    expect(diffTotals(correctionDifferences(stateOf(doc.lines).map((l) => ({ ...l, quantity: 0 }))))).toEqual({
      total_net: -totals.total_net, total_vat: -totals.total_vat, total_gross: -totals.total_gross,
    });
  });

  it("corrects 299 × 8,90 zł priced gross to 290 pieces by 9 × 8,90 zł, and a printed line multiplies", () => {
    const invoice = computeDocumentLines([item("gross", 299, 8.9, 23)]);
    const lines = stateOf(invoice.lines).map((l) => ({ ...l, quantity: 290 }));
    // 290 × 8,90 = 2581,00, of which VAT 482,63: the invoice's 2163,50 + 497,60 less that.
    expect(correctionDifferences(lines)).toEqual({ net: -65.13, vat: -14.97, gross: -80.1 });
    const [line] = invoice.lines;
    expect(line.unit_gross_price).toBe(8.9);
    const printed = printedUnitPrice(line);
    expect(printed).toEqual({ value: 7.2358, decimals: 4 });
    expect(roundMoney(line.quantity * printed.value)).toBe(line.net_amount);
  });
});

describe.skipIf(!hostAvailable())(`the stored amounts, read by every page, file and export (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  });
  afterAll(async () => {
    await host?.stop();
  });
  const header = { counterparty_name: "Klient S.A.", counterparty_nip: "1111111111", issue_date: "2026-05-04" };
  const NOW = new Date("2026-05-04T10:00:00Z");
  const later = (minutes: number) => ({ now: new Date(NOW.getTime() + minutes * 60_000) });

  it("invoices corrected to one piece less and then to nothing: totals, what is owed, e-invoices, prints, sheets and the tax file agree", async () => {
    const a = await insertUser("agreement-grid");
    await execute("INSERT INTO company_info (user_id, company_name, nip, street, postal_code, city, email) VALUES (?, 'Druk 3D', '5262840092', 'ul. Długa 5', '00-001', 'Warszawa', 'biuro@druk.pl')", [a]);
    const documents: DocumentRecord[] = [];
    let step = 0;
    for (const mode of ["net", "gross"] as const) {
      for (const rate of vatRates) {
        for (const price of [0.01, 1.1, 8.9, 12.35, 24.99, 89, 129, 199.99]) {
          for (const quantity of [1, 2, 3, 5]) {
            const label = `${mode} ${quantity} × ${price} at ${rate}`;
            const fv = await createDocument(a, "FV", header, [item(mode, quantity, price, rate), item(mode, 1.5, price, rate)], later(step++));
            documents.push(fv);
            for (const left of [quantity - 1, 0]) {
              const lines = (await correctionLines(a, fv.id)).map((l, i) => ({ ...l, quantity: i === 0 ? left : Math.min(l.quantity, left) }));
              const shown = correctionDifferences(lines);
              const fk = await createCorrection(a, fv.id, "Zwrot", lines, later(step++));
              // The dialog's differences are the ones stored; the invoice is owed what its lines now say.
              expect([fk.total_net, fk.total_vat, fk.total_gross], label).toEqual([shown.net, shown.vat, shown.gross]);
              const after = computeDocumentLines([item(mode, left, price, rate), item(mode, Math.min(1.5, left), price, rate)].filter((i) => i.quantity > 0)).totals;
              const [owed] = await query<{ owed: number }>("SELECT round(total_gross + corrections_gross, 2) AS owed FROM documents WHERE id = ?", [fv.id]);
              expect(owed.owed, `${label} corrected to ${left}`).toBe(after.total_gross);
              documents.push(fk);
            }
          }
        }
      }
    }
    // Each document's totals are its lines' (a correction's, its lines less the state it corrects), in the e-invoice too.
    for (const doc of documents) {
      const parts = await ksefInvoiceParts(a, doc);
      const lines = parts.lines as KsefLineInput[];
      const own = linesTotals(lines.map((l) => ({ ...l, gross_amount: roundMoney(l.net_amount + l.vat_amount) })));
      const before = parts.linesBefore ? linesTotals(parts.linesBefore) : { total_net: 0, total_vat: 0, total_gross: 0 };
      expect(cents(doc), doc.doc_number).toEqual(cents({ total_net: own.total_net - before.total_net, total_vat: own.total_vat - before.total_vat, total_gross: own.total_gross - before.total_gross }));
      checkXml(renderKsefInvoiceXml(doc, lines, parts.seller!, "FA(3)", { now: NOW, original: parts.original, linesBefore: parts.linesBefore }), doc.doc_number);
      if (doc.doc_type !== "FV") continue;
      // The printed and exported lines multiply and add up to the totals printed under them.
      const stored = await query<{ quantity: number; unit: string; unit_net_price: number; unit_gross_price: number | null; net_amount: number; vat_amount: number; gross_amount: number; vat_rate: number; description: string; position: number }>(
        "SELECT * FROM document_items WHERE document_id = ? ORDER BY position", [doc.id]);
      for (const l of stored) expect(toCents(l.quantity * printedUnitPrice(l).value), doc.doc_number).toBe(toCents(l.net_amount));
      const sheet = buildDocumentSheetRows(doc, stored, null, "pl");
      const lineRows = sheet.filter((r) => r.length === 5 && typeof r[3] === "number");
      expect(lineRows.reduce((s, r) => s + toCents(r[3] as number), 0), doc.doc_number).toBe(toCents(doc.total_net));
      expect(lineRows.map((r) => r[2])).toEqual(stored.map((l) => printedUnitPrice(l).value));
    }
    // The tax file's rows are the documents' totals; the screen, the check and the file carry one P_38.
    const data = await loadJpkPeriod(a, 2026, 5);
    const figures = jpkFigures(data);
    expect(figures.sales).toHaveLength(documents.length);
    const byNumber = new Map(documents.map((d) => [d.doc_number, d]));
    figures.sales.forEach((row) => {
      const doc = byNumber.get(row.number)!;
      const k = row.k;
      expect(toCents(k.K_19 + k.K_17 + k.K_15 + k.K_13 + k.K_10), row.number).toBe(toCents(doc.total_net));
      expect(toCents(k.K_20 + k.K_18 + k.K_16), row.number).toBe(toCents(doc.total_vat));
    });
    const vat = documents.reduce((s, d) => s + toCents(d.total_vat), 0) / 100;
    expect(figures.totals.P_38).toBe(vat);
    expect(jpkSummary(data).P_38).toBe(vat);
    const check = jpkCheckInput(data);
    expect(check.deklaracja.p_38).toBe(vat);
    expect(validateJpk({ period: { year: 2026, month: 5 }, purpose: 1, company: data.company, ...check }).warnings.filter((w) => w.field.startsWith("deklaracja"))).toEqual([]);
    expect(values(buildJpkV7m({ year: 2026, month: 5 }, data, 1, NOW), "P_38")).toEqual([vat]);
  }, 240_000);

  it("three EUR invoices of 10,01 € VAT at 4,2910: the file, the screen, the check and the export history say 128,85", async () => {
    const a = await insertUser("agreement-eur");
    await execute("INSERT INTO company_info (user_id, company_name, nip, street, postal_code, city, email) VALUES (?, 'Druk 3D', '5262840092', 'ul. Długa 5', '00-001', 'Warszawa', 'biuro@druk.pl')", [a]);
    for (let i = 0; i < 3; i++) {
      const fv = await createDocument(a, "FV", { ...header, currency: "EUR", fx_rate: 4.291, fx_rate_date: "2026-05-01" }, [{ description: "Figurka", quantity: 1, unit_net_price: 43.52, vat_rate: 23 }], later(i));
      expect(fv.total_vat).toBe(10.01);
    }
    const data = await loadJpkPeriod(a, 2026, 5);
    const xml = buildJpkV7m({ year: 2026, month: 5 }, data, 1, NOW);
    expect([values(xml, "P_38"), values(xml, "PodatekNalezny"), values(xml, "K_20")]).toEqual([[128.85], [128.85], [42.95, 42.95, 42.95]]);
    expect(jpkSummary(data).P_38).toBe(128.85);
    const check = jpkCheckInput(data);
    expect([check.deklaracja.p_38, check.deklaracja.p_51, check.sprzedaz.map((r) => r.kwota_vat_23)]).toEqual([128.85, 128.85, [42.95, 42.95, 42.95]]);
    expect(validateJpk({ period: { year: 2026, month: 5 }, purpose: 1, company: data.company, ...check })).toEqual({ valid: true, errors: [], warnings: [] });
  });
});
