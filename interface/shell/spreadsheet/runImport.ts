// Import of a picked workbook into the signed-in account's table, all rows in one transaction.
import { v4 as uuidv4 } from "uuid";
import { query, transaction } from "../data/db";
import { open } from "../host/dialog";
import { FileTooLargeError, readFileInParts, stat } from "../host/fs";
import { existingRowsQuery, insertStatements, isSupportedSchema, mapRecords, withoutExistingRows, type NumberedRecord } from "./importRows";
import { readSheetRecords, readSheetRows } from "./readWorkbook";
import { checkWorkbook, MAX_WORKBOOK_BYTES, workbookTooLarge } from "./workbookLimits";
import type { ImportResult, ImportSchema, SheetRecord } from "./types";

const OPEN_FILTER = { name: "Excel", extensions: ["xlsx", "xls"] };

/** Where an import is: the file read (bytes), checked and parsed (share 0..1), rows written. */
export type ImportProgress =
  | { stage: "reading"; done: number; total: number }
  | { stage: "checking"; done: number; total: 1 }
  | { stage: "parsing" }
  | { stage: "writing"; done: number; total: number };

export interface ProgressOptions {
  onProgress?(progress: ImportProgress): void;
  /** Cancels the import between its steps; nothing is written then, and the call rejects with the signal's reason. */
  signal?: AbortSignal;
}

/** The path of one file the user picks, or null when the dialog was cancelled. */
async function pickExcelPath(): Promise<string | null> {
  const picked: unknown = await open({ multiple: false, filters: [OPEN_FILTER] });
  return typeof picked === "string" && picked !== "" ? picked : null;
}

/**
 * The workbook's bytes, refused before reading when the file is past the size an import
 * takes, and checked (unpacked size, rows) before the spreadsheet library sees them.
 */
async function readCheckedWorkbook(path: string, options: ProgressOptions): Promise<Uint8Array> {
  const { size } = await stat(path);
  if (size > MAX_WORKBOOK_BYTES) throw workbookTooLarge(size);
  let bytes: Uint8Array;
  try {
    bytes = await readFileInParts(path, {
      maxBytes: MAX_WORKBOOK_BYTES,
      signal: options.signal,
      onProgress: (done, total) => options.onProgress?.({ stage: "reading", done, total }),
    });
  } catch (error) {
    // The file grew past the bound after it was measured.
    if (error instanceof FileTooLargeError) throw workbookTooLarge(error.size);
    throw error;
  }
  await checkWorkbook(bytes, {
    signal: options.signal,
    onProgress: (done) => options.onProgress?.({ stage: "checking", done, total: 1 }),
  });
  options.onProgress?.({ stage: "parsing" });
  return bytes;
}

export async function pickExcelRows(options: ProgressOptions = {}): Promise<SheetRecord[] | null> {
  const path = await pickExcelPath();
  return path === null ? null : readSheetRecords(await readCheckedWorkbook(path, options));
}

export interface ImportOptions extends ProgressOptions {
  /** Where the records come from (default: a file picked in the open dialog). */
  pick?: () => Promise<NumberedRecord[] | null>;
  newId?: () => string;
}

/**
 * Reads, checks and inserts. Rows that fail their checks, and rows the account already has,
 * are reported and skipped; the others are written together, so a failing (or cancelled)
 * write leaves the table as it was.
 */
export async function runExcelImport(schema: ImportSchema, userId: string, options: ImportOptions = {}): Promise<ImportResult | null> {
  if (!isSupportedSchema(schema.key)) throw new Error(`Unsupported schema: ${schema.key}`);
  if (!userId) throw new Error("An import needs a signed-in account");
  const { signal, onProgress } = options;
  const pick = options.pick ?? (async () => {
    const path = await pickExcelPath();
    return path === null ? null : readSheetRows(await readCheckedWorkbook(path, options));
  });
  // The account's rows are read before the file: once the rows are read, the next step is writing.
  const read = existingRowsQuery(schema.key, userId);
  const existing = read ? await query<Record<string, string | number | null>>(read.sql, read.params) : [];
  const records = await pick();
  if (records === null) return null;
  signal?.throwIfAborted();
  const mapped = withoutExistingRows(schema.key, mapRecords(schema, records), existing);
  const statements = insertStatements(schema.key, mapped.rows, options.newId ?? uuidv4, userId);
  const result: ImportResult = { inserted: 0, skipped: mapped.skipped, errors: mapped.errors };
  if (statements.length === 0) return result;
  const total = mapped.rows.length;
  let written = 0;
  onProgress?.({ stage: "writing", done: 0, total });
  try {
    await transaction(statements, (index) => {
      // Throwing here rolls the whole import back.
      signal?.throwIfAborted();
      written += statements[index].rows;
      onProgress?.({ stage: "writing", done: written, total });
    });
    result.inserted = total;
  } catch (error) {
    if (signal?.aborted) throw signal.reason;
    const cause = error instanceof Error ? error.message : String(error);
    const rows = mapped.rows.map((r) => r.rowNumber);
    result.skipped += total;
    result.errors.push({ key: "common.importNotWritten", params: { from: rows[0], to: rows[rows.length - 1], cause } });
  }
  return result;
}
