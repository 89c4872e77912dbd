// The documents page's reads and writes against a real database.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { planOf, statementsOf, withAndWithoutStatistics } from "../shell/testing/queryPlans";
import { changeDocumentsStatus, convertQuote, deleteDocument, getUpo, quoteExpired, receivedRangeError } from "./documentActions";
import { loadDocumentLists } from "./documentLists";
import { createDocument } from "./documents";
import { emptyForm, formTotals, formVerdict, issueDocument, type DocumentForm } from "./issueDocument";
import { createQuoteFromCalculation } from "./quotes";
import { fileWord, sanitisedNumber } from "./documentOutput";

const item = { description: "Druk", quantity: 1, unit_net_price: 10, vat_rate: 23 };
const calc = {
  filament_used_g: 1, duration_minutes: 1, quantity: 1, filament_cost: 1, electricity_cost: 0, labor_cost: 0, depreciation_cost: 0, setup_cost: 0,
  extra_cost: 0, postprocessing_cost: 0, qc_cost: 0, packaging_cost: 0, total_cost: 1, unit_cost: 1, min_unit_price: 1, catalog_unit_price: 1,
  suggested_unit_price: 1, custom_margin_percent: 0, custom_unit_price: 1, unit_gross_price: 1.23, validity_days: 7,
};

describe("page rules", () => {
  it.each<[string, string, string | null]>([
    ["2026-05-01", "2026-05-31", null], ["2026-05-01", "2026-06-01", "ksef.download.maxRange"], ["2026-05-02", "2026-05-01", "ksef.download.maxRange"],
    ["", "2026-05-01", "ksef.download.selectDates"], ["2026-05-01", "2026-05-01", null],
  ])("range %s..%s → %s", (from, to, want) => expect(receivedRangeError(from, to)).toBe(want));

  it("names files and judges quotes and the form's gross", () => {
    expect([fileWord("FV", "pl"), fileWord("FV", "de"), fileWord("PRO", "en"), fileWord("RW", "pl"), sanitisedNumber("FV/001\\2026")])
      .toEqual(["Faktura", "Invoice", "Pro_Forma_Invoice", "RW", "FV-001-2026"]);
    expect([quoteExpired("2026-05-24", "2026-05-25"), quoteExpired("2026-05-25", "2026-05-25"), quoteExpired(null, "2026-05-25")]).toEqual([true, false, false]);
    const form: DocumentForm = { ...emptyForm("FV"), currency: "EUR", lines: [{ description: "laptop", quantity: 1, unit: "szt.", unit_net_price: 10000 / 1.23, vat_rate: 23 }] };
    expect(formTotals(form.lines).total_gross).toBe(10000);
    expect(formVerdict(form, null).mpp_required).toBe(false);
    expect(formVerdict(form, 4.3).mpp_required).toBe(true);
    expect(formVerdict({ ...form, manualMpp: true, mpp: false }, 4.3)).toMatchObject({ mpp_required: false, confidence: "high" });
    expect(formTotals([{ description: "", quantity: Number.NaN, unit: "", unit_net_price: 5, vat_rate: 23 }]).total_gross).toBe(0);
  });
});

