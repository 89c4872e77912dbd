// The spreadsheet library is large (about 900 KB of script): it loads when a workbook is
// first written or read, not with the page that offers the export or the import.
import type ExcelJS from "exceljs";

/** An empty workbook, the library loaded on first use. */
export async function newWorkbook(): Promise<ExcelJS.Workbook> {
  const { default: library } = await import("exceljs");
  return new library.Workbook();
}
