// The paid totals and receivable counts the schema keeps beside the documents, over a real
// database: after every kind of write the paged figures still equal the whole-list rules, each
// paid total the sum of its payments, and each list size the count of its documents.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { changeDocumentsStatus, deleteDocument } from "./documentActions";
import { documentListKeys, loadDocumentLists } from "./documentLists";
import { convertDocument, createDocument } from "./documents";
import { getAgingPage, getAgingReport, getOverdueInvoices, getOverduePage } from "./financeReports";
import { registerPayment } from "./payments";
import { correctionLines, createCorrection } from "./registerDocuments";

const clock = { now: new Date(2026, 6, 1, 12) };
const LIST_TYPES: Record<string, string[]> = { invoices: ["FV", "FK", "RECEIPT"], PZ: ["PZ"], WZ: ["WZ"], RW: ["RW"], PW: ["PW"], PRO: ["PRO"], QUOTE: ["QUOTE"] };

async function allPages<T>(read: (page: number) => Promise<{ rows: T[]; total: number }>): Promise<{ rows: T[]; totals: number[] }> {
  const rows: T[] = [];
  const totals: number[] = [];
  for (let page = 1; page <= 20; page++) {
    const result = await read(page);
    totals.push(result.total);
    if (result.rows.length === 0) break;
    rows.push(...result.rows);
  }
  return { rows, totals };
}

/** What the pages and counts show for the account, next to what the whole-list rules and plain counts give. */
async function compare(accountId: string) {
  const overdue = await getOverdueInvoices(accountId, clock);
  const overduePaged = await allPages((page) => getOverduePage(accountId, page, 2, clock));
  const { remaining } = await getOverduePage(accountId, 1, 2, clock);
  const aging = await getAgingReport(accountId, clock);
  const agingPaged = await allPages((page) => getAgingPage(accountId, page, 2, clock));
  const stalePaid = await query<{ id: string }>(
    `SELECT d.id FROM documents d WHERE d.user_id = ?
        AND d.paid_total <> COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.invoice_id = d.id AND p.user_id = d.user_id), 0)`, [accountId]);
  const lists = (await loadDocumentLists(accountId, {})).lists;
  const counted = await query<{ doc_type: string; n: number }>("SELECT doc_type, COUNT(*) AS n FROM documents WHERE user_id = ? GROUP BY doc_type", [accountId]);
  const sizeOf = (types: string[]) => counted.filter((c) => types.includes(c.doc_type)).reduce((sum, c) => sum + Number(c.n), 0);
  return {
    paged: {
      overdue: overduePaged.rows, overdueTotals: [...new Set(overduePaged.totals)], remainingCents: Math.round(remaining * 100),
      aging: agingPaged.rows, agingTotals: [...new Set(agingPaged.totals)], stalePaid: stalePaid.map((r) => r.id),
      sizes: documentListKeys.map((key) => lists[key].total),
    },
    whole: {
      overdue, overdueTotals: [overdue.length], remainingCents: overdue.reduce((sum, o) => sum + Math.round(o.remaining * 100), 0),
      aging, agingTotals: [aging.length], stalePaid: [], sizes: documentListKeys.map((key) => sizeOf(LIST_TYPES[key])),
    },
  };
}

