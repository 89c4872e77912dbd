// Real XLSX files written to and read from a temporary folder, and one written by LibreOffice Calc.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import ExcelJS from "exceljs";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { exportToExcel, exportWorkbook } from "./exportWorkbook";
import { mapRecords } from "./importRows";
import { marginWaterfallBytes, type WaterfallLabels } from "./marginWaterfall";
import { readSheetRecords, readSheetRows } from "./readWorkbook";
import { filamentsImportSchema, ordersImportSchema } from "./schemas";
import { downloadImportTemplate } from "./templates";

let dir: string;
beforeAll(() => void (dir = mkdtempSync(join(tmpdir(), "quorvane-sheets-"))));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** Saves into the temporary folder and remembers the path. */
function toFolder() {
  const saved: { path?: string } = {};
  return { saved, save: (fileName: string, bytes: Uint8Array) => void writeFileSync((saved.path = join(dir, fileName)), bytes) };
}
const load = async (path: string) => {
  const book = new ExcelJS.Workbook();
  await book.xlsx.readFile(path);
  return book;
};

describe("a table exported and read back", () => {
  const table = [
    { name: "PLA Red", weight: 1000, price: 89.99, bought: new Date(Date.UTC(2026, 2, 5)), open: true },
    { name: "PETG", weight: 750, price: null, bought: null, open: false, notes: "dry first" },
  ];

  it("keeps every value, its type and the empty cells", async () => {
    const { saved, save } = toFolder();
    const name = await exportToExcel("filaments", "Filamenty/2026 — a long sheet name here", table, [20], { today: "2026-03-15", save });
    expect([name, saved.path]).toEqual(["filaments_2026-03-15.xlsx", join(dir, "filaments_2026-03-15.xlsx")]);
    expect(await readSheetRecords(readFileSync(saved.path!))).toEqual([
      { name: "PLA Red", weight: 1000, price: 89.99, bought: new Date(Date.UTC(2026, 2, 5)), open: true, notes: null },
      { name: "PETG", weight: 750, price: null, bought: null, open: false, notes: "dry first" },
    ]);
    const sheet = (await load(saved.path!)).worksheets[0];
    // 40 characters cut to 31, the slash made an underscore
    expect(sheet.name).toBe("Filamenty_2026 — a long sheet n");
    expect(sheet.columns.map((c) => c.width)).toEqual([20, 12, 12, 12, 12, 12]);
  });

  it("writes a workbook of several sheets and reads only the first", async () => {
    const { saved, save } = toFolder();
    await exportWorkbook("two.xlsx", [{ name: "A", rows: [{ x: 1 }] }, { name: "B", rows: [{ y: 2 }] }], { save });
    expect([saved.path, await readSheetRecords(readFileSync(saved.path!))]).toEqual([join(dir, "two.xlsx"), [{ x: 1 }]]);
  });

  it("reports a cancelled save as not written", async () => {
    expect(await exportToExcel("x", "x", table, [], { save: () => false })).toBeNull();
  });
});

describe("reading a sheet filled in by hand", () => {
  it("joins rich text, takes cached formula results and link texts, drops empty rows and keeps sheet row numbers", async () => {
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet("Orders");
    sheet.getRow(1).values = [" Klient ", "Wartość", null, "Kontakt"];
    sheet.getRow(2).values = [{ richText: [{ text: "Anna " }, { text: "Nowak" }] }, { formula: "100+23", result: 123 }, "no header", { text: "anna@example.com", hyperlink: "mailto:anna@example.com" }];
    sheet.getRow(4).values = ["Ben", "", null, null];
    const path = join(dir, "orders.xlsx");
    await book.xlsx.writeFile(path);
    expect(await readSheetRows(readFileSync(path))).toEqual([
      { rowNumber: 2, record: { Klient: "Anna Nowak", Wartość: 123, Kontakt: "anna@example.com" } },
      { rowNumber: 4, record: { Klient: "Ben", Wartość: null, Kontakt: null } },
    ]);
  });

  it("fails with the reader's error on a file that is not XLSX", async () => {
    await expect(readSheetRows(new TextEncoder().encode("Name;Brand\nPLA;X"))).rejects.toThrow();
  });
});

