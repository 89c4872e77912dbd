import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { countRows, insertUser } from "../shell/testing/testDb";
import { getCompanyInfo, saveCompanyInfo } from "./companyInfo";
import { formatDocumentNumber } from "./documentNumber";
import { convertDocument, createDocument, nextDocumentNumber } from "./documents";
import type { NetPricedItem } from "./documentTotals";
import { setFxClock } from "./fxClock";
import { createQuoteFromCalculation, getQuoteDetails, type QuoteCalculationInput, type QuoteSnapshotInput } from "./quotes";
import { manualClock, startNbpPeer, tablePath, tableReply, useNbpBaseUrl, type NbpPeer } from "./testing/nbpPeer";

const now = new Date(2026, 4, 25, 10, 0); // Monday 25 May 2026, local time
const item = (quantity: number, price: number, rate: number, description = "Figurka"): NetPricedItem => ({
  description, quantity, unit_net_price: price, vat_rate: rate,
});
const calculation = (quantity = 10, validity_days = 14): QuoteCalculationInput => ({
  filament_used_g: 120, duration_minutes: 240, quantity, filament_cost: 12, electricity_cost: 1.5, labor_cost: 20,
  depreciation_cost: 2, setup_cost: 5, extra_cost: 0, postprocessing_cost: 3, qc_cost: 1, packaging_cost: 2,
  total_cost: 46.5, unit_cost: 4.65, min_unit_price: 5, catalog_unit_price: 7, suggested_unit_price: 6.5,
  custom_margin_percent: 40, custom_unit_price: 6.51, unit_gross_price: 8.01, validity_days, printer_name: "MK4", filament_name: "PLA",
});
const view = (perspective: QuoteSnapshotInput["perspective"]): QuoteSnapshotInput => ({
  perspective, image_data: "data:image/png;base64,iVBORw0KGgo=", width: 64, height: 48,
});

