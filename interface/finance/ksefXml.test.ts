// E-invoices: each built invoice is validated by xmllint against the
// published schema of its layout, read back, and checked; received XML in
// the forms other programs write is read as they mean it.
import { describe, expect, it } from "vitest";
import { computeDocumentLines, type DocumentItemInput } from "./documentTotals";
import {
  buildKsefInvoiceXml, escapeXml, parseKsefInvoiceXml, toFixedString, toXmlDate, unescapeXml, validateKsefXml,
  renderKsefInvoiceXml, type KsefCorrectedInvoice, type KsefDocumentInput, type KsefExemptionBasis, type KsefLineInput,
} from "./ksefXml";
import { checkAgainstSchema, xmllintAvailable } from "./testing/ksefSchemas";

const SELLER = { nip: "526-284-00-92", company_name: "Druk 3D Sp. z o.o.", street: "ul. Długa 5", postal_code: "00-001", city: "Warszawa" };
const NOW = new Date(2026, 2, 10, 9, 30, 15);

function invoice(items: DocumentItemInput[], header: Partial<KsefDocumentInput> = {}) {
  const { lines, totals } = computeDocumentLines(items);
  const document: KsefDocumentInput = {
    doc_type: "FV", doc_number: "FV/3/2026", issue_date: "2026-03-05", sale_date: "2026-03-04", due_date: "2026-03-19",
    payment_method: "transfer", counterparty_name: "Klient S.A.", counterparty_nip: "1111111111",
    counterparty_address: "ul. Krótka 1", counterparty_postal: "31-000", counterparty_city: "Kraków",
    currency: "PLN", fx_rate: null, notes: null, mpp_required: 0, ...totals, ...header,
  };
  return { document, lines: lines as KsefLineInput[] };
}

const item = (quantity: number, price: number, rate: number, description = "Figurka PLA"): DocumentItemInput => ({
  description, quantity, unit_net_price: price, vat_rate: rate, unit: "szt.",
});
const ORIGINAL: KsefCorrectedInvoice = { doc_number: "FV/1/2026", issue_date: "2026-02-02", ksef_number: "5262840092-20260202-0A1B2C3D4E5F-7A" };

const EXEMPTION: KsefExemptionBasis = { element: "P_19A", text: "art. 43 ust. 1 pkt 29 lit. a ustawy o VAT" };

const CASES: [string, ReturnType<typeof invoice>, KsefCorrectedInvoice | null, KsefExemptionBasis?][] = [
  ["rate 23", invoice([item(2, 100, 23)]), null],
  ["rate 8", invoice([item(1, 49.99, 8)]), null],
  ["rate 5", invoice([item(3, 12.5, 5)]), null],
  ["rate 0", invoice([item(1, 300, 0)]), null],
  ["exempt, on a provision of the act", invoice([item(1, 80, -1)]), null, EXEMPTION],
  ["exempt, on the directive", invoice([item(1, 80, -1)]), null, { element: "P_19B", text: "art. 132 ust. 1 lit. i dyrektywy 2006/112/WE" }],
  ["every rate at once", invoice([item(1, 10, 23), item(2, 20, 8), item(3, 5, 5), item(1, 7, 0), item(4, 2.5, -1)]), null, { element: "P_19C", text: "Inna podstawa" }],
  ["a basis given, no line exempt", invoice([item(1, 10, 23)]), null, EXEMPTION],
  ["texts at the longest the layouts share", invoice([item(1, 10, 23, "d".repeat(256))], { counterparty_name: "n".repeat(512), correction_reason: "r".repeat(256) }), null],
  ["EUR with its rate", invoice([item(2, 19.99, 23), item(1, 5, 8)], { currency: "eur", fx_rate: 4.2567 }), null],
  ["notes with & < > and a long text", invoice([item(1, 10, 23)], { notes: `Dostawa <pilna> & "szybka" 'dziś' ${"x".repeat(600)}` }), null],
  ["no due date", invoice([item(1, 10, 23)], { due_date: null }), null],
  ["correction of a known invoice", invoice([item(-1, 10, 23)], { doc_type: "FK", correction_reason: "Zwrot" }), ORIGINAL],
  ["correction of an invoice sent outside the service", invoice([item(-1, 10, 23)], { doc_type: "FK" }), { ...ORIGINAL, ksef_number: null }],
  ["correction of an unknown invoice", invoice([item(-1, 10, 23)], { doc_type: "FK" }), null],
  ["cash", invoice([item(1, 10, 23)], { payment_method: "cash" }), null],
  ["card, split payment", invoice([item(1, 20000, 23)], { payment_method: "card", mpp_required: 1 }), null],
  ["buyer without address, price of three decimals", invoice([item(3, 33.333, 23, "")], { counterparty_address: null, counterparty_name: null }), null],
  // A sale from stock is priced gross: the net price per unit is what the net comes to, to eight places.
  ["a sale priced gross, 10 x 8,90", invoice([{ description: "Lampka", quantity: 10, unit_gross_price: 8.9, vat_rate: 23, unit: "szt." }]), null],
  ["a sale priced gross, 3 x 8,90", invoice([{ description: "Lampka", quantity: 3, unit_gross_price: 8.9, vat_rate: 23, unit: "szt." }]), null],
];

