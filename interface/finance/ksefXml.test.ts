// E-invoices: each built invoice is validated by xmllint against the
// published schema of its layout, read back, and checked; received XML in
// the forms other programs write is read as they mean it.
import { describe, expect, it } from "vitest";
import { computeDocumentLines, type DocumentItemInput } from "./documentTotals";
import {
  buildKsefInvoiceXml, escapeXml, parseKsefInvoiceXml, toFixedString, toXmlDate, unescapeXml, validateKsefXml,
  type KsefCorrectedInvoice, type KsefDocumentInput, type KsefLineInput,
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

const CASES: [string, ReturnType<typeof invoice>, KsefCorrectedInvoice | null][] = [
  ["rate 23", invoice([item(2, 100, 23)]), null],
  ["rate 8", invoice([item(1, 49.99, 8)]), null],
  ["rate 5", invoice([item(3, 12.5, 5)]), null],
  ["rate 0", invoice([item(1, 300, 0)]), null],
  ["exempt", invoice([item(1, 80, -1)]), null],
  ["every rate at once", invoice([item(1, 10, 23), item(2, 20, 8), item(3, 5, 5), item(1, 7, 0), item(4, 2.5, -1)]), null],
  ["EUR with its rate", invoice([item(2, 19.99, 23), item(1, 5, 8)], { currency: "eur", fx_rate: 4.2567 }), null],
  ["notes with & < > and a long text", invoice([item(1, 10, 23)], { notes: `Dostawa <pilna> & "szybka" 'dziś' ${"x".repeat(600)}` }), null],
  ["no due date", invoice([item(1, 10, 23)], { due_date: null }), null],
  ["correction of a known invoice", invoice([item(-1, 10, 23)], { doc_type: "FK", correction_reason: "Zwrot" }), ORIGINAL],
  ["correction of an invoice sent outside the service", invoice([item(-1, 10, 23)], { doc_type: "FK" }), { ...ORIGINAL, ksef_number: null }],
  ["correction of an unknown invoice", invoice([item(-1, 10, 23)], { doc_type: "FK" }), null],
  ["cash", invoice([item(1, 10, 23)], { payment_method: "cash" }), null],
  ["card, split payment", invoice([item(1, 20000, 23)], { payment_method: "card", mpp_required: 1 }), null],
  ["buyer without address, price of three decimals", invoice([item(3, 33.333, 23, "")], { counterparty_address: null, counterparty_name: null }), null],
];

describe.skipIf(!xmllintAvailable())("built e-invoices against the published schemas", () => {
  for (const version of ["FA(2)", "FA(3)"] as const) {
    it.each(CASES)(`${version}: %s`, async (_name, { document, lines }, original) => {
      const built = buildKsefInvoiceXml(document, lines, SELLER, version, { now: NOW, original });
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

describe("the written values", () => {
  const xmlOf = (items: DocumentItemInput[], header: Partial<KsefDocumentInput> = {}, version = "FA(2)") => {
    const { document, lines } = invoice(items, header);
    const built = buildKsefInvoiceXml(document, lines, SELLER, version, { now: NOW });
    if (!built.success) throw new Error(JSON.stringify(built.errors));
    return built.xml;
  };

  it("sums each rate apart, net from quantity × price rounded once and VAT from the stored line VAT", () => {
    const xml = xmlOf([item(1, 0.333, 23), item(1, 0.333, 23), item(1, 10, 8), item(2, 5, 0), item(1, 3, -1)]);
    expect(xml).toContain("<P_13_1>0.67</P_13_1><P_14_1>0.16</P_14_1><P_13_2>10.00</P_13_2><P_14_2>0.80</P_14_2><P_13_6_1>10.00</P_13_6_1><P_13_7>3.00</P_13_7><P_15>");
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
