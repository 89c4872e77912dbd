// Numbering counters: one per account, document type and local calendar
// year. A step of the counter is a single upsert, so two documents numbered
// at once can never draw the same number.
import { v4 as uuidv4 } from "uuid";
import { query, type SqlValue, type TransactionStatement } from "../shell/data/db";
import { DEFAULT_NUMBER_PATTERN, formatDocumentNumber, numberPrefix, numberingYear } from "./documentNumber";

export interface SequenceKey {
  accountId: string;
  type: string;
  year: number;
  /** The prefix this call numbers under (a counter's pattern decides where it goes). */
  prefix: string;
}

export function sequenceKey(accountId: string, type: string, prefix: string | undefined, now: Date): SequenceKey {
  return { accountId, type, year: numberingYear(now), prefix: prefix || numberPrefix(type) };
}

const STEP_SQL = `INSERT INTO document_sequences (id, user_id, doc_type, prefix, year, last_number, format_pattern)
  VALUES (?, ?, ?, ?, ?, 1, ?)
  ON CONFLICT (user_id, doc_type, year) DO UPDATE SET last_number = last_number + 1`;

/** Advances the counter (creating it at 1 for a new year); for use inside a transaction. */
export function sequenceStepStatement(key: SequenceKey): TransactionStatement {
  return { sql: STEP_SQL, params: [uuidv4(), key.accountId, key.type, key.prefix, key.year, DEFAULT_NUMBER_PATTERN] };
}

/** Takes the next number of the counter and gives it formatted, such as FV/001/2026. */
export async function nextDocumentNumber(
  accountId: string,
  type: string,
  prefix?: string,
  options: { now?: Date } = {},
): Promise<string> {
  const key = sequenceKey(accountId, type, prefix, options.now ?? new Date());
  const step = sequenceStepStatement(key);
  const rows = await query<{ last_number: number; format_pattern: string }>(
    `${step.sql} RETURNING last_number, format_pattern`,
    step.params,
  );
  const row = rows[0];
  if (!row) throw new Error("document counter was not advanced");
  return formatDocumentNumber(row.format_pattern, key.prefix, Number(row.last_number), key.year);
}

// SQL twin of formatDocumentNumber: replaces the first occurrence only.
const replaceFirst = (expr: string, placeholder: string, value: string) =>
  `CASE WHEN instr(${expr}, '${placeholder}') > 0 THEN substr(${expr}, 1, instr(${expr}, '${placeholder}') - 1) || ${value} ` +
  `|| substr(${expr}, instr(${expr}, '${placeholder}') + ${placeholder.length}) ELSE ${expr} END`;

/**
 * Inserts a documents row whose doc_number is formatted from the counter as
 * it stands inside the same transaction, right after sequenceStepStatement:
 * the number and the document are stored, or undone, together.
 */
export function numberedDocumentInsert(key: SequenceKey, row: Record<string, SqlValue>): TransactionStatement {
  return numberedInsert("documents", "doc_number", key, row);
}

/** The same for another numbered record: an order and its order_number. */
export function numberedInsert(
  table: "documents" | "orders", numberColumn: "doc_number" | "order_number", key: SequenceKey, row: Record<string, SqlValue>,
): TransactionStatement {
  const columns = Object.keys(row);
  return {
    sql: `WITH s AS (SELECT format_pattern AS p, last_number AS n, year AS y FROM document_sequences
                      WHERE user_id = ? AND doc_type = ? AND year = ?),
         a AS (SELECT ${replaceFirst("p", "{prefix}", "?")} AS p, n, y FROM s),
         b AS (SELECT ${replaceFirst("p", "{number}", "printf('%03d', n)")} AS p, y FROM a),
         c AS (SELECT ${replaceFirst("p", "{year}", "CAST(y AS TEXT)")} AS p FROM b)
       INSERT INTO ${table} (${columns.join(", ")}, ${numberColumn}) SELECT ${columns.map(() => "?").join(", ")}, p FROM c`,
    params: [key.accountId, key.type, key.year, key.prefix, ...columns.map((c) => row[c])],
  };
}