describe.skipIf(!xmllintAvailable())("built e-invoices against the published schemas", () => {
  for (const version of ["FA(2)", "FA(3)"] as const) {
    it.each(CASES)(`${version}: %s`, async (_name, { document, lines }, original, exemption) => {
      const built = buildKsefInvoiceXml(document, lines, SELLER, version, { now: NOW, original, exemption });
      if (!built.success) throw new Error(JSON.stringify(built.errors));
      const verdict = await checkAgainstSchema(built.xml, version);
      expect(verdict.reason).toBe("- validates");
      expect(validateKsefXml(built.xml)).toEqual({ valid: true, errors: [] });

      const parsed = parseKsefInvoiceXml(built.xml);
      if (!parsed.success) throw new Error(JSON.stringify(parsed.errors));
      expect(parsed.document).toMatchObject({
        doc_number: document.doc_number, issue_date: document.issue_date, sale_date: document.sale_date,
        due_date: document.due_date ?? null, counterparty_nip: "1111111111", counterparty_name: document.counterparty_name,
        counterparty_address: document.counterparty_address, total_net: document.total_net, total_vat: document.total_vat,
        total_gross: document.total_gross, notes: document.notes, _seller_nip: "5262840092", _seller_name: SELLER.company_name,
        _seller_address: SELLER.street, _seller_postal: "00-001", _seller_city: "Warszawa",
      });
      expect(parsed.items.map((l) => [l.position, l.quantity, l.unit_net_price, l.net_amount, l.vat_amount, l.vat_rate])).toEqual(
        lines.map((l, i) => [i + 1, l.quantity, l.unit_net_price, l.net_amount, l.vat_amount, l.vat_rate]),
      );
    });
  }

  it("refuses what the schema refuses, so the table above can fail", async () => {
    const { document, lines } = invoice([item(1, 10, 23)]);
    const built = buildKsefInvoiceXml(document, lines, SELLER, "FA(3)", { now: NOW });
    if (!built.success) throw new Error("not built");
    for (const broken of [built.xml.replace("<P_2>", "<P_6>2026-03-01</P_6><P_2>"), built.xml.replace(/<JST>2<\/JST>/, ""), built.xml.replace("<P_12>23</P_12>", "<P_12>0</P_12>")]) {
      expect((await checkAgainstSchema(broken, "FA(3)")).valid).toBe(false);
    }
  });
});

