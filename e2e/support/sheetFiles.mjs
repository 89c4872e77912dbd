// Workbooks as a suite reads them back: every cell of the first sheet, dates as
// dates, so an export, an import and a second export can be compared cell by cell;
// and an export as LibreOffice Calc saves it again.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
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

/**
 * The workbook as LibreOffice Calc saves it after opening it, as a user who edits an export
 * before importing it back would: its own writer, its own cell types. Returns the new file's path.
 */
export async function resavedByCalc(path) {
  const dir = mkdtempSync(join(tmpdir(), "quorvane-calc-"));
  const profile = join(dir, "profile");
  const out = join(dir, "out");
  // Converting to the same format needs a filter name; "Calc MS Excel 2007 XML" is Calc's .xlsx writer.
  const run = spawnSync("soffice", [
    `-env:UserInstallation=file://${profile}`, "--headless", "--norestore", "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out, path,
  ], { encoding: "utf8", timeout: 120_000 });
  if (run.error) throw new Error(`LibreOffice Calc (soffice) could not run: ${run.error.message}`);
  const saved = join(out, basename(path));
  if (run.status !== 0 || !existsSync(saved)) throw new Error(`soffice did not save ${path}: ${run.stdout}${run.stderr}`);
  return saved;
}
