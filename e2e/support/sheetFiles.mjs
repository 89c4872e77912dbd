// Workbooks as a suite reads them back: every cell of the first sheet, dates as
// dates, so an export, an import and a second export can be compared cell by cell.
import { readFileSync } from "node:fs";
import { requireFromInterface } from "./harness.mjs";

const ExcelJS = requireFromInterface("exceljs");

/** The first sheet's rows as lists of cell values (a date cell as its ISO text), and each cell's number format. */
export async function sheetCells(path) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(readFileSync(path));
  const sheet = book.worksheets[0];
  const rows = [];
  const formats = [];
  sheet.eachRow({ includeEmpty: false }, (row) => {
    const cells = [];
    const kinds = [];
    for (let c = 1; c <= sheet.columnCount; c++) {
      const cell = row.getCell(c);
      cells.push(cell.value instanceof Date ? `date:${cell.value.toISOString()}` : cell.value ?? null);
      kinds.push(cell.numFmt ?? null);
    }
    rows.push(cells);
    formats.push(kinds);
  });
  return { name: sheet.name, rows, formats };
}
