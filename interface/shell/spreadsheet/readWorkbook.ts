// The first sheet of an XLSX workbook as records keyed by the texts of its first row.
import type ExcelJS from "exceljs";
import { newWorkbook } from "./newWorkbook";
import type { NumberedRecord } from "./importRows";
import type { CellValue, SheetRecord } from "./types";
import { WorkbookRefusal } from "./workbookLimits";

/** A cell as one plain value: rich text joined, a formula's cached result, a link's text. */
export function cellValue(value: ExcelJS.CellValue | undefined): CellValue {
  if (value === null || value === undefined || value === "") return null;
  if (typeof value === "string" || typeof value === "number" || typeof value === "boolean") return value;
  if (value instanceof Date) return value;
  if (typeof value === "object") {
    if ("richText" in value) return value.richText.map((part) => part.text).join("") || null;
    if ("formula" in value || "sharedFormula" in value) return cellValue((value as { result?: ExcelJS.CellValue }).result);
    if ("hyperlink" in value) return cellValue((value as { text?: ExcelJS.CellValue }).text);
    if ("error" in value) return String(value.error);
  }
  return null;
}

/** Records with their sheet row numbers; rows whose cells are all empty are dropped. */
export async function readSheetRows(bytes: Uint8Array): Promise<NumberedRecord[]> {
  const workbook = await newWorkbook();
  try {
    await workbook.xlsx.load(bytes as unknown as ArrayBuffer);
  } catch (error) {
    // The reader's own words ("1:677: undefined entity.") are English and
    // name no part: the page says it in its language.
    console.warn("Workbook not read:", error);
    throw new WorkbookRefusal(
      `The workbook cannot be read: one of its parts is not valid spreadsheet XML (${error instanceof Error ? error.message : String(error)})`,
      "common.workbookUnreadable",
    );
  }
  const sheet = workbook.worksheets[0];
  if (!sheet) return [];
  const headers = new Map<number, string>();
  sheet.getRow(1).eachCell({ includeEmpty: false }, (cell, column) => {
    const value = cellValue(cell.value);
    const text = value instanceof Date ? value.toISOString() : value === null ? "" : String(value).trim();
    if (text !== "") headers.set(column, text);
  });
  const out: NumberedRecord[] = [];
  sheet.eachRow({ includeEmpty: false }, (row, rowNumber) => {
    if (rowNumber === 1) return;
    const record: SheetRecord = {};
    let any = false;
    for (const [column, header] of headers) {
      const value = cellValue(row.getCell(column).value);
      // Two columns under one header: the first filled one counts.
      if (record[header] === undefined || record[header] === null) record[header] = value;
      if (value !== null) any = true;
    }
    if (any) out.push({ rowNumber, record });
  });
  return out;
}

export async function readSheetRecords(bytes: Uint8Array): Promise<SheetRecord[]> {
  return (await readSheetRows(bytes)).map((r) => r.record);
}
