import ExcelJS from "exceljs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, transaction } from "../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { countRows, insertUser } from "../shell/testing/testDb";
import { dictionaries } from "../shell/i18n/allDictionaries";
import {
  exportMovements, getItemBalance, getItemMovements, getItemWarehouseBalances, prepareMovement, queryMovements,
  recordMovement, reverseMovement, type MovementInput,
} from "./stockLedger";

type Tree = { [key: string]: string | Tree };
/** The Polish text of a key, as the page's translation gives it. */
const pl = (key: string) => String(key.split(".").reduce<string | Tree | undefined>((d, k) => (typeof d === "object" ? d[k] : undefined), dictionaries.pl as Tree) ?? key);

let n = 0;
const fresh = (prefix: string) => `${prefix}-${++n}`;
async function model(userId: string): Promise<string> {
  const id = fresh("model");
  await execute("INSERT INTO models (id, user_id, name) VALUES (?, ?, ?)", [id, userId, id]);
  return id;
}
async function filament(userId: string): Promise<string> {
  const id = fresh("filament");
  await execute("INSERT INTO filaments (id, user_id, name) VALUES (?, ?, ?)", [id, userId, id]);
  return id;
}
async function warehouse(userId: string): Promise<string> {
  const id = fresh("wh");
  await execute("INSERT INTO warehouses (id, user_id, name) VALUES (?, ?, ?)", [id, userId, id]);
  return id;
}
const ledgerRows = (userId: string) => countRows("movement_ledger", "user_id = ?", [userId]);