describe("a sheet saved by LibreOffice Calc", () => {
  // A flat OpenDocument sheet as a user types it in Calc: a number, a date cell, a formula, an
  // empty row, a decimal comma and a day.month.year date typed as text.
  const cell = (value: string, type: "string" | "float" | "date" = "string", extra = "") =>
    type === "string" ? `<table:table-cell office:value-type="string"${extra}><text:p>${value}</text:p></table:table-cell>`
      : type === "float" ? `<table:table-cell office:value-type="float" office:value="${value}"${extra}><text:p>${value}</text:p></table:table-cell>`
        : `<table:table-cell table:style-name="day" office:value-type="date" office:date-value="${value}"><text:p>${value}</text:p></table:table-cell>`;
  const row = (...cells: string[]) => `<table:table-row>${cells.join("")}</table:table-row>`;
  const fods = `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.3"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
  office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:automatic-styles>
<number:date-style style:name="dmy"><number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
<style:style style:name="day" style:family="table-cell" style:data-style-name="dmy"/>
</office:automatic-styles><office:body><office:spreadsheet><table:table table:name="Filamenty">
${row(cell("Nazwa"), cell("Waga początkowa (g)"), cell("Waga obecna (g)"), cell("Cena zakupu"), cell("Data zakupu"), cell("Notatki"))}
${row(cell("PLA Czarny"), cell("1000", "float"), cell("1234.5", "float"), cell("179.8", "float", ' table:formula="of:=[.D3]*2"'), cell("2026-01-15", "date"), cell("szuflada 3"))}
${row(cell("PETG Biały"), cell("750", "float"), cell("750", "float"), cell("89.9", "float"), cell("2026-02-01", "date"))}
${row()}
${row(cell("ASA Szary"), cell("1000", "float"), cell("998,5"), cell("69,99"), cell("05.03.2026"))}
</table:table></office:spreadsheet></office:body></office:document>`;

  it("imports its numbers, dates, formula results and decimal commas, and leaves out its empty row", () => {
    const source = join(dir, "typed-in-calc.fods");
    writeFileSync(source, fods);
    const saved = spawnSync("soffice", [`-env:UserInstallation=file://${join(dir, "calc-profile")}`, "--headless", "--norestore",
      "--convert-to", "xlsx", "--outdir", dir, source], { encoding: "utf8", timeout: 120_000 });
    expect(saved.error?.message ?? saved.status, saved.stderr).toBe(0);
    return readSheetRows(readFileSync(join(dir, "typed-in-calc.xlsx"))).then((rows) => {
      const mapped = mapRecords(filamentsImportSchema, rows);
      expect(mapped.errors).toEqual([]);
      expect(mapped.rows.map((r) => [r.values.name, r.values.weight_initial_g, r.values.weight_current_g, r.values.purchase_price, r.values.purchase_date, r.values.notes]))
        .toEqual([
          ["PLA Czarny", 1000, 1234.5, 179.8, "2026-01-15", "szuflada 3"],
          ["PETG Biały", 750, 750, 89.9, "2026-02-01", null],
          ["ASA Szary", 1000, 998.5, 69.99, "2026-03-05", null],
        ]);
    });
  }, 150_000);
});

describe("import templates", () => {
  it.each([
    ["en", ["Name", "Brand", "Material"]],
    ["pl", ["Nazwa", "Producent", "Materiał"]],
    ["de", ["Nazwa", "Producent", "Materiał"]], // no German headers: Polish
  ])("in %s has the schema's headers, a sample row that imports, and no date in its name", async (lang, firstHeaders) => {
    const { saved, save } = toFolder();
    expect(await downloadImportTemplate(filamentsImportSchema, lang, { save })).toBe("filaments_template.xlsx");
    const sheet = (await load(saved.path!)).worksheets[0];
    expect([sheet.name, (sheet.getRow(1).values as string[]).slice(1, 4)]).toEqual(["filaments", firstHeaders]);
    expect(sheet.columns.map((c) => c.width)).toEqual([25, 18, 10, 14, 16, 16, 14, 14, 12, 30]);
    const mapped = mapRecords(filamentsImportSchema, await readSheetRows(readFileSync(saved.path!)));
    expect([mapped.errors, mapped.rows[0].values]).toMatchObject([[], { name: "PLA Yellow Sample", purchase_price: 89.99, color_primary: "#f2b84a" }]);
  });

  it("gives fields without an example an empty cell and without a width 16", async () => {
    const { saved, save } = toFolder();
    await downloadImportTemplate({ key: "orders", fields: [...ordersImportSchema.fields, { key: "x", templateHeader: { pl: "X", en: "X" }, aliases: [], type: "string" }] }, "pl", { save });
    const sheet = (await load(saved.path!)).worksheets[0];
    expect([sheet.getCell("G2").value, sheet.getColumn(9).width]).toEqual(["", 16]);
  });
});

describe("profit bridge workbook", () => {
  const labels: WaterfallLabels = {
    title: "Marża", colLabel: "Pozycja", colValue: "Kwota", colPctRevenue: "% przychodu", colType: "Rodzaj",
    typeRevenue: "przychód", typeProfit: "zysk", typeCost: "koszt", summaryRow: "Razem",
  };
  it("lays out the steps, their shares and the summary", async () => {
    const bytes = await marginWaterfallBytes(
      [
        { label: "Sprzedaż", value: 1000, type: "positive" },
        { label: "Materiał", value: -250.555, type: "negative" },
        { label: "Prąd", value: -50, type: "decrease" },
        { label: "Zysk", value: 699.445, type: "total" },
      ],
      { from: "2026-03-01", to: "2026-03-31" },
      labels,
    );
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes as unknown as ArrayBuffer);
    const sheet = book.worksheets[0];
    const row = (n: number) => (sheet.getRow(n).values as unknown[]).slice(1);
    expect(sheet.getCell("A1").value).toBe("Marża — 2026-03-01 do 2026-03-31");
    expect(row(3)).toEqual(["Pozycja", "Kwota", "% przychodu", "Rodzaj"]);
    // 250.555 rounds half away from zero to 250.56; its share 25.0555 % to 25.06
    expect([row(4), row(5), row(6), row(7)]).toEqual([
      ["Sprzedaż", 1000, 100, "przychód"],
      ["Materiał", 250.56, 25.06, "koszt"],
      ["Prąd", 50, 5, "koszt"],
      ["Zysk", 699.45, 69.94, "zysk"],
    ]);
    // 1000 - 250.555 - 50 = 699.445 -> 699.45, share 69.9445 % -> 69.94
    expect(row(10)).toEqual(["Razem", 699.45, 69.94, "zysk"]);
    expect([sheet.getCell("B5").font?.color?.argb, sheet.getCell("B4").font?.color?.argb, sheet.getColumn(2).numFmt]).toEqual(["FFCC0000", "FF008000", "#,##0.00"]);
  });
});