describe.skipIf(!xmllintAvailable())("typed texts the published schemas refuse", () => {
  const long = (n: number, c = "x") => c.repeat(n);
  const VT = "\u000b";
  // [case, layout, invoice, build finding {field, message}, check finding {xpath, message}]
  const TEXTS: [string, "FA(2)" | "FA(3)", ReturnType<typeof invoice>, { field: string; message: string }, { xpath: string; message: string }][] = [
    ["a description of 600 characters (FA(3) allows 512)", "FA(3)", invoice([item(1, 10, 23, long(600))]),
      { field: "items", message: "Pozycja 1: opis (P_7) ma 600 znaków, a schemat dopuszcza najwyżej 512" },
      { xpath: "/Faktura/Fa/FaWiersz[1]/P_7", message: "Pozycja 1: opis (P_7) ma 600 znaków, a schemat dopuszcza najwyżej 512" }],
    ["a description of 257 characters (FA(2) allows 256)", "FA(2)", invoice([item(1, 10, 23, "ok"), item(1, 10, 23, long(257))]),
      { field: "items", message: "Pozycja 2: opis (P_7) ma 257 znaków, a schemat dopuszcza najwyżej 256" },
      { xpath: "/Faktura/Fa/FaWiersz[2]/P_7", message: "Pozycja 2: opis (P_7) ma 257 znaków, a schemat dopuszcza najwyżej 256" }],
    ["a pasted vertical tab in a description", "FA(3)", invoice([item(1, 10, 23, `Figurka${VT}PLA`)]),
      { field: "items", message: "Pozycja 1: opis (P_7) zawiera niedozwolony znak U+000B — usuń go z pola" },
      { xpath: "/Faktura/Fa/FaWiersz[1]/P_7", message: "Pozycja 1: opis (P_7) zawiera niedozwolony znak U+000B — usuń go z pola" }],
    ["a buyer name of 513 characters", "FA(2)", invoice([item(1, 10, 23)], { counterparty_name: long(513) }),
      { field: "buyer_name", message: "Nazwa nabywcy (Nazwa) ma 513 znaków, a schemat dopuszcza najwyżej 512" },
      { xpath: "/Faktura/Podmiot2/DaneIdentyfikacyjne/Nazwa", message: "Nazwa nabywcy (Nazwa) ma 513 znaków, a schemat dopuszcza najwyżej 512" }],
    ["a unit of 257 characters", "FA(3)", invoice([{ ...item(1, 10, 23), unit: long(257) }]),
      { field: "items", message: "Pozycja 1: jednostka miary (P_8A) ma 257 znaków, a schemat dopuszcza najwyżej 256" },
      { xpath: "/Faktura/Fa/FaWiersz[1]/P_8A", message: "Pozycja 1: jednostka miary (P_8A) ma 257 znaków, a schemat dopuszcza najwyżej 256" }],
    ["a buyer street with a form feed", "FA(3)", invoice([item(1, 10, 23)], { counterparty_address: "ul. Krótka\f1" }),
      { field: "buyer_address", message: "Adres nabywcy (AdresL1) zawiera niedozwolony znak U+000C — usuń go z pola" },
      { xpath: "/Faktura/Podmiot2/Adres/AdresL1", message: "Adres nabywcy (AdresL1) zawiera niedozwolony znak U+000C — usuń go z pola" }],
    ["a correction reason of 300 characters", "FA(2)", invoice([item(-1, 10, 23)], { doc_type: "FK", correction_reason: long(300) }),
      { field: "correction_reason", message: "Przyczyna korekty (PrzyczynaKorekty) ma 300 znaków, a schemat dopuszcza najwyżej 256" },
      { xpath: "/Faktura/Fa/PrzyczynaKorekty", message: "Przyczyna korekty (PrzyczynaKorekty) ma 300 znaków, a schemat dopuszcza najwyżej 256" }],
    ["a note holding U+0001", "FA(3)", invoice([item(1, 10, 23)], { notes: "Pilne\u0001" }),
      { field: "notes", message: "Uwagi zawierają niedozwolony znak U+0001 — usuń go z pola" },
      { xpath: "/Faktura/Fa/DodatkowyOpis[1]/Wartosc", message: "Uwagi (Wartosc) zawiera niedozwolony znak U+0001 — usuń go z pola" }],
    ["a buyer tax number of eleven digits", "FA(3)", invoice([item(1, 10, 23)], { counterparty_nip: "11111111111" }),
      { field: "buyer_nip", message: 'NIP nabywcy musi składać się z 10 cyfr (pierwsza różna od 0), otrzymano "11111111111"' },
      { xpath: "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP", message: 'NIP nabywcy "11111111111" musi składać się z 10 cyfr bez znaków rozdzielających' }],
  ];

  it.each(TEXTS)("%s: the schema refuses it, and so do the writer and the check, naming the field", async (_name, version, { document, lines }, built, found) => {
    const original = document.doc_type === "FK" ? ORIGINAL : null;
    const xml = renderKsefInvoiceXml(document, lines, SELLER, version, { now: NOW, original });
    expect((await checkAgainstSchema(xml, version)).valid).toBe(false);
    expect(validateKsefXml(xml).errors.map((e) => ({ xpath: e.xpath, message: e.message }))).toContainEqual(found);
    const result = buildKsefInvoiceXml(document, lines, SELLER, version, { now: NOW, original });
    expect(result.success ? [] : result.errors).toContainEqual(built);
  });

  it("counts as the schema does: white space collapsed, one character per code point, nothing cut", async () => {
    // 255 + 255 letters, a run of blanks and line breaks between (one blank once collapsed) and an emoji (one character): 512
    const description = `${long(255)} \n\t  ${long(255)}😀`;
    const { document, lines } = invoice([item(1, 10, 23, description)]);
    const built = buildKsefInvoiceXml(document, lines, SELLER, "FA(3)", { now: NOW });
    if (!built.success) throw new Error(JSON.stringify(built.errors));
    expect((await checkAgainstSchema(built.xml, "FA(3)")).reason).toBe("- validates");
    expect(validateKsefXml(built.xml)).toEqual({ valid: true, errors: [] });
    expect(parseKsefInvoiceXml(built.xml)).toMatchObject({ success: true, items: [{ description }] });
    const over = invoice([item(1, 10, 23, `${description}!`)]);
    expect(buildKsefInvoiceXml(over.document, over.lines, SELLER, "FA(3)", { now: NOW })).toEqual({
      success: false, errors: [{ field: "items", message: "Pozycja 1: opis (P_7) ma 513 znaków, a schemat dopuszcza najwyżej 512" }],
    });
  });

  it("writes the basis of an exempt line where the schema provides it, and refuses an exempt line without one", async () => {
    const { document, lines } = invoice([item(1, 10, 23), item(1, 80, -1)]);
    for (const version of ["FA(2)", "FA(3)"] as const) {
      expect(buildKsefInvoiceXml(document, lines, SELLER, version, { now: NOW })).toEqual({
        success: false,
        errors: [{ field: "exemption_basis", message: "Faktura ma pozycje zwolnione z VAT (zw.), a nie podaje podstawy zwolnienia (P_19A, P_19B lub P_19C)" }],
      });
      const built = buildKsefInvoiceXml(document, lines, SELLER, version, { now: NOW, exemption: EXEMPTION });
      if (!built.success) throw new Error(JSON.stringify(built.errors));
      expect(built.xml).toContain(`<Zwolnienie><P_19>1</P_19><P_19A>${EXEMPTION.text}</P_19A></Zwolnienie>`);
      expect((await checkAgainstSchema(built.xml, version)).reason).toBe("- validates");
      const tooLong = buildKsefInvoiceXml(document, lines, SELLER, version, { now: NOW, exemption: { element: "P_19C", text: long(257) } });
      expect(tooLong).toEqual({ success: false, errors: [{ field: "exemption_basis", message: "Podstawa zwolnienia z VAT (P_19C) ma 257 znaków, a schemat dopuszcza najwyżej 256" }] });
    }
    const taxed = invoice([item(1, 10, 23)]);
    const plain = buildKsefInvoiceXml(taxed.document, taxed.lines, SELLER, "FA(3)", { now: NOW });
    expect(plain.success && plain.xml).toContain("<Zwolnienie><P_19N>1</P_19N></Zwolnienie>");
  });
});

