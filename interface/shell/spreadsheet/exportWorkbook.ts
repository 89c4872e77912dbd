// Lists leave the program as XLSX workbooks, saved where the user picks in the save dialog.
import { DATE_FORMAT, SheetTime, TIME_FORMAT } from "./dateCells";
import { newWorkbook } from "./newWorkbook";
import { saveBytesThroughDialog } from "./saveFile";

/** A Date is written as a date cell, a SheetTime as a date-and-time cell. */
export type SheetRow = Record<string, string | number | boolean | Date | SheetTime | null | undefined>;

export interface SheetSpec {
  name: string;
  rows: SheetRow[];
  columnWidths?: number[];
}

export interface ExportOptions {
  /** The calendar date put into the file name (default: today, local time). */
  today?: string;
  /** Where the bytes go (default: the save dialog and the file facility); false means cancelled. */
  save?: (fileName: string, bytes: Uint8Array) => void | boolean | Promise<void | boolean>;
}

export const XLSX_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

/** Sheet names are at most 31 characters and may not hold / \ ? * : [ ]. */
export function sheetName(name: string): string {
  // A workbook refuses a sheet without a name.
  return name.slice(0, 31).replace(/[/\\?*:[\]]/g, "_") || "Sheet1";
}

export function localToday(now = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

export function exportFileName(baseName: string, today: string): string {
  return baseName.endsWith(".xlsx") ? baseName : `${baseName}_${today}.xlsx`;
}

/** The workbook as bytes: one sheet per spec, columns in order of first appearance, bold headers. */
export async function workbookBytes(sheets: SheetSpec[]): Promise<Uint8Array> {
  const workbook = await newWorkbook();
  for (const spec of sheets) {
    const sheet = workbook.addWorksheet(sheetName(spec.name));
    const keys: string[] = [];
    for (const row of spec.rows) for (const key of Object.keys(row)) if (!keys.includes(key)) keys.push(key);
    sheet.columns = keys.map((key, i) => ({ header: key, key, width: spec.columnWidths?.[i] ?? Math.max(12, key.length + 2) }));
    if (keys.length > 0) sheet.getRow(1).font = { bold: true };
    for (const row of spec.rows) {
      const added = sheet.addRow(keys.map((key) => {
        const value = row[key] ?? null;
        return value instanceof SheetTime ? value.at : value;
      }));
      keys.forEach((key, i) => {
        const value = row[key];
        if (value instanceof Date || value instanceof SheetTime) added.getCell(i + 1).numFmt = value instanceof SheetTime ? TIME_FORMAT : DATE_FORMAT;
      });
    }
  }
  return new Uint8Array(await workbook.xlsx.writeBuffer());
}

/** Writes the sheets and hands the file on; resolves with the file name, or null when cancelled. */
export async function exportWorkbook(baseName: string, sheets: SheetSpec[], options: ExportOptions = {}): Promise<string | null> {
  const fileName = exportFileName(baseName, options.today ?? localToday());
  const bytes = await workbookBytes(sheets);
  const saved = await (options.save ?? saveBytesThroughDialog)(fileName, bytes);
  return saved === false ? null : fileName;
}

export function exportToExcel(
  baseName: string, name: string, rows: SheetRow[], columnWidths?: number[], options: ExportOptions = {},
): Promise<string | null> {
  return exportWorkbook(baseName, [{ name, rows, columnWidths }], options);
}
