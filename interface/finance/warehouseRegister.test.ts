// The register and the warehouse status chain against a real database.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { eventBus, type BusEvent } from "../shell/notices/eventBus";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { createDocument, type DocumentItemInput } from "./documents";
import { advanceDocumentStatus, listDocuments, validateStockForDocument, zzDeliveryStatus } from "./warehouseRegister";

const now = new Date(2026, 4, 25, 10, 0);

describe("zzDeliveryStatus", () => {
  it.each<[string | null, string]>([
    ['{"zzStatus":"partially_delivered"}', "partially_delivered"], ['{"zzStatus":"cancelled","x":1}', "cancelled"],
    ["call supplier", "ordered"], [null, "ordered"], ["", "ordered"], ['{"zzStatus":"lost"}', "ordered"], ["[1]", "ordered"], ["null", "ordered"],
  ])("%j → %s", (notes, want) => expect(zzDeliveryStatus(notes)).toBe(want));
});

describe.skipIf(!hostAvailable())(`warehouse register (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let a: string;
  let b: string;
  const events: BusEvent[] = [];
  const model = async (user: string, name: string, stock: number | null) => {
    const id = uuidv4();
    await execute("INSERT INTO models (id, user_id, name) VALUES (?, ?, ?)", [id, user, name]);
    if (stock !== null) await execute("INSERT INTO stock (id, user_id, model_id, quantity) VALUES (?, ?, ?, ?)", [uuidv4(), user, id, stock]);
    return id;
  };
  const line = (description: string, quantity: number, model_id: string | null = null): DocumentItemInput => ({ description, quantity, unit_net_price: 2.5, vat_rate: 23, model_id });
  const draft = (type: string, lines: DocumentItemInput[], header = {}) => createDocument(a, type, header, lines, { now, status: "draft" });
  const stockOf = async (id: string) => (await query<{ q: number }>("SELECT quantity AS q FROM stock WHERE user_id = ? AND model_id = ?", [a, id]))[0]?.q ?? null;
  const movements = (docId: string) => query<{ movement_type: string; item_id: string; quantity: number; unit_cost: number }>(
    "SELECT movement_type, item_id, quantity, unit_cost FROM movement_ledger WHERE document_ref = ? ORDER BY quantity", [docId]);

  beforeAll(async () => {
    host = await startHeadlessHost();
    a = await insertUser("register-a");
    b = await insertUser("register-b");
    eventBus.on("document_confirmed", (e) => events.push(e));
  });
  afterAll(async () => host?.stop());

  it("confirms a PZ: stock up for A, a row made for B, the free line skipped, two receipts", async () => {
    const [ma, mb] = [await model(a, "A", 5), await model(a, "B", null)];
    const pz = await draft("PZ", [line("A", 3, ma), line("Opis bez modelu", 7), line("B", 2, mb)]);
    expect(pz.status).toBe("draft");
    const result = await advanceDocumentStatus(a, pz.id);
    expect([result.document.status, result.stockApplied]).toEqual(["confirmed", true]);
    expect([await stockOf(ma), await stockOf(mb)]).toEqual([8, 2]);
    expect(await movements(pz.id)).toEqual([
      { movement_type: "receipt", item_id: mb, quantity: 2, unit_cost: 2.5 },
      { movement_type: "receipt", item_id: ma, quantity: 3, unit_cost: 2.5 },
    ]);
    expect(events.at(-1)).toEqual({ type: "document_confirmed", docId: pz.id, docType: "PZ" });

    // Further steps change no stock; the end of the chain is refused.
    for (const want of ["printed", "archived"]) expect((await advanceDocumentStatus(a, pz.id)).document.status).toBe(want);
    expect([await stockOf(ma), (await movements(pz.id)).length]).toEqual([8, 2]);
    await expect(advanceDocumentStatus(a, pz.id)).rejects.toThrow('Invalid transition: cannot advance from "archived". Document is already in terminal state.');
  });

  it("checks a WZ against stock, and confirming it anyway goes below zero", async () => {
    const m = await model(a, "Smok", 4);
    const wz = await draft("WZ", [line("Smok", 10, m)]);
    expect(await validateStockForDocument(a, wz.id)).toEqual({ valid: false, insufficientItems: [{ itemId: m, itemName: "Smok", required: 10, available: 4 }] });
    await advanceDocumentStatus(a, wz.id);
    expect(await stockOf(m)).toBe(-6);
    expect(await movements(wz.id)).toEqual([{ movement_type: "release", item_id: m, quantity: 10, unit_cost: 2.5 }]);

    const rw = await draft("RW", [line("Smok", 1, m)]);
    const noRow = await model(a, "Nowy", null);
    const rw2 = await draft("RW", [line("Nowy", 1, noRow)]);
    expect((await validateStockForDocument(a, rw.id)).valid).toBe(false);
    expect((await validateStockForDocument(a, rw2.id)).insufficientItems).toEqual([{ itemId: noRow, itemName: noRow, required: 1, available: 0 }]);
    const pro = await createDocument(a, "PRO", {}, [line("Smok", 100, m)], { now });
    expect(await validateStockForDocument(a, pro.id)).toEqual({ valid: true, insufficientItems: [] });
  });

  it.each<[string, number[], number, number | null]>([
    // 3 + 3 = 6 needed of 5: short by one, though each line alone fits
    ["two lines of 3 against 5", [3, 3], 5, 6],
    ["two lines of 2 and 3 against 5", [2, 3], 5, null],
    ["three lines of 1 against 2", [1, 1, 1], 2, 3],
  ])("sums the lines of one model before comparing with stock: %s", async (_label, quantities, stock, required) => {
    const m = await model(a, `Suma ${quantities.join("+")}`, stock);
    const other = await model(a, "Inny", 100);
    const wz = await draft("WZ", [...quantities.map((q) => line("Suma", q, m)), line("Inny", 1, other)]);
    expect(await validateStockForDocument(a, wz.id)).toEqual(required === null
      ? { valid: true, insufficientItems: [] }
      : { valid: false, insufficientItems: [{ itemId: m, itemName: `Suma ${quantities.join("+")}`, required, available: stock }] });
  });

  it("refuses what is outside the chain or not the account's, and a failing movement changes nothing", async () => {
    const fv = await createDocument(a, "FV", {}, [line("Usługa", 1)], { now });
    await expect(advanceDocumentStatus(a, fv.id)).rejects.toThrow('cannot advance from "issued"');
    const m = await model(a, "Kot", 3);
    const pz = await draft("PZ", [line("Kot", 2, m)]);
    await expect(advanceDocumentStatus(b, pz.id)).rejects.toThrow("Document not found");
    await expect(validateStockForDocument(b, pz.id)).rejects.toThrow("Document not found");

    await execute(`CREATE TRIGGER refuse_movements BEFORE INSERT ON movement_ledger BEGIN SELECT RAISE(ABORT, 'ledger refused'); END`);
    try {
      await expect(advanceDocumentStatus(a, pz.id)).rejects.toThrow("ledger refused");
    } finally {
      await execute("DROP TRIGGER refuse_movements");
    }
    expect([(await query<{ status: string }>("SELECT status FROM documents WHERE id = ?", [pz.id]))[0].status, await stockOf(m)]).toEqual(["draft", 3]);

    const mm = await draft("MM", [line("Kot", 2, m)]);
    const moved = await advanceDocumentStatus(a, mm.id);
    expect([moved.document.status, moved.stockApplied, await stockOf(m), (await movements(mm.id)).length]).toEqual(["confirmed", false, 3, 0]);

    const viewer = await insertUser("register-viewer", "viewer");
    await expect(advanceDocumentStatus(viewer, pz.id)).rejects.toThrow("common.notAllowed");
  });

  it("lists by type, status, dates and counterparty text, paged newest first", async () => {
    const c = await insertUser("register-c");
    const make = (type: string, name: string | null, nip: string | null, minute: number, issue = "2026-05-20") =>
      createDocument(c, type, { counterparty_name: name, counterparty_nip: nip, issue_date: issue }, [line("x", 1)], { now: new Date(2026, 4, 25, 10, minute) });
    const pro1 = await make("PRO", "Alfa", null, 1);
    const fv = await make("FV", "Beta 521", null, 2);
    const pro2 = await make("PRO", "Gamma", "5210001", 3, "2026-05-01");
    const pct = await make("FV", "100% zysk", null, 4);
    await createDocument(a, "PRO", { counterparty_name: "Alfa 521" }, [line("x", 1)], { now });

    const ids = async (filter: object, page?: number, size?: number) => (await listDocuments(c, filter, page, size)).items.map((d) => d.id);
    expect(await ids({ type: "PRO" })).toEqual([pro2.id, pro1.id]);
    expect(await ids({ types: ["FV", "ZZ"] })).toEqual([pct.id, fv.id]);
    expect(await ids({ type: "PRO", types: ["FV"] })).toEqual([pro2.id, pro1.id]);
    expect(await ids({ counterpartyId: "521" })).toEqual([pro2.id, fv.id]);
    expect(await ids({ counterpartyId: "beta" })).toEqual([fv.id]);
    expect(await ids({ counterpartyId: "%" })).toEqual([pct.id]);
    expect(await ids({ dateFrom: "2026-05-02", dateTo: "2026-05-20" })).toEqual([pct.id, fv.id, pro1.id]);
    expect(await ids({ status: "draft" })).toEqual([]);
    const page = await listDocuments(c, { page: 1, pageSize: 50 }, 2, 3);
    expect([page.items.map((d) => d.id), page.total, page.page, page.pageSize, page.totalPages]).toEqual([[pro1.id], 4, 2, 3, 2]);
    expect((await listDocuments(c)).pageSize).toBe(20);
  });
});
