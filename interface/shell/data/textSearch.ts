// A page's search box in SQL: a row stays when the lower-cased query occurs in
// one of its texts. unicode_lower() (the host's SQL function) lowers every
// letter as the page's toLocaleLowerCase() does; SQLite's lower() would leave
// Ł, Ä or Ś as they are.
import type { SqlValue } from "./db";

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
