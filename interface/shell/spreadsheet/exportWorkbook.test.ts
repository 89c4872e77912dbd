import ExcelJS from "exceljs";
import { describe, expect, it } from "vitest";
import { exportFileName, exportWorkbook, sheetName } from "./exportWorkbook";

describe("workbook export", () => {
  it.each([
    ["a".repeat(40), "a".repeat(31)], // cut to 31
    ["Stock/2026: [A]?*\\", "Stock_2026_ _A____"], // each of / : [ ] ? * \ becomes _
  ])("names the sheet %s as %s", (name, expected) => expect(sheetName(name)).toBe(expected));

  it.each([
    ["stock", "stock_2026-03-15.xlsx"],
    ["report.xlsx", "report.xlsx"],
  ])("saves %s as %s", (base, file) => expect(exportFileName(base, "2026-03-15")).toBe(file));

  it("writes columns in order of first appearance, bold headers and widths given or max(12, header + 2)", async () => {
    let bytes: Uint8Array | null = null;
    await exportWorkbook("x", [
      { name: "One", rows: [{ a: 1, "a long header name": "t" }, { c: true }], columnWidths: [30] },
      { name: "Empty", rows: [] },
    ], { today: "2026-03-15", save: (_f, b) => { bytes = b; } });
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes! as unknown as ArrayBuffer);
    const one = book.getWorksheet("One")!;
    expect((one.getRow(1).values as unknown[]).slice(1)).toEqual(["a", "a long header name", "c"]);
    expect(one.getRow(1).font?.bold).toBe(true);
    // 30 given; "a long header name" is 18 long: 20; "c": 12
    expect(one.columns.map((c) => c.width)).toEqual([30, 20, 12]);
    expect((one.getRow(3).values as unknown[]).slice(1)).toEqual([undefined, undefined, true]);
    expect(book.getWorksheet("Empty")!.rowCount).toBe(0);
  });
});
