// The printed documents, made from documents stored through a real host.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { query } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { saveCompanyInfo, getCompanyInfo } from "../companyInfo";
import { createDocument, type DocumentItemInput, type DocumentRecord } from "../documents";
import { createQuoteFromCalculation, getQuoteDetails } from "../quotes";
import { buildDocumentSheetRows } from "./documentSheetRows";
import { renderProformaHtml, renderStockDocumentHtml } from "./renderDocuments";
import { renderQuoteHtml } from "./renderQuote";
import type { PrintedLine } from "./printInputs";

const now = new Date(2026, 2, 16, 10, 0);
const item = (description: string, quantity: number, price: number, rate: number): DocumentItemInput => ({ description, quantity, unit_net_price: price, vat_rate: rate });
const text = (html: string) => html.replace(/<style>[\s\S]*?<\/style>/, "").replace(/<[^>]+>/g, " ").replace(/&bull;/g, "•").replace(/\s+/g, " ");

describe.skipIf(!hostAvailable())(`printed documents (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let account: string;
  const linesOf = (doc: DocumentRecord) =>
    query<PrintedLine & Record<string, never>>("SELECT * FROM document_items WHERE document_id = ? ORDER BY position", [doc.id]);

  beforeAll(async () => {
    host = await startHeadlessHost();
    account = await insertUser("printing");
    await saveCompanyInfo(account, {
      company_name: "Druk & Spółka", street: "Polna 1", postal_code: "00-950", city: "Warszawa", nip: "5252248481",
      bank_name: "mBank", bank_account: "PL61109010140000071219812874", invoice_notes: "Dziękujemy <za zakupy>",
    });
  });
  afterAll(async () => host?.stop());

  it("prints invoices, warehouse notes and pro formas with their edge cases", async () => {
    const seller = await getCompanyInfo(account);
    const eur = await createDocument(account, "FV", {
      counterparty_name: "Kunde GmbH", counterparty_nip: "DE123", currency: "EUR", fx_rate: 4.2987, fx_rate_date: "2026-03-13",
      notes: "Zapłata <b>w terminie</b>",
    }, [item("Figurka <b>smok</b>", 2, 100, 23), item("Usługa zwolniona", 1, 50, -1)], { now });
    const pw = await createDocument(account, "PW", {}, [item("Wyrób", 3, 10, 23)], { now });
    await query("UPDATE documents SET mpp_required = 1 WHERE id = ?", [eur.id]);
    const [eurRow] = await query<DocumentRecord>("SELECT * FROM documents WHERE id = ?", [eur.id]);
    const [pwRow] = await query<DocumentRecord>("SELECT * FROM documents WHERE id = ?", [pw.id]);
    const pro = await createDocument(account, "PRO", { counterparty_name: "Jan" }, [item("Druk", 1, 10, 23)], { now });

    const cases: { name: string; html: string; has: string[]; lacks: string[] }[] = [
      {
        name: "EUR invoice in Polish",
        html: renderStockDocumentHtml(eurRow, await linesOf(eur), seller, "pl"),
        has: [
          "Faktura VAT nr FV/001/2026", "Kurs NBP (13.03.2026)", "1 EUR = 4,2987 PLN", "Razem do zapłaty", "EUR",
          "Mechanizm podzielonej płatności", "zw.", "0,00 (zw.)", "Uwagi:", "Druk &amp; Spółka", "NIP: 5252248481",
          "Figurka &lt;b&gt;smok&lt;/b&gt;", "Zapłata &lt;b&gt;w terminie&lt;/b&gt;", "Dziękujemy &lt;za zakupy&gt;",
          "Numer konta bankowego: PL61109010140000071219812874", "przelew", "16.03.2026",
        ],
        lacks: ["<b>smok", "zł", "<za zakupy>"],
      },
      {
        name: "EUR invoice with a German interface: English texts, German formats",
        html: renderStockDocumentHtml(eurRow, await linesOf(eur), seller, "de"),
        has: ["VAT Invoice nr FV/001/2026", "NBP rate (13.3.2026)", "1 EUR = 4,2987 PLN", "Total due", "SELLER", "BUYER", "bank transfer", "296,00 EUR"],
        lacks: ["Faktura", "Razem", "13/03/2026"],
      },
      {
        name: "PW",
        html: renderStockDocumentHtml(pwRow, await linesOf(pw), seller, "pl"),
        has: ["PW nr PW/001/2026", "36,90 zł"],
        lacks: ["Kurs NBP", "Mechanizm podzielonej płatności"],
      },
      {
        name: "pro forma",
        html: renderProformaHtml(pro, await linesOf(pro), null, "en"),
        has: ["Pro Forma Invoice no. PRO/001/2026", "PRO FORMA", "This is not an accounting document", "SELLER —", "12.30 PLN"],
        lacks: ["Split payment", "NIP:"],
      },
    ];
    for (const c of cases) {
      const flat = text(c.html);
      for (const want of c.has) expect(flat, `${c.name}: ${want}`).toContain(want);
      for (const not of c.lacks) expect(c.html.includes(not) || flat.includes(not), `${c.name}: no ${not}`).toBe(false);
    }
  });

  it("prints a quote with its breakdown and only embedded images", async () => {
    const calc = {
      filament_used_g: 120.5, duration_minutes: 240, quantity: 10, filament_cost: 12, electricity_cost: 1.5, labor_cost: 20,
      depreciation_cost: 2, setup_cost: 5, extra_cost: 0, postprocessing_cost: 3, qc_cost: 1, packaging_cost: 2,
      total_cost: 46.5, unit_cost: 4.65, min_unit_price: 5, catalog_unit_price: 7, suggested_unit_price: 6.5,
      custom_margin_percent: 40, custom_unit_price: 6.51, unit_gross_price: 8.01, validity_days: 14, printer_name: "MK4 <x>",
      filament_name: null, terms_and_conditions: "Płatność z góry\nDostawa 7 dni",
    };
    const { doc } = await createQuoteFromCalculation(account, { counterparty_name: "Ola", currency: "EUR", fx_rate: 4.3, fx_rate_date: "2026-03-13" }, calc,
      [{ description: "10 szt.", quantity: 10, unit_net_price: 6.51 }],
      [{ perspective: "front", image_data: "data:image/png;base64,iVBORw0KGgo=", width: 1, height: 1 },
        { perspective: "top", image_data: "https://tracker.example/pixel.png", width: 1, height: 1 }], { now });
    const { details, snapshots } = await getQuoteDetails(account, doc.id);
    const html = renderQuoteHtml(doc, await linesOf(doc), details, snapshots, null, "pl");
    const flat = text(html);
    for (const want of ["Wycena nr WYC/001/2026", "Ważna do", "30.03.2026", "Drukarka MK4 &lt;x&gt;", "Filament —", "120,50 g", "240,00 min",
      "SUMA KOSZTÓW 46,50 zł", "Cena z marżą (40,00%) 6,51 zł", "Tiery ilościowe", "Przedni", "Warunki handlowe", "Razem brutto 80,07 zł",
      "Dokument: WYC/001/2026 • Ważna do: 30.03.2026", "Wygenerowano: 16.03.2026"]) expect(flat, want).toContain(want);
    expect(html).toContain('src="data:image/png;base64,iVBORw0KGgo="');
    expect(html).not.toContain("tracker.example");
    expect(html).not.toContain("Kurs NBP");
    expect(html).toContain("Płatność z góry\nDostawa 7 dni");

    const bare = renderQuoteHtml(doc, [], null, [], null, "en");
    expect(text(bare)).toContain("No 3D model snapshots");
    expect(text(bare)).not.toContain("Quantity tiers");
  });

  it("builds the sheet rows A to E", async () => {
    const seller = await getCompanyInfo(account);
    const doc = await createDocument(account, "FV", {
      counterparty_name: "Firma; \"X\"", counterparty_address: "Długa 5", counterparty_city: "Kraków", counterparty_nip: "521",
      due_date: "2026-03-30", payment_method: "cash",
    }, [item("Druk", 3, 10.005, 23), item("Zwolniona", 1, 5, -1)], { now });
    const rows = buildDocumentSheetRows(doc, await linesOf(doc), seller, "pl");
    expect(rows).toEqual([
      [`Faktura VAT nr ${doc.doc_number}`],
      [],
      ["Druk & Spółka", null, null, "NABYWCA"],
      ["Polna 1", null, null, "Firma; \"X\""],
      ["00-950 Warszawa", null, null, "Długa 5, Kraków"],
      ["NIP: 5252248481", null, null, "NIP: 521"],
      [],
      ["Data wystawienia: 2026-03-16", null, null, "Termin płatności: 2026-03-30"],
      ["Forma płatności: cash", null, null, "Data sprzedaży: 2026-03-16"],
      ["mBank: PL61109010140000071219812874"],
      [],
      ["NAZWA USŁUGI / TOWARU", "ILOŚĆ", "CENA NETTO", "WARTOŚĆ NETTO", "VAT"],
      // 3 × 10,01 would be 30,03: the unit price keeps the decimals that multiply to the line's 30,02.
      ["Druk", "3 szt.", 10.005, 30.02, "6,90 (23%)"],
      ["Zwolniona", "1 szt.", 5, 5, "0,00 (zw.)"],
      [],
      [null, null, null, "WARTOŚĆ NETTO", "35,02 zł"],
      [null, null, null, "VAT", "6,90 zł"],
      [null, null, null, "Razem do zapłaty", "41,92 zł"],
    ]);
    const english = buildDocumentSheetRows({ ...doc, doc_type: "PZ", due_date: null, sale_date: null }, [], null, "en");
    expect(english[0]).toEqual([`PZ nr ${doc.doc_number}`]);
    expect(english[2]).toEqual([null, null, null, "BUYER"]);
    expect(english[7][3]).toBe("Due date: —");
    expect(english.some((r) => String(r[0] ?? "").startsWith("Bank"))).toBe(false);
    expect(english.at(-1)).toEqual([null, null, null, "Total due", "41.92 PLN"]);
  });
});