describe("the written values", () => {
  const xmlOf = (items: DocumentItemInput[], header: Partial<KsefDocumentInput> = {}, version = "FA(2)") => {
    const { document, lines } = invoice(items, header);
    const built = buildKsefInvoiceXml(document, lines, SELLER, version, { now: NOW, exemption: EXEMPTION });
    if (!built.success) throw new Error(JSON.stringify(built.errors));
    return built.xml;
  };

  it("sums each rate apart from the written lines, so the lines' P_11 (0,33 + 0,33) add up to P_13_1", () => {
    const xml = xmlOf([item(1, 0.333, 23), item(1, 0.333, 23), item(1, 10, 8), item(2, 5, 0), item(1, 3, -1)]);
    expect(xml).toContain("<P_13_1>0.66</P_13_1><P_14_1>0.16</P_14_1><P_13_2>10.00</P_13_2><P_14_2>0.80</P_14_2><P_13_6_1>10.00</P_13_6_1><P_13_7>3.00</P_13_7><P_15>");
    expect(xml).not.toContain("P_13_3");
  });

  it("writes the rate and its VAT in PLN per line and rate for a foreign currency, none at invoice level", () => {
    const xml = xmlOf([item(2, 19.99, 23)], { currency: "EUR", fx_rate: 4.2567 });
    expect(xml).toContain("<KodWaluty>EUR</KodWaluty><P_1>");
    expect(xml).toContain("<P_14_1>9.20</P_14_1><P_14_1W>39.16</P_14_1W>");
    expect(xml).toContain("<P_12>23</P_12><KursWaluty>4.2567</KursWaluty></FaWiersz>");
    expect(xmlOf([item(1, 1, 23)], { currency: "EUR", fx_rate: null })).not.toContain("Kurs");
    expect(xmlOf([item(1, 1, 23)])).not.toContain("Kurs");
  });

  it.each([
    [{ mpp_required: 0, payment_method: "transfer" }, "<P_18A>2</P_18A>", "<FormaPlatnosci>6</FormaPlatnosci>"],
    [{ mpp_required: 1, payment_method: "cash" }, "<P_18A>1</P_18A>", "<FormaPlatnosci>1</FormaPlatnosci>"],
    [{ mpp_required: 0, payment_method: "card" }, "<P_18A>2</P_18A>", "<FormaPlatnosci>2</FormaPlatnosci>"],
  ])("split payment and payment form of %j", (header, split, form) => {
    // Over 15,000 gross without the flag: the flag alone decides (its own check converts currencies).
    const xml = xmlOf([item(1, 20000, 23)], header);
    expect(xml).toContain(split);
    expect(xml).toContain(form);
  });

  it("writes rate codes of each layout, quantities with four decimals and prices with their own decimals", () => {
    expect(xmlOf([item(2, 5, 0)], {}, "FA(3)")).toContain("<P_8B>2.0000</P_8B><P_9A>5.00</P_9A><P_11>10.00</P_11><P_11Vat>0.00</P_11Vat><P_12>0 KR</P_12>");
    expect(xmlOf([item(2, 5, 0)], {}, "FA(2)")).toContain("<P_12>0</P_12>");
    expect(xmlOf([item(1, 5, -1)], {}, "FA(3)")).toContain("<P_12>zw</P_12>");
    expect(xmlOf([item(3, 33.333, 23)])).toContain("<P_9A>33.333</P_9A><P_11>100.00</P_11>");
  });

  it("writes tax numbers as digits, the build time as local time, and the issue date as its local calendar date", () => {
    const xml = xmlOf([item(1, 1, 23)], { issue_date: "2026-03-05 10:00:00", sale_date: null });
    expect(xml).toContain("<NIP>5262840092</NIP>");
    expect(xml).toContain("<DataWytworzeniaFa>2026-03-10T09:30:15</DataWytworzeniaFa>");
    expect(xml).toContain("<P_1>2026-03-05</P_1><P_2>FV/3/2026</P_2><P_6>2026-03-05</P_6>");
  });

  it("refuses an invoice that lacks what the schema requires, every finding at once", () => {
    const { document } = invoice([item(1, 1, 23)], { counterparty_nip: " " });
    expect(buildKsefInvoiceXml(document, [], { nip: "", company_name: " ", street: null }, "FA(3)")).toEqual({
      success: false,
      errors: [
        { field: "seller_nip", message: "Brak NIP sprzedawcy" },
        { field: "seller_name", message: "Brak nazwy sprzedawcy" },
        { field: "seller_address", message: "Brak adresu sprzedawcy" },
        { field: "buyer_nip", message: "Brak NIP nabywcy" },
        { field: "items", message: "Brak pozycji na fakturze" },
      ],
    });
  });
});

