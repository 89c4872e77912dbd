// Foreign-currency documents issued while the rate tables were out of reach:
// kept without a rate, left out of every PLN figure (and named), and given the
// rate of their date once it can be had: by the rate refresh, by a fetch, or
// entered by hand. Over a real database, with the rate tables as a loopback peer.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { createDocument, type DocumentRecord } from "./documents";
import { documentRate } from "./documentFx";
import { followStoredRates, ratelessDocuments, ratelessStatement, takeDocumentRates } from "./documentRates";
import { enterDocumentRate } from "./enteredDocumentRate";
import { getAgingReport, getMonthlyPnl, getOverdueInvoices, getPaymentMethodBreakdown, unconvertedFigures } from "./financeReports";
import { fxRefreshSettled, resetFxAutoRefreshForTests, startFxAutoRefresh, stopFxAutoRefresh } from "./fxAutoRefresh";
import { setFxClock } from "./fxClock";
import { loadJpkPeriod, jpkSummary } from "./jpkData";
import { registerPayment } from "./payments";
import { manualClock, startNbpPeer, tablePath, tableReply, useNbpBaseUrl, type NbpPeer } from "./testing/nbpPeer";

// Wednesday 16 December 2026: the rate a document of that day takes is the one of Tuesday the 15th.
const ISSUE = "2026-12-16";
const RATE_DAY = "2026-12-15";
const clock = { now: new Date(2026, 11, 21, 12, 0) };

