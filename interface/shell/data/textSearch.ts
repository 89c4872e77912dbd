// A page's search box in SQL: a row stays when the lower-cased query occurs in
// one of its texts. unicode_lower() (the host's SQL function) lowers every
// letter as the page's toLocaleLowerCase() does; SQLite's lower() would leave
// Ł, Ä or Ś as they are.
import { query, type SqlValue } from "./db";

/** The query as the search compares it; empty when there is nothing to search for. */
export const searchNeedle = (text: string) => text.trim().toLocaleLowerCase();

/**
 * The condition "one of these column expressions contains the needle" with its
 * parameters; columns are fixed expressions of the query, never user input.
 */
export function containsAny(columns: readonly string[], needle: string): { sql: string; params: SqlValue[] } {
  const sql = columns.map((c) => `instr(unicode_lower(COALESCE(${c}, '')), ?) > 0`).join(" OR ");
  return { sql: `(${sql})`, params: columns.map(() => needle) };
}

/** The ids of the account's rows of `table` whose name holds the needle (parameters: account, needle). */
export const idsNamedWith = (table: string) => `SELECT id FROM ${table} WHERE user_id = ? AND instr(unicode_lower(name), ?) > 0`;

/**
 * Candidate rowids of `searched`: the account's rows whose `column` points at a row of
 * `table` named with the needle, each found through the column's index (parameters:
 * account, needle, account).
 */
export const rowsPointingAtNamed = (searched: string, column: string, table: string) =>
  `SELECT rowid FROM ${searched} WHERE ${column} IN (${idsNamedWith(table)}) AND +user_id = ?`;

/**
 * A search's candidates: a statement naming the rowids of the searched table
 * that may match (every row that does, perhaps some that do not), from indexes.
 */
export interface Candidates { sql: string; params: SqlValue[] }

/** The rows of a trigram index (see the migrations' text indexes) whose texts may hold the needle. */
export const trigramRows = (index: "orders_text" | "sales_text" | "shipping_labels_text" | "contacts_text", needle: string): Candidates => ({
  sql: `SELECT rowid FROM ${index} WHERE ${index} MATCH trigram_query(?)`, params: [needle],
});

/** Whether a trigram index can narrow a search for the needle: it needs three letters. */
export const trigramsIn = (needle: string) => [...needle].length >= 3;

// Up to this many candidates are read one by one and sorted; beyond it the word is
// common and walking the account's rows in the page's order meets a page of them soon.
export const FEW_CANDIDATES = 5_000;

/**
 * The account test of a searched list: `alias.user_id = ?`, or, when the candidates
 * are few, those rows only (the account index left aside, so they are what the
 * statement reads). The search's own condition still decides which rows match.
 */
export async function ownedRows(alias: string, accountId: string, candidates: Candidates | null): Promise<{ sql: string; params: SqlValue[] }> {
  const all = { sql: `${alias}.user_id = ?`, params: [accountId] };
  if (!candidates) return all;
  const [counted] = await query<{ n: number }>(`SELECT COUNT(*) AS n FROM (${candidates.sql} LIMIT ${FEW_CANDIDATES + 1})`, candidates.params);
  if (Number(counted?.n ?? 0) > FEW_CANDIDATES) return all;
  return { sql: `+${alias}.user_id = ? AND ${alias}.rowid IN (${candidates.sql})`, params: [accountId, ...candidates.params] };
}