describe.skipIf(!hostAvailable())(`stored paid totals and receivable counts (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let a: string;
  let b: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    a = await insertUser("receivables-a");
    b = await insertUser("receivables-b");
  });
  afterAll(async () => host?.stop());

  it("stay right through payments, status changes, corrections, conversions, deletions and a document coming after its payments", async () => {
    const issue = (user: string, due: string | null, gross: number, header: Record<string, unknown> = {}, type = "FV") =>
      createDocument(user, type, { due_date: due, issue_date: "2026-03-02", counterparty_name: "Alfa", ...header },
        [{ description: "Druk", quantity: 1, unit_net_price: gross / 1.23, vat_rate: 23 }], { now: new Date(2026, 2, 2) });
    const docs: Record<string, string> = {};
    const payments: Record<string, string> = {};
    const pay = async (key: string, doc: string, amount: number) => {
      payments[key] = (await registerPayment(a, docs[doc], amount, "bank_transfer", "2026-06-10")).id;
    };
    const steps: [string, () => Promise<unknown>][] = [
      ["documents issued", async () => {
        const made: [string, string | null, number, Record<string, unknown>, string?][] = [
          ["alfaOld", "2026-03-01", 492, {}], ["alfaMid", "2026-05-31", 246, {}], ["alfaNew", "2026-07-20", 100, {}],
          ["beta", "2026-04-02", 369, { counterparty_name: "Beta" }], ["nameless", "2026-06-01", 123, { counterparty_name: null }],
          ["euro", "2026-06-20", 100, { counterparty_name: "Euro", currency: "EUR", fx_rate: 4.25, fx_rate_date: "2026-02-27" }],
          ["odd", "2026-06-02", 10.005, { counterparty_name: "Beta" }], ["noDue", null, 50, {}], ["pro", "2026-05-01", 80, { counterparty_name: "Delta" }, "PRO"],
          ["undatedEuro", "", 24.6, { counterparty_name: "Farma A", currency: "EUR", fx_rate: 4.3, fx_rate_date: "2026-02-27" }],
          ["openPro", "2026-04-01", 887.96, { counterparty_name: "FabLab" }, "PRO"],
        ];
        for (const [key, due, gross, header, type] of made) docs[key] = (await issue(a, due, gross, header, type)).id;
        await execute("UPDATE documents SET total_gross = 10.005 WHERE id = ?", [docs.odd]);
        docs.other = (await issue(b, "2026-05-01", 777)).id;
        await createDocument(a, "PZ", {}, [{ description: "x", quantity: 1, unit_net_price: 1, vat_rate: 23 }]);
      }],
      ["payments added", async () => {
        await pay("part", "alfaMid", 46);
        await pay("odd", "odd", 10);
        await pay("full", "alfaOld", 492); // the customer's first receivable is settled: the next one leads
        await pay("euro", "euro", 50);
      }],
      ["a payment edited", () => execute("UPDATE payments SET amount = 400 WHERE id = ?", [payments.full])],
      ["a payment moved to another invoice", () => execute("UPDATE payments SET invoice_id = ? WHERE id = ?", [docs.beta, payments.part])],
      ["a payment deleted", () => execute("DELETE FROM payments WHERE id = ?", [payments.euro])],
      ["statuses changed", async () => {
        await changeDocumentsStatus(a, [docs.beta], "paid");
        await changeDocumentsStatus(a, [docs.nameless], "cancelled");
        await changeDocumentsStatus(a, [docs.nameless], "issued");
      }],
      ["a document corrected", async () => {
        await createCorrection(a, docs.alfaMid, "price", (await correctionLines(a, docs.alfaMid)).map((l) => ({ ...l, unitPrice: l.unitPrice / 2 })));
        // Its correction lowers it by 123: what the invoice is owed follows an edit of its own gross too.
        await execute("UPDATE documents SET total_gross = 200, due_date = '2026-02-01', counterparty_name = 'Gamma' WHERE id = ?", [docs.alfaMid]);
      }],
      ["an invoice without a due date corrected", async () => {
        await createCorrection(a, docs.noDue, "price", (await correctionLines(a, docs.noDue)).map((l) => ({ ...l, unitPrice: l.unitPrice / 2 })));
      }],
      ["an undated invoice's issue date changed, and one given a due date", async () => {
        await execute("UPDATE documents SET issue_date = '2026-01-15' WHERE id = ?", [docs.noDue]);
        await execute("UPDATE documents SET due_date = '2026-06-25' WHERE id = ?", [docs.undatedEuro]);
        await execute("UPDATE documents SET due_date = '' WHERE id = ?", [docs.undatedEuro]);
      }],
      ["a pro forma invoiced", async () => {
        docs.fromPro = (await convertDocument(a, docs.pro, "FV")).id;
        await execute("UPDATE documents SET due_date = '2026-06-15' WHERE id = ?", [docs.fromPro]);
      }],
      ["a paid invoice deleted", () => deleteDocument(a, docs.alfaOld)],
      ["a document written after its payments", async () => {
        const id = uuidv4();
        await execute(
          "INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by) VALUES (?, ?, ?, 30, 'cash', '2026-06-01', ?)",
          [uuidv4(), a, id, a]);
        await execute(
          `INSERT INTO documents (id, user_id, doc_type, doc_number, status, due_date, counterparty_name, total_gross)
           VALUES (?, ?, 'FV', 'FV/restored', 'issued', '2026-05-05', 'Alfa', 90)`, [id, a]);
        docs.restored = id;
      }],
    ];
    for (const [step, write] of steps) {
      await write();
      const { paged, whole } = await compare(a);
      expect({ step, ...paged }).toEqual({ step, ...whole });
    }
    // The figures themselves, so that agreement is not agreement on nothing: customers by their first open
    // receivable (the restored invoice leads Alfa now, the corrected one moved to Gamma).
    const restored = (await getOverdueInvoices(a, clock)).find((o) => o.invoiceId === docs.restored);
    expect(restored).toMatchObject({ grossAmount: 90, totalPaid: 30, remaining: 60 });
    expect((await getAgingReport(a, clock)).map((r) => r.customerName)).toEqual(["Alfa", "Gamma", "Farma A", "Nieznany klient", "Beta", "Delta", "Euro"]);
    // An invoice without a due date is due at its issue date, its correction deducted; a pro forma is owed nothing.
    const overdue = await getOverdueInvoices(a, clock);
    expect(overdue.filter((o) => [docs.noDue, docs.undatedEuro].includes(o.invoiceId)).map((o) => [o.dueDate, o.daysOverdue, o.remaining]))
      .toEqual([["2026-01-15", 167, 25], ["2026-03-02", 121, 105.78]]);
    expect(overdue.some((o) => [docs.pro, docs.openPro].includes(o.invoiceId))).toBe(false);
    expect((await getAgingReport(a, clock)).some((r) => r.customerName === "FabLab")).toBe(false);
    expect((await getOverdueInvoices(a, clock)).find((o) => o.invoiceId === docs.alfaMid)).toMatchObject({ grossAmount: 77, remaining: 77 });
    expect((await getOverduePage(b, 1, 50, clock))).toMatchObject({ total: 1, remaining: 777 });
  });
});