describe.skipIf(!hostAvailable())(`documents over the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let peer: NbpPeer;
  let a: string;
  let b: string;
  const fv = (header = {}, items = [item(1, 100, 23)], at = now) => createDocument(a, "FV", header, items, { now: at });
  const lastNumber = async (user: string, type: string, year = 2026) =>
    (await query<{ n: number }>("SELECT last_number AS n FROM document_sequences WHERE user_id = ? AND doc_type = ? AND year = ?", [user, type, year]))[0]?.n;

  beforeAll(async () => {
    host = await startHeadlessHost();
    peer = await startNbpPeer(); // answers 404 to every path unless told otherwise
    await useNbpBaseUrl(peer.baseUrl);
    setFxClock(manualClock(now));
    a = await insertUser("docs-a");
    b = await insertUser("docs-b");
  });
  afterAll(async () => {
    setFxClock(null);
    await peer?.close();
    await host?.stop();
  });
  beforeEach(() => {
    peer.routes.clear();
    peer.requests.length = 0;
  });

  describe("numbering", () => {
    it("counts per account, type and local year, padded to three digits, quotes as WYC", async () => {
      const steps: [() => Promise<{ doc_number: string }>, string][] = [
        [() => fv(), "FV/001/2026"],
        [() => fv(), "FV/002/2026"],
        [() => createDocument(a, "PRO", {}, [item(1, 1, 23)], { now }), "PRO/001/2026"],
        [async () => (await createQuoteFromCalculation(a, {}, calculation(), [item(10, 6.51, 23)], [], { now })).doc, "WYC/001/2026"],
        [() => fv({}, undefined, new Date(2027, 0, 1, 0, 30)), "FV/001/2027"], // just after local midnight
        [() => fv({ issue_date: "2025-12-31" }), "FV/003/2026"], // last year's date, this year's counter
        [() => createDocument(b, "FV", {}, [item(1, 1, 23)], { now }), "FV/001/2026"], // another account
      ];
      for (const [make, want] of steps) expect((await make()).doc_number).toBe(want);

      await execute("UPDATE document_sequences SET last_number = 997 WHERE user_id = ? AND doc_type = 'FV' AND year = 2026", [a]);
      expect([(await fv()).doc_number, (await fv()).doc_number]).toEqual(["FV/998/2026", "FV/999/2026"]);
      expect(await nextDocumentNumber(a, "FV", undefined, { now })).toBe("FV/1000/2026");
    });

    it("formats a counter's own pattern the same way inside the database and out", async () => {
      await createDocument(a, "RW", {}, [item(5, 0.08, 0, "PLA")], { now });
      const pattern = "{year}-{prefix}-{number}-{number}";
      await execute("UPDATE document_sequences SET format_pattern = ? WHERE user_id = ? AND doc_type = 'RW'", [pattern, a]);
      expect((await createDocument(a, "RW", {}, [item(5, 0.08, 0, "PLA")], { now })).doc_number).toBe(formatDocumentNumber(pattern, "RW", 2, 2026));
      expect(await nextDocumentNumber(a, "RW", "X$&", { now })).toBe("2026-X$&-003-{number}");
    });

    it("gives documents created at the same moment different numbers", async () => {
      const made = await Promise.all([
        createDocument(a, "WZ", {}, [item(1, 1, 23)], { now }),
        createDocument(a, "WZ", {}, [item(1, 1, 23)], { now }),
        nextDocumentNumber(a, "WZ", undefined, { now }),
        createDocument(a, "WZ", {}, [item(1, 1, 23)], { now }),
      ]);
      const numbers = made.map((m) => (typeof m === "string" ? m : m.doc_number));
      expect(new Set(numbers)).toEqual(new Set(["WZ/001/2026", "WZ/002/2026", "WZ/003/2026", "WZ/004/2026"]));
      expect(await lastNumber(a, "WZ")).toBe(4);
    });

    it("burns no number on a refused or failed creation", async () => {
      const first = await createDocument(a, "PZ", {}, [item(1, 1, 23)], { now });
      const quotes = await lastNumber(a, "QUOTE");
      const documents = await countRows("documents", "user_id = ?", [a]);
      await expect(createDocument(a, "PZ", {}, [item(0, 1, 23)], { now })).rejects.toThrow("quote.errors.invalidQuantity");
      // A view the schema refuses fails the transaction after the number was taken in it.
      await expect(
        createQuoteFromCalculation(a, {}, calculation(), [item(1, 1, 23)], [view("top"), { ...view("top"), perspective: "bottom" as "top" }], { now }),
      ).rejects.toThrow(/CHECK constraint/);
      expect(await countRows("documents", "user_id = ?", [a])).toBe(documents);
      expect(await countRows("quote_snapshots", "quote_id NOT IN (SELECT id FROM documents)")).toBe(0);
      expect(await lastNumber(a, "QUOTE")).toBe(quotes);
      expect(first.doc_number).toBe("PZ/001/2026");
      expect((await createDocument(a, "PZ", {}, [item(1, 1, 23)], { now })).doc_number).toBe("PZ/002/2026");
    });
  });

  describe("lines, totals and checks", () => {
    it("stores rounded lines and totals that are their sums", async () => {
      const doc = await createDocument(a, "FV", { counterparty_name: "Klient", notes: "" }, [
        item(3, 33.333, 23), // 99.999 -> 100.00; VAT 22.99977 -> 23.00; gross 122.999 -> 123.00
        item(1, 0.575, 23), // 0.575 -> 0.58; VAT 0.13225 -> 0.13; gross 0.705 -> 0.71
        { ...item(2, 10, -1, "Usługa"), unit: "h" }, // exempt: VAT 0, gross = net
        item(1, 5, 8, ""), // kept and numbered though blank: VAT 0.40
      ], { now });
      const lines = await query("SELECT position, description, unit, model_id, net_amount, vat_amount, gross_amount FROM document_items WHERE document_id = ? ORDER BY position", [doc.id]);
      expect(lines).toEqual([
        { position: 1, description: "Figurka", unit: "szt.", model_id: null, net_amount: 100, vat_amount: 23, gross_amount: 123 },
        { position: 2, description: "Figurka", unit: "szt.", model_id: null, net_amount: 0.58, vat_amount: 0.13, gross_amount: 0.71 },
        { position: 3, description: "Usługa", unit: "h", model_id: null, net_amount: 20, vat_amount: 0, gross_amount: 20 },
        { position: 4, description: "", unit: "szt.", model_id: null, net_amount: 5, vat_amount: 0.4, gross_amount: 5.4 },
      ]);
      // the lines as stored and printed: net 100 + 0.58 + 20 + 5 = 125.58; VAT 23 + 0.13 + 0 + 0.40 = 23.53;
      // gross 123 + 0.71 + 20 + 5.4 = 149.11 = 125.58 + 23.53
      expect(doc).toMatchObject({
        total_net: 125.58, total_vat: 23.53, total_gross: 149.11, status: "issued", issue_date: "2026-05-25", sale_date: "2026-05-25",
        due_date: null, payment_method: "transfer", counterparty_name: "Klient", notes: null, currency: "PLN", fx_rate: null,
        fx_rate_date: null, fx_table: null, source_quote_id: null, source_proforma_id: null, failed_invoice_attempts: 0,
        mpp_required: 0, gtu_codes: null, created_at: now.toISOString(),
      });
    });

    it("accepts 1 x 0.575 at 23 %: 0.58 + 0.13 = 0.71 to the cent", async () => {
      expect(await fv({}, [item(1, 0.575, 23)])).toMatchObject({ total_net: 0.58, total_vat: 0.13, total_gross: 0.71 });
    });

    it.each([
      ["no lines", "FV", {}, [], "documents.errors.noItems"],
      ["only a blank description", "FV", {}, [item(1, 1, 23, "  ")], "documents.errors.noItems"],
      ["quantity 0", "FV", {}, [item(0, 1, 23)], "quote.errors.invalidQuantity"],
      ["price -0.01", "FV", {}, [item(1, -0.01, 23)], "documents.errors.invalidPrice"],
      ["rate 7", "FV", {}, [item(1, 1, 7)], "documents.errors.invalidVatRate"],
      ["rate as text", "FV", {}, [item(1, 1, "23" as unknown as number)], "documents.errors.invalidVatRate"],
      ["issue date 30 February", "FV", { issue_date: "2026-02-30" }, [item(1, 1, 23)], "documents.errors.invalidDate"],
      ["unsupported currency", "FV", { currency: "XYZ" }, [item(1, 1, 23)], "documents.errors.invalidCurrency"],
      ["unknown type", "XX", {}, [item(1, 1, 23)], "documents.errors.invalidType"],
      ["a sale of nobody", "FV", { sale_id: "no-such-sale" }, [item(1, 1, 23)], "documents.errors.invalidReference"],
    ] as const)("refuses %s and stores nothing", async (_name, type, header, items, message) => {
      const before = await countRows("documents", "user_id = ?", [a]);
      await expect(createDocument(a, type, header, [...items], { now })).rejects.toThrow(message);
      expect(await countRows("documents", "user_id = ?", [a])).toBe(before);
    });

    it("refuses a model of another account", async () => {
      const model = uuidv4();
      await execute("INSERT INTO models (id, user_id, name) VALUES (?, ?, 'Smok')", [model, b]);
      await expect(fv({}, [{ ...item(1, 1, 23), model_id: model }])).rejects.toThrow("documents.errors.invalidReference");
      const own = await createDocument(b, "PW", {}, [{ ...item(1, 1, 0), model_id: model }], { now });
      expect(await query("SELECT model_id FROM document_items WHERE document_id = ?", [own.id])).toEqual([{ model_id: model }]);
    });
  });

  describe("exchange-rate snapshot", () => {
    const eur = (issue_date: string, extra = {}) => fv({ currency: "EUR", issue_date, ...extra });

    it("takes the stored mid rate of the business day before the issue date", async () => {
      await execute("INSERT INTO fx_rates (id, table_code, currency_code, rate_date, rate_mid) VALUES (?, 'A', 'EUR', '2026-05-22', 4.2512)", [uuidv4()]);
      // Mon 25 May -> Fri 22 May
      expect(await eur("2026-05-25")).toMatchObject({ currency: "EUR", fx_rate: 4.2512, fx_rate_date: "2026-05-22", fx_table: "A" });
      expect(peer.requests).toEqual([]);
    });

    it("fetches the day before's table even when the issue date's own one is stored", async () => {
      await execute("INSERT INTO fx_rates (id, table_code, currency_code, rate_date, rate_mid) VALUES (?, 'A', 'USD', '2026-06-02', 3.99)", [uuidv4()]);
      peer.routes.set(tablePath("A", "2026-06-01"), tableReply("A", "2026-06-01", { USD: 3.95 }));
      expect(await fv({ currency: "USD", issue_date: "2026-06-02" })).toMatchObject({ fx_rate: 3.95, fx_rate_date: "2026-06-01" });
    });

    it("fetches the day before's table when only an older rate is stored, and falls back to it offline", async () => {
      await execute("INSERT INTO fx_rates (id, table_code, currency_code, rate_date, rate_mid) VALUES (?, 'A', 'CHF', '2026-04-30', 4.5)", [uuidv4()]);
      // Tue 26 May -> Mon 25 May: the April rate would not be the rule's rate
      peer.routes.set(tablePath("A", "2026-05-25"), tableReply("A", "2026-05-25", { CHF: 4.61 }));
      expect(await fv({ currency: "CHF", issue_date: "2026-05-26" })).toMatchObject({ fx_rate: 4.61, fx_rate_date: "2026-05-25" });
      expect(peer.requests.map((r) => r.path)).toEqual([tablePath("A", "2026-05-25")]);
      // Thu 21 May -> Wed 20 May; the service has no table that week: the newest stored one before it is kept
      peer.requests.length = 0;
      expect(await fv({ currency: "CHF", issue_date: "2026-05-21" })).toMatchObject({ fx_rate: 4.5, fx_rate_date: "2026-04-30" });
      expect(peer.requests).toHaveLength(7);
      // the rule's own day stored: nothing is fetched
      peer.requests.length = 0;
      expect(await fv({ currency: "CHF", issue_date: "2026-05-26" })).toMatchObject({ fx_rate: 4.61 });
      expect(peer.requests).toEqual([]);
    });

    it("keeps a given rate, and creates the document without one when none can be had", async () => {
      expect(await eur("2026-05-25", { fx_rate: 4.3, fx_rate_date: "2026-05-20" })).toMatchObject({ fx_rate: 4.3, fx_rate_date: "2026-05-20", fx_table: "A" });
      // Nothing stored before 10 March and the service has no table: the document still gets made.
      const doc = await eur("2026-03-10");
      expect(doc).toMatchObject({ currency: "EUR", fx_rate: null, fx_rate_date: null, fx_table: null });
      expect(peer.requests).toHaveLength(7);
    });
  });

  describe("conversion", () => {
    it("issues an invoice from a EUR quote in EUR at the quote's rate, linked back", async () => {
      const { doc: quote } = await createQuoteFromCalculation(
        a, { counterparty_name: "Kunde GmbH", counterparty_city: "Berlin", currency: "EUR", issue_date: "2026-05-25" },
        calculation(), [item(10, 6.51, 0, "10 szt."), item(50, 5.9, 0, "50 szt.")], [], { now },
      );
      expect(quote).toMatchObject({ currency: "EUR", fx_rate: 4.2512, fx_rate_date: "2026-05-22" });
      const later = new Date(2026, 5, 10, 9, 0);
      const invoice = await convertDocument(a, quote.id, "FV", { now: later, tierPosition: 2 });
      const counter = await lastNumber(a, "FV");
      expect(invoice).toMatchObject({
        doc_type: "FV", doc_number: `FV/${String(counter).padStart(3, "0")}/2026`,
        currency: "EUR", fx_rate: 4.2512, fx_rate_date: "2026-05-22", fx_table: "A", source_quote_id: quote.id, source_proforma_id: null,
        counterparty_name: "Kunde GmbH", counterparty_city: "Berlin", issue_date: "2026-06-10", status: "issued",
        // the 50-piece tier: 295.00 net, 23 % = 67.85, gross 362.85
        total_net: 295, total_vat: 67.85, total_gross: 362.85,
      });
      expect(await query("SELECT position, description, quantity, unit_net_price, vat_rate FROM document_items WHERE document_id = ? ORDER BY position", [invoice.id])).toEqual([
        { position: 1, description: "50 szt.", quantity: 50, unit_net_price: 5.9, vat_rate: 23 },
      ]);
      expect(await query("SELECT status FROM documents WHERE id = ?", [quote.id])).toEqual([{ status: "accepted" }]);
    });

    // Tiers 1, 5 and 10 at 18.43 net each billed all 16 pieces (362.70) to a customer who took 10.
    it("a quote of several tiers carries the tier the customer took; without one nothing is issued", async () => {
      const tiers = [item(1, 18.43, 0, "1 szt."), item(5, 18.43, 0, "5 szt."), item(10, 18.43, 0, "10 szt.")];
      const { doc: quote } = await createQuoteFromCalculation(a, { counterparty_name: "Pracownia" }, calculation(), tiers, [], { now });
      // The tiers are alternatives: the quote totals its first one (18.43 + 23 % = 4.24 -> 22.67), never all 16 pieces.
      expect(quote).toMatchObject({ total_net: 18.43, total_vat: 4.24, total_gross: 22.67 });
      const numbers = await lastNumber(a, "PRO");
      for (const tierPosition of [undefined, 0, 4]) {
        await expect(convertDocument(a, quote.id, "PRO", { now, tierPosition })).rejects.toThrow("documents.errors.tierRequired");
      }
      expect(await lastNumber(a, "PRO")).toBe(numbers);
      expect(await query("SELECT status FROM documents WHERE id = ?", [quote.id])).toEqual([{ status: "issued" }]);

      const pro = await convertDocument(a, quote.id, "PRO", { now, tierPosition: 3 });
      expect(pro).toMatchObject({ source_quote_id: quote.id, total_net: 184.3, total_vat: 42.39, total_gross: 226.69 });
      expect(await query("SELECT description, quantity, unit_net_price FROM document_items WHERE document_id = ?", [pro.id])).toEqual([
        { description: "10 szt.", quantity: 10, unit_net_price: 18.43 },
      ]);
      expect(await query("SELECT status FROM documents WHERE id = ?", [quote.id])).toEqual([{ status: "accepted" }]);

      // A quote of one line converts as it is, with or without a tier named.
      const { doc: single } = await createQuoteFromCalculation(a, {}, calculation(), [item(4, 10, 0, "4 szt.")], [], { now });
      expect(await convertDocument(a, single.id, "FV", { now })).toMatchObject({ total_net: 40, total_gross: 49.2 });
    });

    it("issues an invoice from a pro forma and marks it invoiced", async () => {
      const pro = await createDocument(a, "PRO", { counterparty_name: "Jan" }, [item(2, 50, 8)], { now });
      const invoice = await convertDocument(a, pro.id, "FV", { now });
      expect(invoice).toMatchObject({ source_proforma_id: pro.id, source_quote_id: null, total_gross: 108, counterparty_name: "Jan" });
      expect(await query("SELECT status FROM documents WHERE id = ?", [pro.id])).toEqual([{ status: "invoiced" }]);
    });

    // A quote made a pro forma and then an invoice left the pro forma "issued", still asked to be paid.
    it("an invoice from a quote is also the invoice of the pro forma issued from it", async () => {
      const { doc: quote } = await createQuoteFromCalculation(a, { counterparty_name: "Szkoła" }, calculation(), [item(10, 13.57, 0, "10 szt.")], [], { now });
      const pro = await convertDocument(a, quote.id, "PRO", { now });
      const other = await createDocument(a, "PRO", { counterparty_name: "Szkoła" }, [item(1, 5, 23)], { now });
      const invoice = await convertDocument(a, quote.id, "FV", { now });
      expect(invoice).toMatchObject({ source_quote_id: quote.id, total_net: 135.7 });
      expect(await query("SELECT id, status FROM documents WHERE id IN (?, ?, ?) ORDER BY doc_type, id = ?", [quote.id, pro.id, other.id, pro.id]))
        .toEqual([{ id: other.id, status: "issued" }, { id: pro.id, status: "invoiced" }, { id: quote.id, status: "accepted" }]);
    });

    it("refuses other pairs, and sources that are not the account's", async () => {
      const pro = await createDocument(a, "PRO", {}, [item(1, 1, 23)], { now });
      const invoice = await fv();
      for (const [id, target] of [[pro.id, "PRO"], [invoice.id, "PRO"], [invoice.id, "FV"]] as const) {
        await expect(convertDocument(a, id, target, { now })).rejects.toThrow("documents.errors.invalidConversion");
      }
      await expect(convertDocument(b, pro.id, "FV", { now })).rejects.toThrow("Source document not found");
      await expect(convertDocument(a, "no-such-id", "FV", { now })).rejects.toThrow("Source document not found");
      expect(await query("SELECT status, failed_invoice_attempts AS f FROM documents WHERE id = ?", [pro.id])).toEqual([{ status: "issued", f: 0 }]);
    });

    it("counts a failed invoice from a pro forma and uses no number", async () => {
      const pro = await createDocument(a, "PRO", {}, [item(1, 1, 23)], { now });
      await execute("UPDATE document_items SET quantity = 0 WHERE document_id = ?", [pro.id]);
      const numbers = await lastNumber(a, "FV");
      await expect(convertDocument(a, pro.id, "FV", { now })).rejects.toThrow("quote.errors.invalidQuantity");
      expect(await query("SELECT status, failed_invoice_attempts AS f FROM documents WHERE id = ?", [pro.id])).toEqual([{ status: "issued", f: 1 }]);
      expect(await lastNumber(a, "FV")).toBe(numbers);
    });
  });

  describe("quotes", () => {
    it("stores the cost breakdown with its validity and the views, readable by their owner only", async () => {
      const made = await createQuoteFromCalculation(
        a, { issue_date: "2026-03-20", notes: "Oferta" }, calculation(25, 14), [item(25, 6.51, 0, "")],
        [view("isometric"), view("front"), view("side"), view("top")], { now },
      );
      // 20 March + 14 days = 3 April, across the clock change
      expect(made.details).toMatchObject({ quote_id: made.doc.id, quantity: 25, valid_until: "2026-04-03", printer_name: "MK4", terms_and_conditions: null });
      // 25 x 6.51 = 162.75; VAT 23 % = 37.4325 -> 37.43; gross 200.18
      expect(made.doc).toMatchObject({ doc_type: "QUOTE", sale_date: null, due_date: null, notes: "Oferta", total_net: 162.75, total_vat: 37.43, total_gross: 200.18 });
      const read = await getQuoteDetails(a, made.doc.id);
      expect(read.details).toMatchObject({ valid_until: "2026-04-03", unit_gross_price: 8.01 });
      expect(read.snapshots.map((s) => s.perspective)).toEqual(["front", "isometric", "side", "top"]);
      expect(await getQuoteDetails(b, made.doc.id)).toEqual({ details: null, snapshots: [] });
    });

    // Unit cost 7.00, default margin 30 % (10.00, gross 12.30), 50 % chosen: the quote states 14.00 and its gross.
    it("states the gross of the price at the chosen margin, whatever gross the calculation brought", async () => {
      const chosen = { ...calculation(1), unit_cost: 7, suggested_unit_price: 10, custom_margin_percent: 50, custom_unit_price: 14, unit_gross_price: 12.3 };
      const made = await createQuoteFromCalculation(a, {}, chosen, [item(1, 14, 23, "1 szt.")], [], { now });
      // 14.00 + 23 % = 3.22 -> 17.22, the gross of the quote's own line
      expect(made.details.unit_gross_price).toBe(17.22);
      expect((await getQuoteDetails(a, made.doc.id)).details).toMatchObject({ custom_unit_price: 14, unit_gross_price: 17.22 });
      expect(made.doc.total_gross).toBe(17.22);
    });

    it.each([
      ["no tiers", calculation(), [], "documents.errors.noItems"],
      ["a quantity of 0", calculation(0), [item(1, 1, 23)], "quote.errors.invalidQuantity"],
    ] as const)("refuses %s", async (_name, calc, items, message) => {
      await expect(createQuoteFromCalculation(a, {}, calc, [...items], [], { now })).rejects.toThrow(message);
    });
  });

  describe("company data", () => {
    it("inserts, then updates, storing empty fields as NULL and an empty country as Polska", async () => {
      expect(await getCompanyInfo(b)).toBeNull();
      await saveCompanyInfo(b, { company_name: "Druk 3D", nip: "1234563218", country: "", email: "  " }, { now });
      expect(await getCompanyInfo(b)).toMatchObject({ company_name: "Druk 3D", nip: "1234563218", country: "Polska", email: null, city: null });
      const later = new Date(2026, 5, 1, 8, 0);
      await saveCompanyInfo(b, { company_name: "Druk 3D sp. z o.o.", country: "Deutschland", invoice_notes: "Dziękujemy" }, { now: later });
      expect(await getCompanyInfo(b)).toMatchObject({
        company_name: "Druk 3D sp. z o.o.", nip: null, country: "Deutschland", invoice_notes: "Dziękujemy", updated_at: later.toISOString(),
      });
      expect(await getCompanyInfo(a)).toBeNull();
    });
  });
});
