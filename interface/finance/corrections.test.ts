// A correction is its difference wherever its amounts appear, over a real database: the stored
// totals, the next correction's starting point, the month's revenue, the open amount of the
// invoice it corrects (aging, overdue list, payment position), the tax file and the e-invoice,
// which the published schemas accept.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { auditSettled } from "../shell/audit";
import { execute, query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { todayIso } from "./currencies";
import { createDocument, type DocumentRecord } from "./documents";
import { documentHtml, documentSheetRows, renderWarehouseDocumentHtml } from "./documentOutput";
import { loadDocumentLists } from "./documentLists";
import { getAgingReport, getMonthlyPnl, getOverdueInvoices, getOverpaidInvoices } from "./financeReports";
import { jpkRows, jpkSummary, loadJpkPeriod } from "./jpkData";
import { ksefInvoiceParts } from "./ksefClient";
import { buildKsefInvoiceXml } from "./ksefXml";
import { getInvoicePaymentPosition, overpaidBy, registerPayment, searchPayableInvoices } from "./payments";
import { correctionDifferences, correctionLines, createCorrection } from "./registerDocuments";
import { checkAgainstSchema, xmllintAvailable } from "./testing/ksefSchemas";

const text = (xml: string, name: string) => [...xml.matchAll(new RegExp(`<${name}>([^<]*)</${name}>`, "g"))].map((m) => m[1]);

describe.skipIf(!hostAvailable())(`corrections are their differences (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let a: string;
  let fv: DocumentRecord;
  let fk: DocumentRecord;
  const now = new Date();
  const later = { now: new Date(now.getTime() + 40 * 86_400_000) };

  beforeAll(async () => {
    host = await startHeadlessHost();
    a = await insertUser("corrections-a");
    await execute("INSERT INTO company_info (user_id, company_name, nip, street, postal_code, city) VALUES (?, 'Druk 3D', '5262840092', 'ul. Długa 5', '00-001', 'Warszawa')", [a]);
    fv = await createDocument(a, "FV", {
      counterparty_name: "Klient S.A.", counterparty_nip: "1111111111", due_date: todayIso(now),
    }, [{ description: "Figurka PLA", quantity: 10, unit_net_price: 18.43, vat_rate: 23 }], { now });
    await registerPayment(a, fv.id, 100, "bank_transfer", todayIso(now));
    const lines = await correctionLines(a, fv.id);
    const toEight = lines.map((l) => ({ ...l, quantity: 8 }));
    expect(correctionDifferences(toEight)).toEqual({ net: -36.86, vat: -8.48, gross: -45.34 });
    fk = await createCorrection(a, fv.id, "Zwrot dwóch sztuk", toEight);
  });
  afterAll(async () => {
    await auditSettled();
    await host?.stop();
  });

  it("stores the differences the dialog shows, keeps the lines after it, and a second correction starts from it", async () => {
    expect([fk.total_net, fk.total_vat, fk.total_gross]).toEqual([-36.86, -8.48, -45.34]);
    const stored = await query<{ quantity: number; net_amount: number }>("SELECT quantity, net_amount FROM document_items WHERE document_id = ?", [fk.id]);
    expect(stored).toEqual([{ quantity: 8, net_amount: 147.44 }]);
    const next = await correctionLines(a, fv.id);
    expect(next.map((l) => [l.originalQty, l.quantity])).toEqual([[8, 8]]);
    expect(correctionDifferences(next.map((l) => ({ ...l, quantity: 0 })))).toEqual({ net: -147.44, vat: -33.91, gross: -181.35 });
  });

  it("counts the change in the month's revenue, the open amount, the aging and the payment position", async () => {
    const pnl = await getMonthlyPnl(a, now.getFullYear(), now.getMonth() + 1);
    expect(pnl.revenue).toBe(147.44);
    expect(await getInvoicePaymentPosition(a, fv.id)).toMatchObject({ grossAmount: 181.35, totalPaid: 100, remaining: 81.35 });
    expect((await getOverdueInvoices(a, later)).map((o) => [o.invoiceId, o.grossAmount, o.remaining])).toEqual([[fv.id, 181.35, 81.35]]);
    expect((await getAgingReport(a, later)).map((r) => [r.customerName, r.days31_60, r.total])).toEqual([["Klient S.A.", 81.35, 81.35]]);
  });

  it("writes the same change into the tax file", async () => {
    const data = await loadJpkPeriod(a, now.getFullYear(), now.getMonth() + 1);
    const { sales } = jpkRows(data);
    expect(sales.map((s) => [s.number, s.k.K_19, s.k.K_20])).toEqual([[fv.doc_number, 184.3, 42.39], [fk.doc_number, -36.86, -8.48]]);
    expect(jpkSummary(data).P_38).toBe(33.91);
  });

  it.skipIf(!xmllintAvailable()).each(["FA(2)", "FA(3)"] as const)("%s: the e-invoice of the correction names the invoice, shows the lines before and after, and sums the change", async (version) => {
    const parts = await ksefInvoiceParts(a, fk);
    const built = buildKsefInvoiceXml(fk, parts.lines, parts.seller!, version, { now, original: parts.original, linesBefore: parts.linesBefore });
    if (!built.success) throw new Error(JSON.stringify(built.errors));
    expect((await checkAgainstSchema(built.xml, version)).reason).toBe("- validates");
    expect(text(built.xml, "RodzajFaktury")).toEqual(["KOR"]);
    expect([text(built.xml, "NrFaKorygowanej"), text(built.xml, "DataWystFaKorygowanej"), text(built.xml, "PrzyczynaKorekty")])
      .toEqual([[fv.doc_number], [fv.issue_date], ["Zwrot dwóch sztuk"]]);
    expect([text(built.xml, "P_8B"), text(built.xml, "P_11"), text(built.xml, "StanPrzed")]).toEqual([["10.0000", "8.0000"], ["184.30", "147.44"], ["1"]]);
    expect([text(built.xml, "P_13_1"), text(built.xml, "P_14_1"), text(built.xml, "P_15")]).toEqual([["-36.86"], ["-8.48"], ["-45.34"]]);
  });

  // Every place that prints or saves it: the documents page, the register's print window, the sheet.
  // The sheet keeps its amounts as numbers; the prints write them out.
  it.each([
    ["the documents page's print", ["184,30", "147,44"], async () => documentHtml(a, fk, "pl")],
    ["the register's print", ["184,30", "147,44"], async () => renderWarehouseDocumentHtml(a, fk.id)],
    ["the sheet", ["184.3", "147.44"], async () => (await documentSheetRows(a, fk, "pl")).map((row) => row.map((c) => c ?? "").join(" ")).join("\n")],
  ] as const)("%s shows the invoice it corrects, the reason, the lines before and after, and the change as its amount", async (_where, [before, after], output) => {
    const plain = (await output()).replace(/<style[\s\S]*?<\/style>/, "").replace(/<[^>]+>/g, " ").replace(/\s+/g, " ");
    for (const want of [`Faktura korygująca nr ${fk.doc_number}`, `Faktura korygowana: ${fv.doc_number}`, "Przyczyna korekty: Zwrot dwóch sztuk", "Przed korektą", "Po korekcie"]) {
      expect(plain).toContain(want);
    }
    expect(plain.indexOf("Przed korektą")).toBeLessThan(plain.indexOf(before));
    expect(plain.indexOf(before)).toBeLessThan(plain.indexOf("Po korekcie"));
    expect(plain.indexOf("Po korekcie")).toBeLessThan(plain.lastIndexOf(after));
    expect(plain).toMatch(/Kwota korekty [-−]45,34/);
  });

  it("is listed with the invoices", async () => {
    const { lists } = await loadDocumentLists(a, {});
    expect(lists.invoices.rows.map((d) => d.doc_number).sort()).toEqual([fk.doc_number, fv.doc_number].sort());
  });

  it("warns of what a payment beyond the corrected open amount overpays", async () => {
    expect(await registerPayment(a, fv.id, 126.69, "bank_transfer", todayIso(now))).toMatchObject({ overpaid: true });
    expect(await getInvoicePaymentPosition(a, fv.id)).toMatchObject({ totalPaid: 226.69, remaining: 0 });
    expect(await getAgingReport(a, later)).toEqual([]);
  });

  it("shows what was paid beyond the corrected amount as owed back, and offers no payment for it", async () => {
    expect(await overpaidBy(a, fv.id)).toEqual({ excess: 45.34, currency: "PLN" });
    expect(await getOverpaidInvoices(a)).toEqual([
      { invoiceId: fv.id, docNumber: fv.doc_number, customerName: "Klient S.A.", owed: 181.35, paid: 226.69, excess: 45.34, currency: "PLN" },
    ]);
    expect((await searchPayableInvoices(a, "")).choices).toEqual([]);
  });
});
