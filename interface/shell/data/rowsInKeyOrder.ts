// A list sorted by a chosen column reads its order over the few columns that
// decide it, then the page's rows by their ids: sorting every row with all its
// columns and joined names would carry each one through the sort.
import type { PageResult, Row, SqlValue } from "./db";

/**
 * The condition reading the account's rows of `alias` with the page's ids (parameters: the
 * account, then the ids): each one by its key, the account checked on the row found. Along
 * the account's index it would read every row of the account to find the page's.
 */
export const BY_IDS = (alias: string, placeholders: string) => `+${alias}.user_id = ? AND ${alias}.id IN (${placeholders})`;

/**
 * The page's rows, read by `read` for the ids of `keys` (the page as sorted),
 * in the keys' order; a row deleted in between is left out.
 */
export async function rowsInKeyOrder<T extends Row & { id: string }>(
  keys: PageResult<{ id: string }>,
  read: (ids: SqlValue[], placeholders: string) => Promise<T[]>,
): Promise<PageResult<T>> {
  if (keys.rows.length === 0) return { ...keys, rows: [] };
  const rows = await read(keys.rows.map((k) => k.id), keys.rows.map(() => "?").join(", "));
  const byId = new Map(rows.map((r) => [r.id, r]));
  return { ...keys, rows: keys.rows.flatMap((k) => byId.get(k.id) ?? []) };
}