describe.skipIf(!hostAvailable())(`documents issued without their rate (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let peer: NbpPeer;
  let farm: string;

  const invoice = (user: string, net: number, header: Record<string, unknown> = {}, type = "FV") =>
    createDocument(user, type, { issue_date: ISSUE, due_date: "2026-12-18", counterparty_name: "Kunde GmbH", currency: "EUR", ...header },
      [{ description: "Druk 3D", quantity: 1, unit_net_price: net, vat_rate: 23 }]);
  const outage = () => {
    peer.routes.clear();
    for (let day = 9; day <= 16; day++) peer.routes.set(tablePath("A", `2026-12-${day}`), { status: 503 });
    peer.routes.set(tablePath("A"), { status: 503 });
  };
  const tablesBack = () => {
    peer.routes.clear();
    peer.routes.set(tablePath("A", RATE_DAY), tableReply("A", RATE_DAY, { EUR: 4.315, USD: 3.98 }));
    peer.routes.set(tablePath("A"), tableReply("A", ISSUE, { EUR: 4.215, USD: 3.9 }));
    peer.routes.set(tablePath("C"), { status: 404 });
  };
  const rateOf = async (id: string) =>
    (await query<{ fx_rate: number | null; fx_rate_date: string | null }>("SELECT fx_rate, fx_rate_date FROM documents WHERE id = ?", [id]))[0];

  beforeAll(async () => {
    host = await startHeadlessHost();
    peer = await startNbpPeer();
    await useNbpBaseUrl(peer.baseUrl);
    setFxClock(manualClock(clock.now)); // the client's retry waits pass at once
    farm = await insertUser("fx-farm");
  });
  afterAll(async () => {
    resetFxAutoRefreshForTests();
    setFxClock(null);
    await peer?.close();
    await host?.stop();
  });
  beforeEach(() => outage());

  it("keeps a euro invoice of an outage out of every PLN figure, names it, and converts it to the grosz once the refresh brings its rate", async () => {
    const pln = await invoice(farm, 81.3, { currency: "PLN" }); // 100.00 gross
    const eur = await invoice(farm, 238.9); // 238.90 net + 54.95 VAT = 293.85 €
    expect(eur).toMatchObject({ total_gross: 293.85, fx_rate: null, fx_rate_date: null });
    await registerPayment(farm, pln.id, 100, "bank_transfer", "2026-12-17");
    await registerPayment(farm, eur.id, 100, "bank_transfer", "2026-12-17");

    // Without a rate: nothing of the euros is added as złoty, and each figure names what it leaves out.
    expect((await ratelessDocuments(farm)).map((d) => d.id)).toEqual([eur.id]);
    expect((await getMonthlyPnl(farm, 2026, 12)).revenue).toBe(81.3);
    expect(await getPaymentMethodBreakdown(farm, "2026-12-01", "2026-12-31")).toEqual([
      { method: "bank_transfer", count: 2, totalAmount: 100, percentage: 100 },
    ]);
    expect(await getAgingReport(farm, clock)).toEqual([]);
    expect(await getOverdueInvoices(farm, clock)).toEqual([]);
    expect(await unconvertedFigures(farm, { year: 2026, month: 12 }, "2026-12-01", "2026-12-31")).toEqual({
      receivables: [{ currency: "EUR", amount: 193.85, count: 1 }],
      revenue: [{ currency: "EUR", amount: 238.9, count: 1 }],
      payments: [{ currency: "EUR", amount: 100, count: 1 }],
    });
    const period = await loadJpkPeriod(farm, 2026, 12);
    expect([...period.unconverted]).toEqual([[eur.id, "EUR"]]);
    expect(jpkSummary(period).P_38).toBe(18.7);

    // The tables come back: the next refresh pass gives the invoice the rate of the 15th, not the current one of the 16th.
    tablesBack();
    const follower = followStoredRates(farm); // as the signed-in work follows them
    await startFxAutoRefresh();
    await fxRefreshSettled();
    stopFxAutoRefresh();
    await follower.settled();
    follower.stop();
    expect(await rateOf(eur.id)).toEqual({ fx_rate: 4.315, fx_rate_date: RATE_DAY });
    expect(await rateOf(pln.id)).toEqual({ fx_rate: null, fx_rate_date: null });

    // 238.90 × 4.315 = 1030.8535; 100 € paid at its invoice's rate = 431.50 zł; 293.85 × 4.315 = 1267.96 of which 836.46 open.
    expect((await getMonthlyPnl(farm, 2026, 12)).revenue).toBe(1112.15);
    expect(await getPaymentMethodBreakdown(farm, "2026-12-01", "2026-12-31")).toEqual([
      { method: "bank_transfer", count: 2, totalAmount: 531.5, percentage: 100 },
    ]);
    expect(await getAgingReport(farm, clock)).toEqual([
      { customerId: "Kunde GmbH", customerName: "Kunde GmbH", current: 836.46, days31_60: 0, days61_90: 0, days90plus: 0, total: 836.46 },
    ]);
    expect((await getOverdueInvoices(farm, clock)).map((o) => [o.grossAmount, o.totalPaid, o.remaining])).toEqual([[1267.96, 431.5, 836.46]]);
    expect(await unconvertedFigures(farm, { year: 2026, month: 12 }, "2026-12-01", "2026-12-31")).toEqual({ receivables: [], revenue: [], payments: [] });
    // 54.95 € VAT × 4.315 = 237.109 plus the 18.70 zł of the PLN invoice.
    const after = await loadJpkPeriod(farm, 2026, 12);
    expect(after.unconverted.size).toBe(0);
    expect(jpkSummary(after).P_38).toBe(255.81);
    await execute("DELETE FROM documents WHERE user_id = ?", [farm]);
  });

  it("shows in the form, and stores, the rate of the business day before the issue date", async () => {
    tablesBack();
    await execute(
      "INSERT OR IGNORE INTO fx_rates (id, table_code, currency_code, rate_date, rate_mid, publication_no) VALUES (?, 'A', 'USD', ?, 3.9, 'x')",
      [uuidv4(), ISSUE]);
    const shown = await documentRate(farm, "USD", ISSUE);
    const stored = await invoice(farm, 10, { currency: "USD" });
    expect([shown?.rate_mid, shown?.rate_date]).toEqual([3.98, RATE_DAY]);
    expect([stored.fx_rate, stored.fx_rate_date]).toEqual([3.98, RATE_DAY]);
    expect(await documentRate(farm, "PLN", ISSUE)).toBeNull();
  });

  it("fetches the rate of chosen documents on demand, a correction following its invoice, and keeps a document waiting while the tables are out", async () => {
    const other = await insertUser("fx-other");
    const original = await invoice(farm, 50, { issue_date: "2026-12-14" });
    // Dated the 15th, the correction's own rate day (the 14th) is out of reach too: it takes its invoice's rate.
    const fk = await createDocument(farm, "FK", { issue_date: RATE_DAY, currency: "EUR", counterparty_name: "Kunde GmbH" },
      [{ description: "Korekta", quantity: 1, unit_net_price: 10, vat_rate: 23 }], { correction: { originalInvoiceId: original.id, reason: "Rabat" } });
    const theirs = await invoice(other, 70, { issue_date: "2026-12-14" });
    expect(fk.fx_rate).toBeNull();

    expect(await takeDocumentRates(farm, { ids: [original.id, fk.id] })).toEqual([]); // still out of reach
    expect(await rateOf(original.id)).toEqual({ fx_rate: null, fx_rate_date: null });

    // The 14th is a Monday: its rate is Friday the 11th's.
    peer.routes.set(tablePath("A", "2026-12-11"), tableReply("A", "2026-12-11", { EUR: 4.2811 }));
    const taken = await takeDocumentRates(farm, { ids: [original.id, fk.id] });
    expect(taken.map((r) => [r.id, r.fx_rate, r.fx_rate_date])).toEqual([
      [original.id, 4.2811, "2026-12-11"], [fk.id, 4.2811, "2026-12-11"],
    ]);
    expect(await rateOf(theirs.id)).toEqual({ fx_rate: null, fx_rate_date: null }); // another account's is not touched
    // A rate taken is kept: nothing replaces it.
    peer.routes.set(tablePath("A", "2026-12-11"), tableReply("A", "2026-12-11", { EUR: 9.99 }));
    expect(await takeDocumentRates(farm)).toEqual([]);
    expect(await rateOf(original.id)).toEqual({ fx_rate: 4.2811, fx_rate_date: "2026-12-11" });
  });

  it("gives a document waiting for its rate the table a later document of its day fetches, and only while followed", async () => {
    const follower = followStoredRates(farm);
    try {
      const waiting = await invoice(farm, 30, { currency: "CZK" });
      expect(waiting.fx_rate).toBeNull();
      peer.routes.set(tablePath("A", RATE_DAY), tableReply("A", RATE_DAY, { CZK: 0.1725, SEK: 0.3811 }));
      const next = await invoice(farm, 40, { currency: "CZK" });
      expect([next.fx_rate, next.fx_rate_date]).toEqual([0.1725, RATE_DAY]);
      await follower.settled();
      expect(await rateOf(waiting.id)).toEqual({ fx_rate: 0.1725, fx_rate_date: RATE_DAY });
    } finally {
      follower.stop();
    }
    // Stopped (signed out), a stored table gives nothing until the next sign-in's refresh.
    outage();
    const unfollowed = await invoice(farm, 30, { currency: "NOK" });
    peer.routes.set(tablePath("A", RATE_DAY), tableReply("A", RATE_DAY, { NOK: 0.3644 }));
    await invoice(farm, 40, { currency: "NOK" });
    expect(await rateOf(unfollowed.id)).toEqual({ fx_rate: null, fx_rate_date: null });
    await execute("DELETE FROM documents WHERE user_id = ? AND currency IN ('CZK', 'NOK')", [farm]);
  });

  it("reads the documents without a rate on their own index, not over the account's documents", async () => {
    const { sql, params } = ratelessStatement(farm, 50);
    const plan = (await query<{ detail: string }>(`EXPLAIN QUERY PLAN ${sql}`, params)).map((r) => r.detail).join("\n");
    expect(plan).toContain("USING INDEX idx_documents_without_rate");
    expect(plan).not.toContain("TEMP B-TREE");
  });

  describe("a rate entered by hand", () => {
    let waiting: DocumentRecord;
    beforeAll(async () => {
      outage();
      // In pounds, of which no rate is stored at all: offline, nothing older stands in.
      waiting = await invoice(farm, 20, { currency: "GBP" });
    });

    it.each([
      ["no number", Number.NaN, RATE_DAY, "rate", "docRate.errors.rateInvalid"],
      ["zero", 0, RATE_DAY, "rate", "docRate.errors.rateInvalid"],
      ["a negative rate", -4.3, RATE_DAY, "rate", "docRate.errors.rateInvalid"],
      ["the issue date's own table", 4.3, ISSUE, "rateDate", "docRate.errors.dateOutOfSpan"],
      ["a table older than a week before the rate day", 4.3, "2026-12-07", "rateDate", "docRate.errors.dateOutOfSpan"],
      ["no calendar date", 4.3, "2026-12-1", "rateDate", "docRate.errors.dateOutOfSpan"],
    ])("refuses %s beside its field", async (_case, rate, date, field, key) => {
      await expect(enterDocumentRate(farm, waiting.id, rate, date)).rejects.toMatchObject({ field, message: key });
      expect(await rateOf(waiting.id)).toEqual({ fx_rate: null, fx_rate_date: null });
    });

    it("stores it once, on the account's own document still without a rate", async () => {
      const other = await insertUser("fx-stranger");
      await expect(enterDocumentRate(other, waiting.id, 4.3, RATE_DAY)).rejects.toThrow("docRate.errors.notPending");
      expect(await enterDocumentRate(farm, waiting.id, 4.3012, "2026-12-14")).toEqual({ id: waiting.id, fx_rate: 4.3012, fx_rate_date: "2026-12-14" });
      expect(await rateOf(waiting.id)).toEqual({ fx_rate: 4.3012, fx_rate_date: "2026-12-14" });
      await expect(enterDocumentRate(farm, waiting.id, 4.4, RATE_DAY)).rejects.toThrow("docRate.errors.notPending");
      expect((await ratelessDocuments(farm)).map((d) => d.id)).not.toContain(waiting.id);
    });
  });
});
