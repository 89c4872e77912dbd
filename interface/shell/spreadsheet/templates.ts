// Blank sheets with headers and one sample row, for users to fill in and import.
import { exportWorkbook, type ExportOptions, type SheetRow } from "./exportWorkbook";
import type { ImportSchema } from "./types";

/** One sheet with the headers and a sample row; named base + ".xlsx", without a date. */
export function exportTemplate(
  baseName: string, name: string, headers: string[], sample: SheetRow, widths: number[], options: ExportOptions = {},
): Promise<string | null> {
  const fileName = baseName.endsWith(".xlsx") ? baseName : `${baseName}.xlsx`;
  const row: SheetRow = Object.fromEntries(headers.map((h) => [h, sample[h] ?? ""]));
  return exportWorkbook(fileName, [{ name, rows: [row], columnWidths: widths }], options);
}

/** The schema's headers in Polish or English (any other language gets Polish). */
export function templateParts(schema: ImportSchema, language: string) {
  const lang = language === "en" ? "en" : "pl";
  const headers = schema.fields.map((field) => field.templateHeader[lang]);
  const sample: SheetRow = {};
  schema.fields.forEach((field, i) => {
    const example = typeof field.example === "function" ? field.example() : field.example;
    sample[headers[i]] = example ?? "";
  });
  return { headers, sample, widths: schema.fields.map((field) => field.width ?? 16) };
}

export function downloadImportTemplate(schema: ImportSchema, language: string, options: ExportOptions = {}) {
  const { headers, sample, widths } = templateParts(schema, language);
  return exportTemplate(`${schema.key}_template`, schema.key, headers, sample, widths, options);
}
