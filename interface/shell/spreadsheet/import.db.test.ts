// Imports of real files picked through the host's open dialog into a fresh database.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import ExcelJS from "exceljs";
import JSZip from "jszip";
import { mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { query } from "../data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { countRows, insertUser } from "../testing/testDb";
import { exportToExcel } from "./exportWorkbook";
import { readSheetRecords } from "./readWorkbook";
import { runExcelImport, type ImportProgress } from "./runImport";
import { WorkbookRefusal } from "./workbookLimits";
import { zip } from "../testing/zipFixture";
import { filamentsImportSchema, modelsImportSchema, ordersImportSchema, printersImportSchema } from "./schemas";
import { importIssueText } from "./importIssues";
import type { ImportResult, ImportSchema } from "./types";
import { initI18n, t } from "../i18n/i18n";

type Cell = string | number | Date | null;
/** The result with its issues as the log writes them: in English, each field by its key. */
const logged = (result: ImportResult | null) => result && { ...result, errors: result.errors.map((issue) => importIssueText(issue, t)) };

describe.skipIf(!hostAvailable())(`spreadsheet import into the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let answers: string;
  let me: string;
  let other: string;

  beforeAll(async () => {
    initI18n("en");
    answers = join(mkdtempSync(join(tmpdir(), "quorvane-dialog-")), "answers.json");
    writeFileSync(answers, "[]");
    host = await startHeadlessHost({ env: { QUORVANE_DIALOG_ANSWERS: answers } });
    me = await insertUser("importer");
    other = await insertUser("neighbour");
  });
  afterAll(async () => {
    await host?.stop();
    rmSync(join(answers, ".."), { recursive: true, force: true });
  });

  const answer = (...list: object[]) => writeFileSync(answers, JSON.stringify(list));
  async function sheetFile(name: string, rows: Cell[][]): Promise<string> {
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet("Arkusz1");
    rows.forEach((row, i) => (sheet.getRow(i + 1).values = row));
    const path = join(host.home, name);
    await book.xlsx.writeFile(path);
    return path;
  }
  async function importFile(schema: ImportSchema, rows: Cell[][], userId = me) {
    answer({ kind: "open", path: await sheetFile(`${schema.key}.xlsx`, rows) });
    return runExcelImport(schema, userId);
  }

  const cases: { schema: ImportSchema; rows: Cell[][]; errors: string[]; skipped: number; select: string; stored: unknown[] }[] = [
    {
      schema: filamentsImportSchema,
      rows: [
        ["NAZWA", "Marka", "Materiał", "Waga", "Cena zakupu", "Data zakupu"],
        ["PLA Red", "Prusament", "PLA", 750, "1 234,50", new Date(Date.UTC(2026, 2, 5))],
        [null, "NoName", "PETG", null, null, null], // no name: reported
        [null, null, "PLA", null, null, null], // only the default: skipped quietly
        ["PETG Black", null, null, null, "drogo", null], // a price that is no number: reported
        ["ASA", null, "asa", null, null, "2026-04-01"],
      ],
      errors: ['Row 3: missing required field "name"', 'Row 5: "drogo" in "purchase_price" is not a number'],
      skipped: 3,
      select: "SELECT name, brand, material, weight_initial_g, weight_current_g, purchase_price, purchase_date, color_mode, color_primary FROM filaments",
      stored: [
        { name: "ASA", brand: null, material: "asa", weight_initial_g: 1000, weight_current_g: 1000, purchase_price: 0, purchase_date: "2026-04-01", color_mode: "solid", color_primary: "#f2b84a" },
        { name: "PLA Red", brand: "Prusament", material: "PLA", weight_initial_g: 750, weight_current_g: 750, purchase_price: 1234.5, purchase_date: "2026-03-05", color_mode: "solid", color_primary: "#f2b84a" },
      ],
    },
    {
      schema: printersImportSchema,
      rows: [
        ["Name", "Brand", "Power", "Status"],
        ["X1C #1", "Bambu Lab", 350, "Busy"],
        [null, "Prusa", 120, "free"],
        ["MK4", null, null, "broken"],
      ],
      errors: ['Row 3: missing required field "name"'],
      skipped: 1,
      select: "SELECT name, brand, power_w, status FROM printers",
      stored: [
        { name: "MK4", brand: null, power_w: 250, status: "free" },
        { name: "X1C #1", brand: "Bambu Lab", power_w: 350, status: "busy" },
      ],
    },
    {
      schema: modelsImportSchema,
      rows: [
        ["Nazwa", "SKU", "Cena", "Opis"],
        ["Vase", 1001, "49,99", "  spiral  "],
        [null, "SKU-2", 10, "no name"],
      ],
      errors: ['Row 3: missing required field "name"'],
      skipped: 1,
      select: "SELECT name, sku, default_price, description FROM models",
      stored: [{ name: "Vase", sku: "1001", default_price: 49.99, description: "spiral" }],
    },
    {
      schema: ordersImportSchema,
      rows: [
        ["Numer", "Klient", "Email", "Status", "Priorytet", "Wartość", "Termin"],
        ["ORD-1", null, "x@example.com", "new", "high", 100, null], // the first data row is row 2
        ["ORD-2", "Anna Nowak", "anna@example.com", "In_Progress", "URGENT", 199.995, "2026-05-01"],
        ["ORD-3", "Ben", null, "lost", null, null, "tomorrow"],
        ["ORD-4", "Celina", null, null, null, null, null],
      ],
      errors: ['Row 2: missing required field "customer_name"', 'Row 4: "tomorrow" in "due_date" is not a date'],
      skipped: 2,
      select: "SELECT order_number, customer_name, customer_contact, status, priority, total_amount, due_date FROM orders",
      stored: [
        { order_number: "ORD-2", customer_name: "Anna Nowak", customer_contact: "anna@example.com", status: "in_progress", priority: "urgent", total_amount: 200, due_date: "2026-05-01" },
        { order_number: "ORD-4", customer_name: "Celina", customer_contact: null, status: "new", priority: "normal", total_amount: 0, due_date: null },
      ],
    },
  ];

  it.each(cases)("$schema.key: good rows stored for the account, bad rows reported and skipped", async ({ schema, rows, errors, skipped, select, stored }) => {
    const result = await importFile(schema, rows);
    expect(logged(result)).toEqual({ inserted: stored.length, skipped, errors });
    expect(await query(`${select} WHERE user_id = ? ORDER BY 1`, [me])).toEqual(stored);
    expect(await countRows(schema.key, "user_id = ?", [other])).toBe(0);
    const ids = await query<{ id: string }>(`SELECT id FROM ${schema.key} WHERE user_id = ?`, [me]);
    expect(ids.every((r) => /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(r.id))).toBe(true);
  });

  it("ends with null and writes nothing when the dialog is cancelled", async () => {
    answer({ kind: "open", cancel: true });
    expect(await runExcelImport(printersImportSchema, other)).toBeNull();
    expect(await countRows("printers", "user_id = ?", [other])).toBe(0);
  });

  it("writes all good rows or none: a failing insert leaves the table as it was and says so", async () => {
    // An account that does not exist: the first insert breaks its foreign key.
    const result = await importFile(modelsImportSchema, [["Nazwa"], ["A"], ["B"]], "no-such-account");
    expect([result?.inserted, result?.skipped]).toEqual([0, 2]);
    expect(logged(result)?.errors[0]).toMatch(/^Rows 2–3: not imported, nothing was written: .*FOREIGN KEY/);
    expect(await countRows("models", "user_id = ?", ["no-such-account"])).toBe(0);
  });

  it.each([
    // Sparse: past the size bound without the disk space; refused before any of it is read.
    ["a file past the size bound", (path: string) => (writeFileSync(path, "PK"), truncateSync(path, 17 * 1024 * 1024)), "common.workbookTooLarge"],
    ["a zip bomb", (path: string) => writeFileSync(path, zip([
      { name: "xl/sharedStrings.xml", text: Buffer.alloc(96 * 1024 * 1024), declaredSize: 4096, deflate: true, crc: 0 },
    ])), "common.workbookDamaged"],
  ])("refuses %s in words, and writes nothing", async (_name, write, key) => {
    const path = join(host.home, "refused.xlsx");
    write(path);
    answer({ kind: "open", path });
    const error = await runExcelImport(modelsImportSchema, me).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(WorkbookRefusal);
    expect((error as WorkbookRefusal).key).toBe(key);
    expect(await countRows("models", "user_id = ? AND name LIKE 'Bulk %'", [me])).toBe(0);
  });

  it("refuses a row whose text is past its bound with the reason, and imports the others", async () => {
    const huge = "x".repeat(10_000_000);
    const result = await importFile(ordersImportSchema, [
      ["Numer", "Klient", "Notatki"],
      ["ZAM/BIG/1", huge, null],
      ["ZAM/BIG/2", "Anna", "n".repeat(4001)],
      ["ZAM/BIG/3", "k".repeat(300), "n".repeat(4000)],
    ]);
    expect(logged(result)).toEqual({
      inserted: 1,
      skipped: 2,
      errors: [
        'Row 2: "customer_name" holds 10000000 characters; at most 300 are taken',
        'Row 3: "notes" holds 4001 characters; at most 4000 are taken',
      ],
    });
    const rows = await query<{ order_number: string; n: number }>(
      "SELECT order_number, length(customer_name) + length(notes) AS n FROM orders WHERE user_id = ? AND order_number LIKE 'ZAM/BIG/%'",
      [me],
    );
    expect(rows).toEqual([{ order_number: "ZAM/BIG/3", n: 4300 }]);
  }, 60_000);

  it("refuses a workbook whose shared texts declare a DOCTYPE in the page's words", async () => {
    const book = new ExcelJS.Workbook();
    book.addWorksheet("Arkusz1").addRows([["Nazwa"], ["Model A"]]);
    const packed = await JSZip.loadAsync(await book.xlsx.writeBuffer());
    packed.file(
      "xl/sharedStrings.xml",
      '<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "aaaa">]><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2"><si><t>Nazwa</t></si><si><t>&a;&b;</t></si></sst>',
    );
    const path = join(host.home, "doctype.xlsx");
    writeFileSync(path, await packed.generateAsync({ type: "uint8array" }));
    answer({ kind: "open", path });
    const error = await runExcelImport(modelsImportSchema, me).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(WorkbookRefusal);
    expect((error as WorkbookRefusal).key).toBe("common.workbookUnreadable");
    expect(await countRows("models", "user_id = ? AND name = 'Model A'", [me])).toBe(0);
  });

  it("reports each step of a large import, and a cancel while writing leaves nothing written", async () => {
    const rows: Cell[][] = [["Nazwa"], ...Array.from({ length: 1000 }, (_, i) => [`Bulk ${i}`])];
    answer({ kind: "open", path: await sheetFile("bulk.xlsx", rows) });
    const controller = new AbortController();
    const seen: ImportProgress[] = [];
    const onProgress = (p: ImportProgress) => {
      seen.push(p);
      if (p.stage === "writing" && p.done > 0) controller.abort(new DOMException("cancelled", "AbortError"));
    };
    const error = await runExcelImport(modelsImportSchema, me, { onProgress, signal: controller.signal }).catch((e: unknown) => e);
    expect((error as DOMException).name).toBe("AbortError");
    expect([...new Set(seen.map((p) => p.stage))]).toEqual(["reading", "checking", "parsing", "writing"]);
    expect(seen.filter((p) => p.stage === "writing").map((p) => p.done)).toEqual([0, 200]);
    expect(await countRows("models", "user_id = ? AND name LIKE 'Bulk %'", [me])).toBe(0);

    // Not cancelled, the same file goes in whole.
    answer({ kind: "open", path: join(host.home, "bulk.xlsx") });
    expect(await runExcelImport(modelsImportSchema, me)).toEqual({ inserted: 1000, skipped: 0, errors: [] });
    expect(await countRows("models", "user_id = ? AND name LIKE 'Bulk %'", [me])).toBe(1000);
  });

  it("saves an export where the save dialog points and imports it back", async () => {
    const path = join(host.home, "printers-out.xlsx");
    answer({ kind: "save", path });
    const table = [{ Nazwa: "Round trip", Producent: "Voron", "Pobór mocy (W)": 400, Status: "maintenance", Notatki: "enclosed" }];
    expect(await exportToExcel("printers", "Drukarki", table, [], { today: "2026-03-15" })).toBe("printers_2026-03-15.xlsx");
    expect(await readSheetRecords(readFileSync(path))).toEqual(table);
    answer({ kind: "open", path });
    expect(await runExcelImport(printersImportSchema, other)).toEqual({ inserted: 1, skipped: 0, errors: [] });
    expect(await query("SELECT name, brand, power_w, status, notes FROM printers WHERE user_id = ?", [other])).toEqual([
      { name: "Round trip", brand: "Voron", power_w: 400, status: "maintenance", notes: "enclosed" },
    ]);
  });
});