describe("the check", () => {
  const valid = () => {
    const { document, lines } = invoice([item(1, 100, 23)]);
    const built = buildKsefInvoiceXml(document, lines, SELLER, "FA(2)", { now: NOW });
    if (!built.success) throw new Error("not built");
    return built.xml;
  };
  const messages = (xml: string) => validateKsefXml(xml).errors.map((e) => `${e.xpath}: ${e.message}`);

  it.each([
    ["gross one cent off", (x: string) => x.replace("<P_15>123.00</P_15>", "<P_15>123.01</P_15>"), "/Faktura/Fa/P_15: Niespójność sum: netto (100) + VAT (23) ≠ brutto (123.01)"],
    ["a line of 2 × 4.99 at 10.00", (x: string) => x.replace("<P_8B>1.0000</P_8B><P_9A>100.00</P_9A>", "<P_8B>2</P_8B><P_9A>4.99</P_9A>").replace("<P_11>100.00", "<P_11>10.00"), "/Faktura/Fa/FaWiersz[1]/P_11: Pozycja 1: ilość (2) × cena (4.99) ≠ netto (10)"],
    ["a bad seller NIP", (x: string) => x.replace("<NIP>5262840092</NIP>", "<NIP>5262840093</NIP>"), '/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP: NIP sprzedawcy "5262840093" nie przechodzi walidacji sumy kontrolnej'],
    ["30 February", (x: string) => x.replace("<P_1>2026-03-05</P_1>", "<P_1>2026-02-30</P_1>"), '/Faktura/Fa/P_1: Data wystawienia "2026-02-30" ma nieprawidłowy format (wymagany: YYYY-MM-DD)'],
    ["a prefixed sale date", (x: string) => x.replace(/<P_6>[^<]*<\/P_6>/, "<x:P_6>2026-03-04</x:P_6>"), "/Faktura/Fa/P_6: Brak daty sprzedaży — pole wymagane"],
    ["an issue date with an attribute", (x: string) => x.replace("<P_1>", '<P_1 a="1">'), "/Faktura/Fa/P_1: Brak daty wystawienia — pole wymagane"],
    ["no lines", (x: string) => x.replace(/<FaWiersz>.*<\/FaWiersz>/, ""), "/Faktura/Fa/FaWiersz: Brak pozycji na fakturze — wymagana co najmniej jedna pozycja"],
  ])("%s", (_name, change, finding) => {
    expect(messages(change(valid()))).toEqual([finding]);
  });

  it("passes 3 × 3.33 at 10.00 and two rates one cent apart each, and stops at 50 findings", () => {
    const lines = valid().replace("<P_8B>1.0000</P_8B><P_9A>100.00</P_9A><P_11>100.00", "<P_8B>3</P_8B><P_9A>3.33</P_9A><P_11>10.00");
    expect(messages(lines)).toEqual([]);
    const twoRates = valid().replace("<P_15>", "<P_13_2>0.50</P_13_2><P_14_2>0.04</P_14_2><P_15>").replace("<P_15>123.00", "<P_15>123.55");
    expect(messages(twoRates)).toEqual([]);
    expect(messages(twoRates.replace("<P_15>123.55", "<P_15>123.56"))).toHaveLength(1);
    const many = valid().replace(/<FaWiersz>.*<\/FaWiersz>/, (w) => w.replace("<P_11>100.00", "<P_11>1.00").repeat(60));
    expect(validateKsefXml(many).errors).toHaveLength(50);
  });
});

