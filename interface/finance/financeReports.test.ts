// The payments tab's figures over a real database, in the Warsaw zone at a
// fixed moment just after local midnight (the UTC date is still the day before).
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute } from "../shell/data/db";
import { eventBus, type BusEvent } from "../shell/notices/eventBus";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { saveCompanyInfo } from "./companyInfo";
import { createDocument } from "./documents";
import {
  checkJpkFaInvoices, getAgingPage, getAgingReport, getMonthlyPnl, getOverdueInvoices, getOverduePage, getOverpaidInvoices, getPaymentMethodBreakdown,
  paymentMethodShares, unconvertedFigures,
} from "./financeReports";
import { planOf, statementsOf, withAndWithoutStatistics } from "../shell/testing/queryPlans";
import { addOperatingCost, getInvoicePaymentPosition, registerPayment, searchPayableInvoices } from "./payments";

const originalTz = process.env.TZ;
process.env.TZ = "Europe/Warsaw";
const now = new Date("2026-06-30T22:30:00Z"); // 1 July 2026, 00:30 in Warsaw
const clock = { now };

describe.skipIf(!hostAvailable())(`finance figures (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let a: string;
  let b: string;
  const invoice = async (user: string, due: string | null, gross: number, header: Record<string, unknown> = {}, type = "FV") =>
    createDocument(user, type, { due_date: due, issue_date: "2026-03-02", counterparty_name: "Klient", ...header },
      [{ description: "Druk", quantity: 1, unit_net_price: gross / 1.23, vat_rate: 23 }], { now: new Date(2026, 2, 2) });
  const status = (id: string, s: string) => execute("UPDATE documents SET status = ? WHERE id = ?", [s, id]);

  beforeAll(async () => {
    expect(now.getDate()).toBe(1);
    host = await startHeadlessHost();
    a = await insertUser("finance-a");
    b = await insertUser("finance-b");
  });
  afterAll(async () => {
    await host?.stop();
    if (originalTz === undefined) delete process.env.TZ;
    else process.env.TZ = originalTz;
  });

  it("ages receivables by local days past due, paid parts deducted, settled ones left out", async () => {
    // Today is 2026-07-01 locally: due 2026-06-01 is 30 days past, 2026-05-31 is 31, 2026-04-02 is 90, 2026-04-01 is 91.
    const d30 = await invoice(a, "2026-06-01", 123, { counterparty_name: "Alfa" });
    const d31 = await invoice(a, "2026-05-31", 246, { counterparty_name: "Alfa" });
    const d90 = await invoice(a, "2026-04-02", 369, { counterparty_name: null, sale_id: null });
    const d91 = await invoice(a, "2026-04-01", 492, { counterparty_name: "Beta" });
    await invoice(a, "2026-07-01", 100, { counterparty_name: "Beta" }); // not yet due: current
    const eur = await invoice(a, "2026-06-20", 100, { counterparty_name: "Euro", currency: "EUR", fx_rate: 4.25, fx_rate_date: "2026-02-27" });
    const paidInFull = await invoice(a, "2026-05-01", 50, { counterparty_name: "Gamma" });
    const pro = await invoice(a, "2026-05-01", 80, { counterparty_name: "Delta" }, "PRO");
    const invoicedPro = await invoice(a, "2026-05-01", 80, { counterparty_name: "Delta" }, "PRO");
    const cancelled = await invoice(a, "2026-05-01", 80, { counterparty_name: "Delta" });
    const marked = await invoice(a, "2026-05-01", 80, { counterparty_name: "Delta" });
    const noDue = await invoice(a, null, 999, { counterparty_name: "No due date" });
    await invoice(b, "2026-05-01", 777, { counterparty_name: "Other account" });
    await status(invoicedPro.id, "invoiced");
    await status(cancelled.id, "cancelled");
    await status(marked.id, "paid");
    await registerPayment(a, d31.id, 46, "cash", "2026-06-10");
    await registerPayment(a, paidInFull.id, 50, "online", "2026-06-10");

    const overdue = await getOverdueInvoices(a, clock);
    // Without a due date an invoice is due at its issue date (2 March); a pro forma is owed nothing.
    expect(overdue.map((o) => [o.invoiceId, o.daysOverdue, o.remaining])).toEqual([
      [noDue.id, 121, 999], [d91.id, 91, 492], [d90.id, 90, 369], [d31.id, 31, 200], [d30.id, 30, 123], [eur.id, 11, 425],
    ]);
    expect(overdue.some((o) => o.invoiceId === pro.id)).toBe(false);
    expect(overdue.find((o) => o.invoiceId === d31.id)).toMatchObject({ grossAmount: 246, totalPaid: 46, dueDate: "2026-05-31" });

    const aging = await getAgingReport(a, clock);
    expect(aging).toEqual([
      { customerId: "No due date", customerName: "No due date", current: 0, days31_60: 0, days61_90: 0, days90plus: 999, total: 999 },
      { customerId: "Beta", customerName: "Beta", current: 100, days31_60: 0, days61_90: 0, days90plus: 492, total: 592 },
      { customerId: "unknown", customerName: "Nieznany klient", current: 0, days31_60: 0, days61_90: 369, days90plus: 0, total: 369 },
      { customerId: "Alfa", customerName: "Alfa", current: 123, days31_60: 200, days61_90: 0, days90plus: 0, total: 323 },
      { customerId: "Euro", customerName: "Euro", current: 425, days31_60: 0, days61_90: 0, days90plus: 0, total: 425 },
    ]);
    expect(await getOverdueInvoices(b, clock)).toHaveLength(1);

    // Read a page at a time in SQL, the same rules give the same rows in the same order, and the same cards.
    const overduePages = [await getOverduePage(a, 1, 4, clock), await getOverduePage(a, 2, 4, clock)];
    const remaining = overdue.reduce((sum, o) => sum + o.remaining, 0);
    expect(overduePages.map((p) => [p.total, p.remaining])).toEqual([[6, remaining], [6, remaining]]);
    expect(overduePages.flatMap((p) => p.rows)).toEqual(overdue);
    // Past the last page: no rows, the totals still there.
    expect(await getOverduePage(a, 9, 4, clock)).toEqual({ rows: [], total: 6, remaining });
    const agingPages = [await getAgingPage(a, 1, 3, clock), await getAgingPage(a, 2, 3, clock)];
    expect(agingPages.map((p) => p.total)).toEqual([5, 5]);
    expect(agingPages.flatMap((p) => p.rows)).toEqual(aging);
    expect((await getOverduePage(b, 1, 50, clock)).total).toBe(1);
  });

  // Two unpaid invoices without a due date appeared nowhere, while a pro forma with one was aged as owed.
  it("counts an unpaid invoice without a due date as due at its issue date, and no pro forma, in every receivables figure", async () => {
    const d = await insertUser("finance-undated");
    const undated = await invoice(d, null, 37.76, { counterparty_name: "Farma A", currency: "EUR", fx_rate: 4.25, fx_rate_date: "2026-02-27" });
    const rateless = await invoice(d, null, 24.6, { counterparty_name: "Farma A", currency: "EUR", fx_rate: 4.25, fx_rate_date: "2026-02-27" });
    await execute("UPDATE documents SET fx_rate = NULL, fx_rate_date = NULL WHERE id = ?", [rateless.id]);
    const pro = await invoice(d, "2026-05-01", 887.96, { counterparty_name: "FabLab" }, "PRO");
    const dated = await invoice(d, "2026-05-01", 100, { counterparty_name: "FabLab" });
    // Issued 2026-03-02: 121 days past on 2026-07-01.
    const overdue = await getOverdueInvoices(d, clock);
    expect(overdue.map((o) => [o.invoiceId, o.dueDate, o.daysOverdue, o.remaining])).toEqual([
      [undated.id, "2026-03-02", 121, 160.48], [dated.id, "2026-05-01", 61, 100],
    ]);
    expect((await getOverduePage(d, 1, 50, clock)).rows).toEqual(overdue);
    const aging = await getAgingReport(d, clock);
    expect(aging.map((r) => [r.customerName, r.days61_90, r.days90plus, r.total])).toEqual([["Farma A", 0, 160.48, 160.48], ["FabLab", 100, 0, 100]]);
    expect((await getAgingPage(d, 1, 50, clock)).rows).toEqual(aging);
    const { receivables } = await unconvertedFigures(d, { year: 2026, month: 7 }, "2026-04-01", "2026-07-01");
    expect(receivables).toEqual([{ currency: "EUR", amount: 24.6, count: 1 }]);
    // A pro forma is paid through its invoice: the payment dialog offers invoices only.
    expect((await searchPayableInvoices(d, "")).choices.map((c) => c.id).sort()).toEqual([undated.id, rateless.id, dated.id].sort());
    await expect(registerPayment(d, pro.id, 10, "cash", "2026-06-20")).rejects.toThrow("financePage.errors.invoiceNotFound");
  });

  it("rounds the paged figures to the cent as the whole-list rules do", async () => {
    const c = await insertUser("finance-rounding");
    // 1.005 in binary lies below 1.005: still a cent's rounding upwards, as roundMoney gives it.
    const odd = await invoice(c, "2026-06-01", 10.005, { counterparty_name: "Ósemka" });
    await execute("UPDATE documents SET total_gross = 10.005 WHERE id = ?", [odd.id]);
    await registerPayment(c, odd.id, 10, "cash", "2026-06-10");
    const almost = await invoice(c, "2026-06-02", 20, { counterparty_name: "Ósemka" });
    await registerPayment(c, almost.id, 19.999, "cash", "2026-06-10");
    const whole = await getOverdueInvoices(c, clock);
    expect(whole.map((o) => o.remaining)).toEqual([0.01]);
    expect((await getOverduePage(c, 1, 50, clock)).rows).toEqual(whole);
    expect((await getAgingPage(c, 1, 50, clock)).rows).toEqual(await getAgingReport(c, clock));
  });

  it("registers payments: refuses 0, keeps an overpayment, announces it, and finds only the account's FV and PRO", async () => {
    const fv = await invoice(a, "2026-06-15", 100);
    const events: BusEvent[] = [];
    const off = eventBus.on("payment_registered", (e) => events.push(e));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    try {
      for (const bad of [0, -5, Number.NaN]) await expect(registerPayment(a, fv.id, bad, "cash", "2026-06-20")).rejects.toThrow("financePage.errors.amountNotPositive");
      await expect(registerPayment(a, "nope", 10, "cash", "2026-06-20")).rejects.toThrow("financePage.errors.invoiceNotFound");
      await expect(registerPayment(b, fv.id, 10, "cash", "2026-06-20")).rejects.toThrow("financePage.errors.invoiceNotFound");
      await expect(registerPayment(a, fv.id, 10, "cheque", "2026-06-20")).rejects.toThrow("Unknown payment method");
      const pz = await createDocument(a, "PZ", {}, [{ description: "x", quantity: 1, unit_net_price: 1, vat_rate: 23 }]);
      await expect(getInvoicePaymentPosition(a, pz.id)).rejects.toThrow("financePage.errors.invoiceNotFound");

      expect((await registerPayment(a, fv.id, 60, "bank_transfer", "2026-06-20")).overpaid).toBe(false);
      expect((await registerPayment(a, fv.id, 60, "online", "2026-06-21")).overpaid).toBe(true);
      expect(await getInvoicePaymentPosition(a, fv.id)).toEqual({ invoiceId: fv.id, grossAmount: 100, totalPaid: 120, remaining: 0, dueDate: "2026-06-15", currency: "PLN" });
      expect(events).toEqual([{ type: "payment_registered", invoiceId: fv.id, amount: 60 }, { type: "payment_registered", invoiceId: fv.id, amount: 60 }]);
      expect(warn).toHaveBeenCalledWith(`Overpayment warning: Invoice ${fv.id} gross=100, total paid after this=120`);
      const viewer = await insertUser("finance-viewer", "viewer");
      await expect(registerPayment(viewer, fv.id, 1, "cash", "2026-06-20")).rejects.toThrow("common.notAllowed");
    } finally {
      off();
      warn.mockRestore();
    }
  });

  it("sums the month's result in PLN, with margin 0 without revenue", async () => {
    const c = await insertUser("finance-c");
    const at = (issue: string, net: number, header = {}) =>
      createDocument(c, "FV", { issue_date: issue, ...header }, [{ description: "x", quantity: 1, unit_net_price: net, vat_rate: 23 }]);
    await at("2025-12-01", 1000);
    await at("2025-12-31", 200, { currency: "EUR", fx_rate: 4, fx_rate_date: "2025-12-30" });
    const draft = await at("2025-12-15", 5000);
    await status(draft.id, "draft");
    await at("2026-01-01", 7000);
    await createDocument(c, "PRO", { issue_date: "2025-12-10" }, [{ description: "x", quantity: 1, unit_net_price: 3000, vat_rate: 23 }]);
    const job = (finished: string | null, cost: number, state = "finished") => execute(
      "INSERT INTO print_jobs (id, user_id, status, filament_cost, finished_at) VALUES (?, ?, ?, ?, ?)", [uuidv4(), c, state, cost, finished]);
    await job("2025-12-31 22:59:59", 100.005); // the last second of December in Warsaw
    await job("2025-12-05T10:00:00.000Z", 50);
    await job("2026-01-01 00:00:00", 999);
    await job("2025-12-05 10:00:00", 999, "failed");
    // Moved to stock or post-production after finishing: archived, and still the month's material.
    await job("2025-12-20T08:00:00.000Z", 7.59, "archived");
    await job("2025-12-21 08:00:00", 999, "queued"); // sent back to the queue: not finished now
    await job(null, 999, "archived"); // moved to stock without ever finishing
    await addOperatingCost(c, "Czynsz", 300, "rent", "2025-12-31");
    await addOperatingCost(c, "Prąd", 33.33, "utilities", "2026-02-10");

    expect(await getMonthlyPnl(c, 2025, 12)).toEqual({
      year: 2025, month: 12, revenue: 1800, materialCosts: 157.6, operatingCosts: 300, netProfit: 1342.4, margin: 74.58,
    });
    expect(await getMonthlyPnl(c, 2026, 2)).toEqual({ year: 2026, month: 2, revenue: 0, materialCosts: 0, operatingCosts: 33.33, netProfit: -33.33, margin: 0 });
    await expect(addOperatingCost(c, "", 1, "rent", "2026-02-10")).rejects.toThrow();
    await expect(addOperatingCost(c, "x", Number.NaN, "rent", "2026-02-10")).rejects.toThrow("Cost amount must be positive");
  });

  it.each([
    // Stored in UTC; the month is Warsaw's: 00:30 on 1 March is March's, however it is stored.
    ["2026-02-28T23:30:00.000Z", 3],
    ["2026-02-28 23:30:00", 3],
    ["2026-02-28T22:59:59.000Z", 2],
    ["2026-03-31 21:59:59", 3], // 23:59:59 in summer time
    ["2026-03-31T22:00:00.000Z", 4],
  ])("a job finished at %s is the material of month %i", async (finished, month) => {
    const u = await insertUser(`finance-month-${finished}`);
    await execute("INSERT INTO print_jobs (id, user_id, status, filament_cost, finished_at) VALUES (?, ?, 'finished', 12.5, ?)", [uuidv4(), u, finished]);
    const material = await Promise.all([2, 3, 4].map(async (m) => (await getMonthlyPnl(u, 2026, m)).materialCosts));
    expect(material).toEqual([2, 3, 4].map((m) => (m === month ? 12.5 : 0)));
  });

  it.each([
    // status, counted as revenue and in JPK_FA, open as a receivable
    ["draft", false, false], ["issued", true, true], ["confirmed", true, true], ["printed", true, true], ["paid", true, false],
    ["invoiced", true, false], ["cancelled", false, false], ["received", false, false],
  ])("an invoice with status %s: revenue %s, receivable %s", async (state, revenue, receivable) => {
    const u = await insertUser(`finance-status-${state}`);
    await saveCompanyInfo(u, { nip: "5252248481" });
    const fv = await createDocument(u, "FV", { issue_date: "2026-05-04", due_date: "2026-05-10", counterparty_nip: "5210001111" },
      [{ description: "x", quantity: 1, unit_net_price: 100, vat_rate: 23 }]);
    const pro = await createDocument(u, "PRO", { issue_date: "2026-05-04", due_date: "2026-05-10" }, [{ description: "x", quantity: 1, unit_net_price: 50, vat_rate: 23 }]);
    await status(fv.id, state);
    await status(pro.id, state);
    expect((await getMonthlyPnl(u, 2026, 5)).revenue).toBe(revenue ? 100 : 0);
    // A pro forma with the same status is never a receivable: its invoice is.
    expect((await getOverdueInvoices(u, clock)).map((o) => o.invoiceId)).toEqual(receivable ? [fv.id] : []);
    await execute("UPDATE documents SET counterparty_nip = NULL WHERE id = ?", [fv.id]);
    expect((await checkJpkFaInvoices(u, 2026, 5)).errors.length).toBe(revenue ? 1 : 0);
  });

  it("reads each figure of the page on an index that holds its rows: what has no rate from the index of documents without one", async () => {
    const c = await insertUser(`finance-plans-${uuidv4()}`);
    for (let i = 0; i < 30; i++) await invoice(c, `2026-0${1 + (i % 6)}-1${i % 10}`, 100 + i, { issue_date: `2026-06-${String(1 + (i % 28)).padStart(2, "0")}` });
    await invoice(c, "2026-06-20", 500, { currency: "EUR", issue_date: "2026-06-10" });
    // Undated invoices (due at their issue date), pro formas that are owed nothing, and an overpaid invoice.
    for (let i = 0; i < 6; i++) await invoice(c, null, 50 + i, { issue_date: `2026-05-0${1 + i}` });
    for (let i = 0; i < 6; i++) await invoice(c, `2026-05-0${1 + i}`, 70 + i, {}, "PRO");
    const overpaid = await invoice(c, "2026-05-20", 40);
    await registerPayment(c, overpaid.id, 45, "cash", "2026-05-21");
    await withAndWithoutStatistics(async (statistics) => {
      const sent = await statementsOf(() => Promise.all([
        unconvertedFigures(c, { year: 2026, month: 6 }, "2026-06-01", "2026-06-30"),
        getMonthlyPnl(c, 2026, 6),
        getPaymentMethodBreakdown(c, "2026-06-01", "2026-06-30"),
        getOverduePage(c, 1, 50, clock),
        getAgingPage(c, 1, 50, clock),
        getOverpaidInvoices(c),
      ]));
      for (const [sql, params] of sent) {
        const plan = await planOf(sql, params);
        const what = `statistics: ${statistics}\n${sql}\n${plan.join("\n")}`;
        expect(plan.filter((d) => /^SCAN (d|documents|p|payments)\b/.test(d)), what).toEqual([]);
        // no figure walks the account's every document of a type for the few it wants
        expect(plan.filter((d) => /^SEARCH d USING (COVERING )?INDEX \S+ \((user_id=\? AND doc_type=\?)\)$/.test(d)), what).toEqual([]);
        if (/fx_rate IS NULL/.test(sql) && /FROM documents d/.test(sql)) {
          expect(plan.some((d) => d.startsWith("SEARCH d USING INDEX idx_documents_without_rate ")), what).toBe(true);
        }
        // the overdue page's receivables of its due dates (an undated one's is its issue date), and what is owed back
        if (/FROM open_receivables/.test(sql)) expect(plan.some((d) => d.startsWith("SEARCH d USING INDEX idx_documents_open_due ")), what).toBe(true);
        if (/idx_documents_overpaid/.test(sql)) expect(plan.some((d) => d.startsWith("SEARCH d USING INDEX idx_documents_overpaid (user_id=?)")), what).toBe(true);
      }
      expect(sent.filter(([sql]) => /FROM open_receivables|idx_documents_overpaid/.test(sql)).length, "both statements sent").toBe(2);
    });
  });

  it("shares payment methods over a date range and checks JPK_FA fields", async () => {
    const d = await insertUser("finance-d");
    const fv = await createDocument(d, "FV", { issue_date: "2026-02-10", counterparty_nip: "5252248481" }, [{ description: "x", quantity: 1, unit_net_price: 100, vat_rate: 23 }]);
    await registerPayment(d, fv.id, 60, "cash", "2026-03-01");
    await registerPayment(d, fv.id, 40, "online", "2026-03-31");
    await registerPayment(d, fv.id, 999, "online", "2026-04-01");
    expect(await getPaymentMethodBreakdown(d, "2026-03-01", "2026-03-31")).toEqual([
      { method: "cash", count: 1, totalAmount: 60, percentage: 60 }, { method: "online", count: 1, totalAmount: 40, percentage: 40 },
    ]);
    expect(paymentMethodShares([{ method: "cash", count: 1, total: 1 }, { method: "online", count: 2, total: 2 }]).map((s) => s.percentage)).toEqual([33.33, 66.67]);
    expect(paymentMethodShares([])).toEqual([]);

    expect(await checkJpkFaInvoices(d, 2026, 1)).toEqual({ valid: true, errors: [] });
    const noNip = await createDocument(d, "FV", { issue_date: "2026-02-28" }, [{ description: "x", quantity: 1, unit_net_price: 1, vat_rate: 23 }]);
    const received = await createDocument(d, "FV", { issue_date: "2026-02-11" }, [{ description: "x", quantity: 1, unit_net_price: 1, vat_rate: 23 }]);
    await status(received.id, "received");
    expect(await checkJpkFaInvoices(d, 2026, 2)).toEqual({
      valid: false,
      errors: [
        { invoiceId: fv.id, invoiceNumber: fv.doc_number, missingFields: ["sellerNip"] },
        { invoiceId: noNip.id, invoiceNumber: noNip.doc_number, missingFields: ["sellerNip", "buyerNip"] },
      ],
    });
    await saveCompanyInfo(d, { nip: "1234563218" });
    expect((await checkJpkFaInvoices(d, 2026, 2)).errors.map((e) => e.missingFields)).toEqual([["buyerNip"]]);
  });
});