describe.skipIf(!hostAvailable())(`stock movement ledger in the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let me: string;
  let other: string;
  let wA: string;
  let wB: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    me = await insertUser("ledger-me");
    other = await insertUser("ledger-other");
    wA = await warehouse(me);
    wB = await warehouse(me);
  }, 60_000);
  afterAll(async () => host?.stop());

  it.each<[Partial<MovementInput>, number]>([
    [{ movementType: "receipt", quantity: 4 }, 4], // +1 x 4
    [{ movementType: "release", quantity: 4 }, -4], // -1 x 4: the ledger allows going below 0
    [{ movementType: "internal_consumption", quantity: 4 }, -4],
    [{ movementType: "transfer", quantity: 4, sourceWarehouseId: "A", destWarehouseId: "B" }, 0], // 0 x 4
    [{ movementType: "consumption", quantity: 4 }, -4],
    [{ movementType: "production_output", quantity: 4 }, 4],
    [{ movementType: "sale", quantity: 4 }, -4],
    [{ movementType: "correction", quantity: -4 }, -4], // +1 x -4
    [{ movementType: "correction", quantity: 2.5 }, 2.5],
  ])("%j moves a new item's balance to %d", async (change, balance) => {
    const item = await model(me);
    const named = { ...change, sourceWarehouseId: change.sourceWarehouseId && wA, destWarehouseId: change.destWarehouseId && wB };
    await recordMovement(me, { movementType: "receipt", itemId: item, quantity: 1, ...named });
    expect(await getItemBalance(me, item)).toBe(balance);
  });

  it("stores the input with nulls and unit cost 0 for what is absent, at the database's time", async () => {
    const item = await filament(me);
    const id = await recordMovement(me, { movementType: "consumption", itemId: item, quantity: 12.5, printJobRef: "job-1" });
    const [m] = await getItemMovements(me, item);
    expect(m).toMatchObject({
      id, movementType: "consumption", itemId: item, quantity: 12.5, unitCost: 0, sourceWarehouseId: null, destWarehouseId: null,
      documentRef: null, printJobRef: "job-1", notes: null, userId: me,
    });
    expect(m.timestamp).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
  });

  it("keeps balances per warehouse through a sequence, a reversal and the reversals it refuses", async () => {
    const item = await model(me);
    const rec = (input: Omit<MovementInput, "itemId">) => recordMovement(me, { ...input, itemId: item });
    await rec({ movementType: "receipt", quantity: 10, destWarehouseId: wA, unitCost: 2.5 });
    const sale = await rec({ movementType: "sale", quantity: 3, sourceWarehouseId: wA, unitCost: 2.5 });
    await rec({ movementType: "consumption", quantity: 2, sourceWarehouseId: wA });
    const transfer = await rec({ movementType: "transfer", quantity: 4, sourceWarehouseId: wA, destWarehouseId: wB });
    // 10 - 3 - 2 + 0 = 5; A: 10 - 3 - 2 - 4 = 1, B: +4
    expect(await getItemBalance(me, item)).toBe(5);
    expect(await getItemWarehouseBalances(me, item)).toEqual([{ warehouseId: wA, balance: 1 }, { warehouseId: wB, balance: 4 }]);

    await rec({ movementType: "receipt", quantity: 1 });
    await rec({ movementType: "release", quantity: 1.5, sourceWarehouseId: wB });
    await rec({ movementType: "correction", quantity: -0.5, destWarehouseId: wB });
    // 5 + 1 - 1.5 - 0.5 = 4; none: 1, A: 1, B: 4 - 1.5 - 0.5 = 2
    expect(await getItemBalance(me, item)).toBe(4);
    expect(await getItemWarehouseBalances(me, item)).toEqual([
      { warehouseId: null, balance: 1 }, { warehouseId: wA, balance: 1 }, { warehouseId: wB, balance: 2 }]);

    const correction = await reverseMovement(me, sale, "wrong customer");
    // 4 + 3 = 7; the sale's warehouse A gets its 3 back: 1 + 3 = 4
    expect(await getItemBalance(me, item)).toBe(7);
    expect(await getItemBalance(me, item, wA)).toBe(4);
    const [c] = await getItemMovements(me, item, 1);
    expect(c).toMatchObject({ id: correction, movementType: "correction", quantity: 3, unitCost: 2.5, sourceWarehouseId: wA,
      destWarehouseId: null, documentRef: sale, notes: "wrong customer" });

    const before = await ledgerRows(me);
    await expect(reverseMovement(me, sale, "again")).rejects.toThrow(`Movement already reversed: ${sale}`);
    await expect(reverseMovement(me, correction, "undo the undo")).rejects.toThrow("A reversal cannot be reversed; record a new movement instead");
    await expect(reverseMovement(me, transfer, "back")).rejects.toThrow("A transfer does not change the balance; record the opposite transfer instead");
    await expect(reverseMovement(me, "no-such-id", "x")).rejects.toThrow("Original movement not found: no-such-id");
    await expect(reverseMovement(other, sale, "not mine")).rejects.toThrow(`Original movement not found: ${sale}`);
    await expect(reverseMovement(me, transfer, " ")).rejects.toThrow("A reversal needs a reason");
    expect(await ledgerRows(me)).toBe(before);
    expect(await getItemBalance(me, item)).toBe(7);
  });

  it("lets only one of two reversals sent at once through", async () => {
    const item = await model(me);
    const receipt = await recordMovement(me, { movementType: "receipt", itemId: item, quantity: 5 });
    const results = await Promise.allSettled([reverseMovement(me, receipt, "a"), reverseMovement(me, receipt, "b")]);
    expect(results.map((r) => r.status).sort()).toEqual(["fulfilled", "rejected"]);
    expect(await getItemBalance(me, item)).toBe(0); // 5 - 5
  });

  it("refuses references outside the account and writes nothing", async () => {
    const mine = await model(me);
    const theirs = await model(other);
    const theirWarehouse = await warehouse(other);
    const cases: [MovementInput, string][] = [
      [{ movementType: "receipt", itemId: theirs, quantity: 1 }, `Item not found: ${theirs}`],
      [{ movementType: "receipt", itemId: "no-such-item", quantity: 1 }, "Item not found: no-such-item"],
      [{ movementType: "receipt", itemId: mine, quantity: 1, destWarehouseId: theirWarehouse }, `Warehouse not found: ${theirWarehouse}`],
      [{ movementType: "transfer", itemId: mine, quantity: 1, sourceWarehouseId: wA, destWarehouseId: theirWarehouse }, `Warehouse not found: ${theirWarehouse}`],
      [{ movementType: "transfer", itemId: mine, quantity: 1, sourceWarehouseId: wA, destWarehouseId: wA }, "A transfer needs two different warehouses"],
      [{ movementType: "sale", itemId: mine, quantity: Number("x") }, "The quantity must be a number"],
    ];
    for (const [input, error] of cases) {
      await expect(recordMovement(me, input)).rejects.toThrow(error);
      await expect(prepareMovement(me, input)).rejects.toThrow(error);
    }
    expect(await countRows("movement_ledger", "item_id IN (?, ?)", [mine, theirs])).toBe(0);

    await recordMovement(other, { movementType: "receipt", itemId: theirs, quantity: 2 });
    expect(await getItemBalance(me, theirs)).toBe(0);
    expect((await queryMovements(me, { itemId: theirs })).total).toBe(0);
    await expect(queryMovements(me, { userId: other })).rejects.toThrow("Movements of another account cannot be read");
  });

  it("puts a prepared movement into the caller's transaction: both land or neither", async () => {
    const item = await model(me);
    await execute("INSERT INTO stock (id, user_id, model_id, quantity) VALUES (?, ?, ?, 5)", [fresh("stock"), me, item]);
    const sold = await prepareMovement(me, { movementType: "sale", itemId: item, quantity: 2 });
    const results = await transaction([
      { sql: "UPDATE stock SET quantity = quantity - 2 WHERE user_id = ? AND model_id = ?", params: [me, item] }, sold.statement]);
    expect(results.map((r) => r.rowsAffected)).toEqual([1, 1]);
    expect(await getItemBalance(me, item)).toBe(-2);

    const lost = await prepareMovement(me, { movementType: "sale", itemId: item, quantity: 1 });
    await expect(transaction([lost.statement, { sql: "UPDATE stock SET quantity = NULL WHERE model_id = ?", params: [item] }])).rejects.toThrow();
    expect(await countRows("movement_ledger", "id = ?", [lost.id])).toBe(0);
    expect(await getItemBalance(me, item)).toBe(-2);
  });

  describe("queries and the export", () => {
    let item: string;
    beforeAll(async () => {
      item = await model(me);
      // 250 receipts of this item, all on 2026-02-10, numbered by the minute
      await execute(
        `WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 250)
         INSERT INTO movement_ledger (id, user_id, movement_type, item_id, quantity, created_at)
         SELECT ? || '-' || i, ?, 'receipt', ?, 1, datetime('2026-02-10 00:00:00', '+' || i || ' minutes') FROM k`,
        [item, me, item]);
      const day = [
        ["late", "2026-03-01 23:59:59", "sale"], ["iso", "2026-03-01T23:30:00.000Z", "release"],
        ["next", "2026-03-02 00:00:00", "sale"], ["before", "2026-02-28 23:59:59", "sale"],
      ];
      for (const [name, at, type] of day) {
        const id = await recordMovement(me, { movementType: type as "sale", itemId: item, quantity: 2, unitCost: 1.25,
          sourceWarehouseId: wA, notes: name === "late" ? "last sale of the day" : null });
        await execute("UPDATE movement_ledger SET created_at = ? WHERE id = ?", [at, id]);
      }
    });

    it("pages newest first and keeps the whole last day of a date range", async () => {
      const page3 = await queryMovements(me, { itemId: item, movementType: "receipt" }, 3, 100);
      // 250 rows, 100 a page: page 3 holds rows 201-250, the oldest, minute 50 down to minute 1
      expect({ n: page3.items.length, total: page3.total, pages: page3.totalPages }).toEqual({ n: 50, total: 250, pages: 3 });
      expect(page3.items[0].timestamp).toBe("2026-02-10 00:50:00");
      expect(page3.items[49].id).toBe(`${item}-1`);

      const oneDay = await queryMovements(me, { itemId: item, dateFrom: "2026-03-01", dateTo: "2026-03-01" });
      expect(oneDay.items.map((m) => m.timestamp)).toEqual(["2026-03-01 23:59:59", "2026-03-01T23:30:00.000Z"]);
      const byWarehouse = await queryMovements(me, { warehouseId: wA, itemId: item });
      expect(byWarehouse.total).toBe(4);
    });

    it("exports the filtered movements with the sheet's headers, widths and empty texts; dates as date cells, the item, warehouse and type in words", async () => {
      await execute("UPDATE models SET name = 'Wazon spiralny' WHERE id = ?", [item]);
      await execute("UPDATE warehouses SET name = 'Magazyn A' WHERE id = ?", [wA]);
      let saved: { fileName: string; bytes: Uint8Array } | null = null;
      const result = await exportMovements(me, { itemId: item, dateFrom: "2026-02-28", dateTo: "2026-03-01" }, pl, {
        today: "2026-03-15", save: (fileName, bytes) => { saved = { fileName, bytes }; } });
      expect(result).toEqual({ fileName: "movement_ledger_2026-03-15.xlsx", written: 3, total: 3 });
      expect(saved!.fileName).toBe("movement_ledger_2026-03-15.xlsx");

      const book = new ExcelJS.Workbook();
      await book.xlsx.load(saved!.bytes as unknown as ArrayBuffer);
      const sheet = book.getWorksheet("Ruchy magazynowe")!;
      const values = (r: number) => (sheet.getRow(r).values as unknown[]).slice(1);
      expect(values(1)).toEqual(["Data", "Typ", "Pozycja", "Ilość", "Koszt jedn.", "Magazyn źródłowy", "Magazyn docelowy", "Dokument", "Notatki"]);
      expect(sheet.getRow(1).font?.bold).toBe(true);
      expect(sheet.columns.map((c) => c.width)).toEqual([20, 20, 20, 12, 14, 20, 20, 20, 30]);
      // A workbook's times have no zone: the cell holds the local wall-clock time of the stored UTC moment.
      const wallClock = (utc: string) => new Date(Date.parse(utc) - new Date(utc).getTimezoneOffset() * 60_000);
      expect(values(2)).toEqual([wallClock("2026-03-01T23:59:59Z"), "Sprzedaż", "Wazon spiralny", 2, 1.25, "Magazyn A", "", "", "last sale of the day"]);
      expect(sheet.getRow(2).getCell(1).numFmt).toBe("yyyy-mm-dd hh:mm:ss");
      expect(values(3).slice(0, 2)).toEqual([wallClock("2026-03-01T23:30:00Z"), "Wydanie"]);
      expect(sheet.rowCount).toBe(4); // header + late, iso, before
      expect(values(4)[0]).toEqual(wallClock("2026-02-28T23:59:59Z"));

      // a cancelled save dialog is reported as such, not as a written file
      expect(await exportMovements(me, { itemId: item, dateFrom: "2026-03-01" }, pl, { today: "2026-03-15", save: () => false }))
        .toEqual({ fileName: null, written: 3, total: 3 });
    });
  });
});