describe("received e-invoices", () => {
  const received = (lines: string, fa = true) =>
    '<?xml version="1.0"?><Faktura xmlns="http://crd.gov.pl/wzor/2025/06/25/13775/">' +
    "<Podmiot1><DaneIdentyfikacyjne><NIP>5262840092</NIP><Nazwa>Dostawca &amp; Syn</Nazwa></DaneIdentyfikacyjne><Adres><KodKraju>PL</KodKraju><AdresL1>ul. A 1</AdresL1><AdresL2>Gdańsk</AdresL2></Adres></Podmiot1>" +
    "<Podmiot2><DaneIdentyfikacyjne><NIP>1111111111</NIP></DaneIdentyfikacyjne></Podmiot2>" +
    (fa ? `<Fa><KodWaluty>PLN</KodWaluty><P_1>2026-03-01</P_1><P_2>A/1</P_2><P_13_1>10.00</P_13_1><P_14_1>2.30</P_14_1><P_13_6_1>5.00</P_13_6_1><P_15>17.30</P_15>${lines}</Fa>` : "") +
    "</Faktura>";
  const line = (rate: string | null) => `<FaWiersz><NrWierszaFa>7</NrWierszaFa><P_8B>1</P_8B><P_9A>5</P_9A><P_11>5.00</P_11>${rate === null ? "" : `<P_12>${rate}</P_12>`}</FaWiersz>`;

  it("reads the 0 % variants as 0, exempt as -1, no rate as none, and the seller apart from the buyer", () => {
    const parsed = parseKsefInvoiceXml(received(line("0 KR") + line("0 WDT") + line("0 EX") + line("zw") + line("8") + line(null)));
    if (!parsed.success) throw new Error(JSON.stringify(parsed.errors));
    expect(parsed.items.map((l) => l.vat_rate)).toEqual([0, 0, 0, -1, 8, null]);
    expect(parsed.items[0]).toMatchObject({ position: 7, unit: "szt.", description: "", gross_amount: 5 });
    expect(parsed.document).toMatchObject({ total_net: 15, total_vat: 2.3, total_gross: 17.3, sale_date: null, due_date: null, notes: null });
    expect(parsed.document).toMatchObject({ _seller_name: "Dostawca & Syn", _seller_city: "Gdańsk", _seller_postal: null, counterparty_name: null });
  });

  it.each([
    ["a rate code it cannot book", received(line("oo")), [{ field: "items", message: 'Pozycja 1: nieobsługiwana stawka VAT "oo"' }]],
    ["no Fa section", received("", false), [{ field: "Fa", message: "Brak sekcji Fa w XML" }]],
    ["no lines", received(""), [{ field: "items", message: "Brak pozycji (FaWiersz) w XML" }]],
    ["no tax numbers", received(line("23")).replace(/<NIP>\d+<\/NIP>/g, "<NIP></NIP>"), [
      { field: "seller_nip", message: "Brak NIP sprzedawcy w XML" }, { field: "buyer_nip", message: "Brak NIP nabywcy w XML" },
    ]],
  ])("refuses %s", (_name, xml, errors) => {
    expect(parseKsefInvoiceXml(xml)).toEqual({ success: false, errors });
  });
});

describe("text helpers", () => {
  it("escapes and unescapes the five characters, and only those", () => {
    expect(escapeXml(`a&b<c>"d'`)).toBe("a&amp;b&lt;c&gt;&quot;d&apos;");
    expect(unescapeXml("&amp;lt; &#65; &lt;&gt;&quot;&apos;")).toBe("&lt; &#65; <>\"'");
  });
  it.each([
    [1.005, 2, "1.01"], [-1.005, 2, "-1.01"], [2, 4, "2.0000"], [-0.001, 2, "0.00"], [1234567.891, 2, "1234567.89"],
  ])("toFixedString(%d, %d) = %s", (value, decimals, text) => expect(toFixedString(value, decimals)).toBe(text));
  it.each([["2026-03-05", "2026-03-05"], [" 2026-03-05 ", "2026-03-05"], ["2026-03-05 23:59:00", "2026-03-05"], ["soon", "soon"]])(
    "toXmlDate(%j) = %j",
    (text, date) => expect(toXmlDate(text)).toBe(date),
  );
});
