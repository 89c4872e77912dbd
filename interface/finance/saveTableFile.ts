// Saving rows of cells as an XLSX workbook or a CSV file, where the user
// chooses in the save dialog; the chosen extension decides the format.
import { newWorkbook } from "../shell/spreadsheet/newWorkbook";
import { save } from "../shell/host/dialog";
import { writeFile } from "../shell/host/fs";
import { sheetName } from "../shell/spreadsheet";
import type { SheetCell } from "./rendering/documentSheetRows";

export type TableCell = SheetCell | undefined;

// A text a spreadsheet program would take for a formula.
const FORMULA_START = /^[=+\-@\t\r]/;

/**
 * A cell as CSV text. Cells holding the separator, a quote or a line break
 * are quoted (quotes doubled), so that the file reads back with the same
 * rows and cells. A text beginning as a formula does is written with a
 * leading ' and quoted, so that it opens as the text it is; numbers and every
 * other cell are written as they stand.
 */
export function csvCell(value: TableCell): string {
  if (value === null || value === undefined) return "";
  const text = String(value);
  if (typeof value === "string" && FORMULA_START.test(text)) return `"'${text.replace(/"/g, '""')}"`;
  return /[;"\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function csvText(rows: readonly (readonly TableCell[])[]): string {
  return rows.map((row) => row.map(csvCell).join(";")).join("\r\n");
}

export async function xlsxBytes(name: string, rows: readonly (readonly TableCell[])[], columnWidths: readonly number[] = []): Promise<Uint8Array> {
  const workbook = await newWorkbook();
  const sheet = workbook.addWorksheet(sheetName(name));
  for (const row of rows) sheet.addRow(row.map((cell) => cell ?? null));
  columnWidths.forEach((width, i) => {
    sheet.getColumn(i + 1).width = width;
  });
  return new Uint8Array(await workbook.xlsx.writeBuffer());
}

/** Asks for a path and writes the file; true when written, false when the dialog was cancelled. */
export async function saveTableFile(
  baseName: string,
  name: string,
  rows: readonly (readonly TableCell[])[],
  columnWidths: readonly number[] = [],
): Promise<boolean> {
  const path = await save({
    defaultPath: `${baseName}.xlsx`,
    filters: [{ name: "Excel", extensions: ["xlsx"] }, { name: "CSV", extensions: ["csv"] }],
  });
  if (typeof path !== "string" || path === "") return false;
  const bytes = /\.csv$/i.test(path) ? new TextEncoder().encode(csvText(rows)) : await xlsxBytes(name, rows, columnWidths);
  await writeFile(path, bytes);
  return true;
}