describe.skipIf(!hostAvailable())(`documents page data (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let a: string;
  let b: string;
  let viewer: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    a = await insertUser("page-a");
    b = await insertUser("page-b");
    viewer = await insertUser("page-viewer", "viewer");
  });
  afterAll(async () => host?.stop());

  it("issues from the form with GTU and MPP, refuses a form without lines and a viewer", async () => {
    const form: DocumentForm = {
      ...emptyForm("FV"), counterparty: { name: "Kupiec", nip: "526-284-00-92", address: "", city: "", postal: "" },
      lines: [{ ...item, unit: "szt." }, { description: "  ", quantity: 1, unit: "szt.", unit_net_price: 5, vat_rate: 23 }],
      gtuCodes: ["GTU_06", "gtu-6"], mpp: true,
    };
    const fv = await issueDocument(a, form);
    expect([fv.gtu_codes, fv.mpp_required, fv.total_gross, fv.counterparty_nip]).toEqual(["GTU_06", 1, 12.3, "526-284-00-92"]);
    expect(await query("SELECT COUNT(*) AS n FROM document_items WHERE document_id = ?", [fv.id])).toEqual([{ n: 1 }]);
    const refusals: [Partial<DocumentForm>, string, string][] = [
      [{ lines: [{ ...form.lines[1] }] }, "description-0", "documents.errors.noItems"],
      [{ lines: [form.lines[1], { ...item, unit: "szt.", quantity: 0 }] }, "quantity-1", "quote.errors.invalidQuantity"],
      [{ counterparty: { ...form.counterparty, name: " " } }, "counterparty-name", "documents.errors.counterpartyRequired"],
      [{ counterparty: { ...form.counterparty, nip: "123" } }, "counterparty-nip", "documents.errors.nipInvalid"],
    ];
    for (const [patch, field, message] of refusals) {
      await expect(issueDocument(a, { ...form, ...patch })).rejects.toThrow(expect.objectContaining({ field, message }));
    }
    expect(await query("SELECT COUNT(*) AS n FROM documents WHERE user_id = ?", [a])).toEqual([{ n: 1 }]);
    await expect(issueDocument(viewer, form)).rejects.toThrow("common.notAllowed");
    const pz = await issueDocument(a, { ...form, type: "PZ" });
    expect([pz.status, pz.gtu_codes, pz.mpp_required]).toEqual(["issued", null, 0]);

    const pro = await createDocument(a, "PRO", { counterparty_name: "Z pro formy" }, [item]);
    const fromPro = await issueDocument(a, { ...emptyForm("FV"), baseProformaId: pro.id, lines: [{ ...item, unit: "szt." }], gtuCodes: ["GTU_08"] });
    expect([fromPro.counterparty_name, fromPro.source_proforma_id, fromPro.gtu_codes]).toEqual(["Z pro formy", pro.id, "GTU_08"]);
  });

  it("lists in pages by type with quote links and UPO states, and deletes only what KSeF does not hold", async () => {
    const c = await insertUser("page-c");
    const fvs = [];
    for (let i = 0; i < 3; i++) fvs.push(await createDocument(c, "FV", {}, [item], { now: new Date(2026, 4, 1, 10, i) }));
    await createDocument(c, "RW", {}, [item]);
    const { doc: quote } = await createQuoteFromCalculation(c, {}, calc, [{ description: "1", quantity: 1, unit_net_price: 1 }]);
    const first = await convertQuote(c, quote.id, "PRO", { now: new Date(2026, 4, 2) });
    await convertQuote(c, quote.id, "FV", { now: new Date(2026, 4, 3) });
    await execute("UPDATE documents SET ksef_status = 'accepted', ksef_number = 'K-1' WHERE id = ?", [fvs[0].id]);
    await execute("UPDATE documents SET ksef_status = 'accepted', ksef_number = 'K-2' WHERE id = ?", [fvs[1].id]);
    await execute("INSERT INTO ksef_upo (id, document_id, upo_content, content_type) VALUES (?, ?, '<upo/>', 'application/xml')", [uuidv4(), fvs[0].id]);
    await execute("INSERT INTO ksef_send_log (id, document_id, attempt_number, success) VALUES (?, ?, 1, 1), (?, ?, 2, 0)", [uuidv4(), fvs[1].id, uuidv4(), fvs[1].id]);

    const data = await loadDocumentLists(c, { invoices: { page: 2, pageSize: 2 } }, { ksef: true });
    expect([data.lists.invoices.total, data.lists.invoices.rows.length, data.lists.RW.total, data.lists.QUOTE.total, data.lists.PRO.total]).toEqual([4, 2, 1, 1, 1]);
    expect(data.quoteLinks.get(quote.id)).toEqual({ id: first.id, doc_number: first.doc_number });
    expect(data.quoteDetails.get(quote.id)?.validity_days).toBe(7);
    expect(Object.fromEntries(data.upo)).toEqual({ [fvs[0].id]: "downloaded", [fvs[1].id]: "failed" });
    expect((await loadDocumentLists(b, {})).lists.invoices.total).toBe(0);

    expect(await getUpo(c, fvs[0].id)).toEqual({ content: "<upo/>", contentType: "application/xml", isPdf: false, fileName: "UPO_K-1.xml" });
    expect(await getUpo(b, fvs[0].id)).toBeNull();
    await expect(deleteDocument(c, fvs[0].id)).rejects.toThrow("documents.errors.ksefLocked");
    await expect(deleteDocument(b, fvs[2].id)).rejects.toThrow("Document not found");
    await deleteDocument(c, fvs[2].id);
    expect((await loadDocumentLists(c, {})).lists.invoices.total).toBe(3);
  });

  it("reads its lists without walking every document of the account, with or without statistics", async () => {
    const user = await insertUser("page-plans");
    await createDocument(user, "FV", {}, [item]);
    // A full page of quotes with their details: the details of fifty ids were read by walking the account's documents.
    await execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
       INSERT INTO documents (id, user_id, doc_type, doc_number, status) SELECT 'plan-quote-' || i, ?, 'QUOTE', 'OF/' || i, 'issued' FROM n`,
      [user]);
    await execute("INSERT INTO quote_details (quote_id, valid_until) SELECT id, '2026-06-01' FROM documents WHERE user_id = ? AND doc_type = 'QUOTE'", [user]);
    await withAndWithoutStatistics(async (statistics) => {
      const sent = await statementsOf(() => loadDocumentLists(user, {}, { ksef: true }));
      // A step over documents bounded by the account alone reads all of them (a scan does too);
      // the partial index of documents without a rate holds only those few.
      const walks: string[] = [];
      for (const [sql, params] of sent) {
        for (const detail of await planOf(sql, params)) {
          if (detail.includes("idx_documents_without_rate")) continue;
          if (/^(SCAN|SEARCH) (d|documents)\b/.test(detail) && (detail.startsWith("SCAN") || /\(user_id=\?\)$/.test(detail))) walks.push(`${detail}: ${sql}`);
        }
      }
      expect(sent.length, `statistics: ${statistics}`).toBeGreaterThan(7);
      expect(walks, `statistics: ${statistics}`).toEqual([]);
    });
  });

  it("changes the status of the account's selected invoices only", async () => {
    const mine = await createDocument(a, "FV", {}, [item]);
    const theirs = await createDocument(b, "FV", {}, [item]);
    expect(await changeDocumentsStatus(a, [mine.id, theirs.id], "paid")).toEqual({ success: 1, skipped: 0, failed: 1 });
    expect((await query<{ status: string }>("SELECT status FROM documents WHERE id IN (?, ?) ORDER BY user_id = ? DESC", [mine.id, theirs.id, a])).map((r) => r.status)).toEqual(["paid", "issued"]);
    await expect(changeDocumentsStatus(a, [mine.id], "archived")).rejects.toThrow("Unknown status");
    await expect(changeDocumentsStatus(viewer, [mine.id], "paid")).rejects.toThrow("common.notAllowed");
  });
});
