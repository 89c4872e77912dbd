// Helpers for tests that pin how a page's reads are planned: the statements an action
// sends, the steps SQLite plans for each, with and without the statistics of ANALYZE.
import { execute, getDb, query, type SqlValue } from "../data/db";

export type SentStatement = [sql: string, params: SqlValue[]];

/** The SELECT statements `action` sends through the data layer, in order. */
export async function statementsOf(action: () => Promise<unknown>): Promise<SentStatement[]> {
  const handle = await getDb();
  const select = handle.select;
  const sent: SentStatement[] = [];
  handle.select = (sql, params) => {
    sent.push([sql, params ?? []]);
    return select(sql, params);
  };
  try {
    await action();
  } finally {
    handle.select = select;
  }
  return sent;
}

/** The planned steps of a statement ("SEARCH c USING INDEX …", "USE TEMP B-TREE FOR ORDER BY", …). */
export async function planOf(sql: string, params: SqlValue[]): Promise<string[]> {
  return (await query<{ detail: string }>(`EXPLAIN QUERY PLAN ${sql}`, params)).map((r) => r.detail);
}

// What ANALYZE measured in a test's small file, as a farm would have it: each table a
// thousand times longer and each group of equal keys a thousand times larger (a unique
// key stays unique), so that no table looks small enough to be read whole.
const FARM_SCALE = 1000;
const asFarm = (stat: string) =>
  stat.split(" ").map((word, i) => (/^\d+$/.test(word) && (i === 0 || Number(word) > 1) ? String(Number(word) * FARM_SCALE) : word)).join(" ");

/**
 * Runs `check` on the file as users have it (no statistics: real files are never
 * analysed) and again with statistics of a big farm (what ANALYZE measured in the
 * test's file, scaled up); the statistics are removed afterwards, so later tests
 * plan as before.
 */
export async function withAndWithoutStatistics(check: (statistics: boolean) => Promise<void>): Promise<void> {
  await check(false);
  await execute("ANALYZE");
  try {
    for (const row of await query<{ tbl: string; idx: string | null; stat: string }>("SELECT tbl, idx, stat FROM sqlite_stat1")) {
      await execute("UPDATE sqlite_stat1 SET stat = ? WHERE tbl = ? AND idx IS ?", [asFarm(row.stat), row.tbl, row.idx]);
    }
    await execute("ANALYZE sqlite_schema");
    await check(true);
  } finally {
    await execute("DELETE FROM sqlite_stat1");
    // Makes the planner read the emptied table again.
    await execute("ANALYZE sqlite_schema");
  }
}
