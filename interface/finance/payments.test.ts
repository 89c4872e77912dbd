// The payment dialog's invoice choice over a real database: found by number or
// customer as typed, among the account's invoices still open for a payment.
import { beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { insertUser } from "../shell/testing/testDb";
import { useSuiteHost } from "../sales/testing/salesRows";
import { planOf, statementsOf } from "../shell/testing/queryPlans";
import { SHORT_SEARCH_ROWS } from "../shell/data/textSearch";
import { PAYABLE_CHOICES_SHOWN, payableInvoicesStatement, registerPayment, searchPayableInvoices } from "./payments";

describe("the invoices a payment can be registered against", () => {
  useSuiteHost();
  let a: string;
  let b: string;
  let minute = 0;
  const doc = async (user: string, type: string, number: string, fields: { status?: string; customer?: string | null; gross?: number } = {}) => {
    const id = uuidv4();
    // One minute apart, in the order written: the newest is the last one.
    const created = new Date(Date.UTC(2026, 4, 1, 8, minute++)).toISOString();
    await execute(
      "INSERT INTO documents (id, user_id, doc_type, doc_number, status, counterparty_name, total_gross, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      [id, user, type, number, fields.status ?? "issued", fields.customer === undefined ? "Alfa Sp. z o.o." : fields.customer, fields.gross ?? 123, created],
    );
    return id;
  };

  beforeAll(async () => {
    a = await insertUser(`payable-a-${uuidv4()}`);
    b = await insertUser(`payable-b-${uuidv4()}`);
    await doc(a, "FV", "FV/2026/05/001");
    const partPaid = await doc(a, "FV", "FV/2026/05/002", { customer: "Łódzka Drukarnia" });
    const paid = await doc(a, "FV", "FV/2026/05/003");
    await doc(a, "FV", "FV/2026/05/004", { status: "cancelled" });
    await doc(a, "FV", "FV/2026/05/005", { status: "draft" });
    await doc(a, "FV", "FV/2026/05/006", { status: "received" });
    await doc(a, "FV", "FV/2026/05/007", { status: "paid" });
    await doc(a, "PRO", "PRO/2026/05/001", { customer: null });
    await doc(a, "PRO", "PRO/2026/05/002", { status: "invoiced" });
    await doc(a, "PZ", "PZ/2026/05/001");
    await doc(b, "FV", "FV/2026/05/008");
    await registerPayment(a, partPaid, 100, "cash", "2026-05-10");
    await registerPayment(a, paid, 123, "cash", "2026-05-10");
  });

  it.each([
    ["nothing typed: every open one, newest first", "", ["FV/2026/05/002 — Łódzka Drukarnia", "FV/2026/05/001 — Alfa Sp. z o.o."]],
    ["a whole number in another letter case", "fv/2026/05/001", ["FV/2026/05/001 — Alfa Sp. z o.o."]],
    ["the end of a number, of an invoice (not of a pro forma)", "05/001", ["FV/2026/05/001 — Alfa Sp. z o.o."]],
    ["a customer in capitals", "ŁÓDZKA", ["FV/2026/05/002 — Łódzka Drukarnia"]],
  ])("%s", async (_what, text, names) => {
    expect((await searchPayableInvoices(a, text)).choices.map((c) => c.name)).toEqual(names);
  });

  it.each([
    ["a word typed as stored, with a dotted capital I", "İstanbul", ["FV/2026/06/001 — İstanbul Bazaar"]],
    ["the same in small letters", "istanbul", ["FV/2026/06/001 — İstanbul Bazaar"]],
    ["Greek in capitals finds it written with a final sigma too", "ΟΔΟΣ", ["FV/2026/06/003 — μικρή οδος", "FV/2026/06/002 — ΟΔΟΣ Ltd"]],
    ["and the other way round", "οδος", ["FV/2026/06/003 — μικρή οδος", "FV/2026/06/002 — ΟΔΟΣ Ltd"]],
    ["a Polish word in capitals", "ŁÓDŹ", ["FV/2026/06/004 — Łódź"]],
    ["a pasted NUL is left out", "bazaa\0r", ["FV/2026/06/001 — İstanbul Bazaar"]],
  ])("letters: %s", async (_what, text, names) => {
    const c = await insertUser(`payable-letters-${uuidv4()}`);
    for (const [number, customer] of [["001", "İstanbul Bazaar"], ["002", "ΟΔΟΣ Ltd"], ["003", "μικρή οδος"], ["004", "Łódź"]]) {
      await doc(c, "FV", `FV/2026/06/${number}`, { customer });
    }
    expect((await searchPayableInvoices(c, text)).choices.map((r) => r.name)).toEqual(names);
  });

  // A pro forma asks for a payment; its invoice is what takes it.
  it("leaves out what takes no payment: paid in full, cancelled, drafts, received, marked paid, pro formas, other types and accounts", async () => {
    for (const number of ["05/003", "05/004", "05/005", "05/006", "05/007", "PRO/2026/05/001", "PRO/2026/05/002", "PZ/", "05/008"]) {
      expect((await searchPayableInvoices(a, number)).choices, number).toEqual([]);
    }
  });

  it("offers the newest few of many, read newest first from the invoices' index", async () => {
    const many = await insertUser(`payable-many-${uuidv4()}`);
    for (let i = 0; i < PAYABLE_CHOICES_SHOWN + 5; i++) await doc(many, "FV", `N/${String(i).padStart(3, "0")}`, { customer: null });
    const found = await searchPayableInvoices(many, "n/");
    expect(found.choices.map((c) => c.name)).toEqual(Array.from({ length: PAYABLE_CHOICES_SHOWN }, (_, k) => `N/${String(PAYABLE_CHOICES_SHOWN + 4 - k).padStart(3, "0")}`));
    const { sql, params } = payableInvoicesStatement(many, "n/");
    const steps = (await query<{ detail: string }>(`EXPLAIN QUERY PLAN ${sql}`, params)).map((r) => r.detail);
    const overDocuments = steps.filter((d) => /^(SCAN|SEARCH) d\b/.test(d));
    // Two letters, which no trigram narrows: the newest invoices only.
    expect(overDocuments).toEqual(Array(1).fill("SEARCH d USING INDEX idx_documents_user_type_instant (user_id=? AND doc_type=? AND <expr>>?)"));
    // Three: the few documents of the trigram index, read by rowid.
    const sent = await statementsOf(() => searchPayableInvoices(many, "N/05"));
    const plan = (await Promise.all(sent.map(([q, p]) => planOf(q, p)))).flat();
    expect(plan.some((d) => /^SCAN documents_text VIRTUAL TABLE/.test(d)) && plan.every((d) => !/^SCAN d\b/.test(d)), plan.join("\n")).toBe(true);
    expect((await searchPayableInvoices(many, "N/05")).choices.map((c) => c.name)).toEqual(["N/054", "N/053", "N/052", "N/051", "N/050"]);
  });

  it("says when one or two letters looked at the newest documents of a type only; three letters, nothing typed or fewer documents do not", async () => {
    const many = await insertUser(`payable-bounded-${uuidv4()}`);
    for (const number of ["FV/1", "FV/2"]) await doc(many, "FV", number, { customer: "Quorum" });
    // The kept count of an account with more invoices than a short search reads (writing them all takes minutes).
    await execute("UPDATE document_type_counts SET n = ? WHERE user_id = ? AND doc_type = 'FV'", [SHORT_SEARCH_ROWS + 5, many]);
    const seen = async (account: string, text: string) => (await searchPayableInvoices(account, text)).newestOnly;
    expect([await seen(many, "q"), await seen(many, "qu"), await seen(many, "quo"), await seen(many, ""), await seen(a, "fv")])
      .toEqual([SHORT_SEARCH_ROWS, SHORT_SEARCH_ROWS, null, null, null]);
  });
});
