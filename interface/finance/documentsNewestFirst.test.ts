// The documents family's lists name their newest documents first by the instant each was made,
// whichever of the two stored forms holds it, read on the account's index of that instant by type.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertRow, insertUser } from "../shell/testing/testDb";
import { planOf, statementsOf, withAndWithoutStatistics } from "../shell/testing/queryPlans";
import { alternatingStamps, NEWEST_INSTANT_FIRST, SAME_DAY_STAMPS } from "../shell/testing/storedTimes";
import { loadDocumentLists } from "./documentLists";
import { listDocuments } from "./warehouseRegister";
import { invoicesForCorrection } from "./registerDocuments";
import { searchPayableInvoices } from "./payments";

// Each list's document numbers (a document's number is its id here), newest first.
const LISTS = [
  { name: "documents page, invoices", numbers: async (user: string) => (await loadDocumentLists(user, { invoices: { page: 1, pageSize: 20 } })).lists.invoices.rows.map((d) => d.doc_number) },
  { name: "warehouse register, one type", numbers: async (user: string) => (await listDocuments(user, { type: "FV" }, 1, 20)).items.map((d) => d.doc_number) },
  { name: "warehouse register, every type", numbers: async (user: string) => (await listDocuments(user, {}, 1, 20)).items.map((d) => d.doc_number) },
  { name: "invoices to correct", numbers: async (user: string) => (await invoicesForCorrection(user)).map((d) => d.doc_number) },
  { name: "payment's invoice choice", numbers: async (user: string) => (await searchPayableInvoices(user, "")).choices.map((c) => c.name) },
  { name: "payment's invoice choice, two letters", numbers: async (user: string) => (await searchPayableInvoices(user, "fv")).choices.map((c) => c.name) },
];

const invoice = (user: string, id: string, created: string) =>
  insertRow("documents", { id, user_id: user, doc_type: "FV", doc_number: id, status: "issued", total_net: 100, total_gross: 123, created_at: created });

describe.skipIf(!hostAvailable())(`documents newest first by instant (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  }, 30_000);
  afterAll(async () => host?.stop());

  it.each(LISTS)("$name: both stored forms compared as instants", async ({ name, numbers }) => {
    const user = await insertUser(`documents-newest-${name}`);
    for (const [id, at] of SAME_DAY_STAMPS) await invoice(user, `FV-${user}-${id}`, at);
    expect(await numbers(user)).toEqual(NEWEST_INSTANT_FIRST.map((id) => `FV-${user}-${id}`));
  });

  it("reads each type's newest on the account's instant index, sorting no more than a page", async () => {
    const big = await insertUser("documents-newest-plan");
    for (const [i, at] of alternatingStamps(300).entries()) await invoice(big, `FV-plan-${i}`, at);
    // The invoices to correct need no sort at all; the lists that merge each type's newest sort a
    // page of each, and the paged ones then read the page's rows by id.
    const reads: [string, () => Promise<unknown>, "nothing" | "a page" | "a page, read by id"][] = [
      ["documents page", () => loadDocumentLists(big, {}), "a page, read by id"],
      ["warehouse register, one type", () => listDocuments(big, { type: "FV" }, 2, 20), "a page, read by id"],
      ["warehouse register, its kinds", () => listDocuments(big, { types: ["PZ", "WZ", "FV"] }, 2, 20), "a page, read by id"],
      ["warehouse register, every type, a status", () => listDocuments(big, { status: "issued" }, 2, 20), "a page, read by id"],
      ["invoices to correct", () => invoicesForCorrection(big), "nothing"],
      ["payment's invoice choice", () => searchPayableInvoices(big, "fv"), "a page"],
    ];
    await withAndWithoutStatistics(async (statistics) => {
      for (const [name, read, sorts] of reads) {
        const sent = await statementsOf(read);
        const steps = (await Promise.all(sent.map(([sql, params]) => planOf(sql, params)))).flat();
        const what = `${name}, statistics: ${statistics}\n${steps.join("\n")}`;
        expect(steps.filter((s) => /^SCAN (d|documents)\b/.test(s) || (sorts === "nothing" && /TEMP B-TREE/.test(s))), what).toEqual([]);
        expect(steps.some((s) => /^SEARCH (d|documents) USING (COVERING )?INDEX idx_documents_user_type_instant /.test(s)), what).toBe(true);
        if (sorts === "a page, read by id") expect(steps, what).toContain("SEARCH documents USING INDEX sqlite_autoindex_documents_1 (id=?)");
      }
    });
  });
});
