// A page's search box in SQL: a row stays when the query occurs in one of its
// texts, in any letter case. Both the texts and the query are lowered in SQL by
// unicode_lower() (the host's function, over the whole of Unicode): one rule on
// both sides, so that a word typed as it is stored finds its row (the page's
// toLowerCase() turns İ into i + a combining dot and a final Σ into ς, which the
// host's lowering of the stored text never gives). SQLite's lower() would leave
// Ł, Ä or Ś as they are.
import { query, type SqlValue } from "./db";

/**
 * The query as the search compares it, before the lowering: empty when there is nothing
 * to search for. A NUL (pasted) is dropped: no stored text holds one.
 */
export const searchNeedle = (text: string) => text.replace(/\0/g, "").trim();

/** "The column expression holds the needle" (one parameter: the needle); the expression is fixed, never user input. */
export const holdsNeedle = (column: string) => `instr(unicode_lower(${column}), unicode_lower(?)) > 0`;

/**
 * The condition "one of these column expressions contains the needle" with its
 * parameters; columns are fixed expressions of the query, never user input.
 */
export function containsAny(columns: readonly string[], needle: string): { sql: string; params: SqlValue[] } {
  const sql = columns.map((c) => holdsNeedle(`COALESCE(${c}, '')`)).join(" OR ");
  return { sql: `(${sql})`, params: columns.map(() => needle) };
}

/** The ids of the account's rows of `table` whose name holds the needle (parameters: account, needle). */
export const idsNamedWith = (table: string) => `SELECT id FROM ${table} WHERE user_id = ? AND ${holdsNeedle("name")}`;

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
export const trigramRows = (index: "orders_text" | "sales_text" | "shipping_labels_text" | "contacts_text" | "documents_text", needle: string): Candidates => ({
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
export async function ownedRows(
  alias: string, accountId: string, candidates: Candidates | null, fewCandidates = FEW_CANDIDATES,
): Promise<{ sql: string; params: SqlValue[]; manyCandidates?: true }> {
  const all = { sql: `${alias}.user_id = ?`, params: [accountId] };
  if (!candidates) return all;
  const [counted] = await query<{ n: number }>(`SELECT COUNT(*) AS n FROM (${candidates.sql} LIMIT ${fewCandidates + 1})`, candidates.params);
  if (Number(counted?.n ?? 0) > fewCandidates) return { ...all, manyCandidates: true };
  return { sql: `+${alias}.user_id = ? AND ${alias}.rowid IN (${candidates.sql})`, params: [accountId, ...candidates.params] };
}

/** Below three letters no index narrows a search: it reads the account's newest rows only, at most about this many. */
export const SHORT_SEARCH_ROWS = 10_000;

/** A list's table as its search scope needs it. */
export interface SearchedTable {
  table: string;
  /** The table's alias in the list's statement. */
  alias: string;
  /** The indexed key (after the account) of the list's newest-first order, for a row alias: `julianday(c.created_at)`. */
  newest(alias: string): string;
  /**
   * The account's index of that key: the newest rows' edge is read along it by name, since with a
   * big table's statistics SQLite may rather sort the account's every row to find it.
   */
  index: string;
}

/** A picker's first matches, and how far its search looked (see `SearchScope`). */
export interface FoundChoices<T> {
  choices: T[];
  newestOnly: number | null;
  /** The newest rows only were searched because too many rows hold the word, not because it is short. */
  commonWord?: true;
}

/** The account test of a searched list, and how far the search looked. */
export interface SearchScope {
  sql: string;
  params: SqlValue[];
  /** Set when the needle's candidates were too many to read one by one: the test is the account's alone. */
  manyCandidates?: true;
  /**
   * The needle is too short for an index: the search looked at the newest so many rows only (null: at all
   * of them). Asked beside the list's own statement, which finds the edge of those rows itself.
   */
  newestOnly: Promise<number | null>;
}

const ALL_ROWS = Promise.resolve(null);

/** A page read within `scope`, saying, when it does, that the search looked at the newest rows only. */
export async function foundWithin<P extends { newestOnly?: number | null }>(found: P, scope: SearchScope): Promise<P> {
  const newestOnly = await scope.newestOnly;
  return newestOnly ? { ...found, newestOnly } : found;
}

/**
 * The rows a list's search reads: the candidates of its index when the needle has three
 * letters (see `ownedRows`, `fewCandidates` its bound); for one or two letters, which no trigram
 * narrows, the account's newest rows only, so that a letter that few texts hold does not walk
 * every row to say so.
 */
export async function searchScope(
  searched: SearchedTable, accountId: string, needle: string, candidates: (needle: string) => Candidates | null, fewCandidates = FEW_CANDIDATES,
): Promise<SearchScope> {
  if (trigramsIn(needle)) return { ...(await ownedRows(searched.alias, accountId, candidates(needle), fewCandidates)), newestOnly: ALL_ROWS };
  if (!needle) return { sql: `${searched.alias}.user_id = ?`, params: [accountId], newestOnly: ALL_ROWS };
  return newestRowsScope(searched, accountId);
}

/** The account test of a search that reads the account's newest SHORT_SEARCH_ROWS rows only (all of them on a smaller account). */
export function newestRowsScope(searched: SearchedTable, accountId: string): SearchScope {
  const all = { sql: `${searched.alias}.user_id = ?`, params: [accountId] };
  // The edge is a subquery of the statement, which SQLite reads once, so a keystroke waits for one
  // answer, not for the edge's before the rows'. Fewer rows than the bound have no edge: all are read.
  const key = searched.newest(searched.table);
  const edge = `(SELECT ${key} FROM ${searched.table} INDEXED BY ${searched.index} WHERE user_id = ? ORDER BY ${key} DESC LIMIT 1 OFFSET ${SHORT_SEARCH_ROWS - 1})`;
  // A failure of this question is the statement's own, which says so.
  const newestOnly = query<{ bounded: number }>(`SELECT ${edge} IS NOT NULL AS bounded`, [accountId])
    .then(([row]) => (row?.bounded ? SHORT_SEARCH_ROWS : null), () => null);
  return { sql: `${all.sql} AND ${searched.newest(searched.alias)} >= COALESCE(${edge}, 0)`, params: [accountId, accountId], newestOnly };
}
