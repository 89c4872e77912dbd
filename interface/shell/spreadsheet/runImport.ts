// Import of a picked workbook into the signed-in account's table, all rows in one transaction.
import { v4 as uuidv4 } from "uuid";
import { transaction } from "../data/db";
import { open } from "../host/dialog";
import { readFile } from "../host/fs";
import { insertStatement, isSupportedSchema, mapRecords, type NumberedRecord } from "./importRows";
import { readSheetRecords, readSheetRows } from "./readWorkbook";
import type { ImportResult, ImportSchema, SheetRecord } from "./types";

const OPEN_FILTER = { name: "Excel", extensions: ["xlsx", "xls"] };

/** The bytes of one file the user picks, or null when the dialog was cancelled. */
async function pickExcelBytes(): Promise<Uint8Array | null> {
  const picked: unknown = await open({ multiple: false, filters: [OPEN_FILTER] });
  if (typeof picked !== "string" || picked === "") return null;
  return readFile(picked);
}

export async function pickExcelRows(): Promise<SheetRecord[] | null> {
  const bytes = await pickExcelBytes();
  return bytes === null ? null : readSheetRecords(bytes);
}

export interface ImportOptions {
  /** Where the records come from (default: a file picked in the open dialog). */
  pick?: () => Promise<NumberedRecord[] | null>;
  newId?: () => string;
}

/**
 * Reads, checks and inserts. Rows that fail their checks are reported and skipped; the
 * others are written together, so a failing write leaves the table as it was and says so.
 */
export async function runExcelImport(schema: ImportSchema, userId: string, options: ImportOptions = {}): Promise<ImportResult | null> {
  if (!isSupportedSchema(schema.key)) throw new Error(`Unsupported schema: ${schema.key}`);
  if (!userId) throw new Error("An import needs a signed-in account");
  const pick = options.pick ?? (async () => {
    const bytes = await pickExcelBytes();
    return bytes === null ? null : readSheetRows(bytes);
  });
  const records = await pick();
  if (records === null) return null;
  const mapped = mapRecords(schema, records);
  const newId = options.newId ?? uuidv4;
  const statements = mapped.rows.map((row) => insertStatement(schema.key, row, newId(), userId));
  const result: ImportResult = { inserted: 0, skipped: mapped.skipped, errors: mapped.errors };
  if (statements.length === 0) return result;
  try {
    await transaction(statements);
    result.inserted = statements.length;
  } catch (error) {
    const cause = error instanceof Error ? error.message : String(error);
    const rows = mapped.rows.map((r) => r.rowNumber);
    result.skipped += statements.length;
    result.errors.push(`Rows ${rows[0]}–${rows[rows.length - 1]}: not imported, nothing was written: ${cause}`);
  }
  return result;
}
