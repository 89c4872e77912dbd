// One page of an account's rows, newest first by a timestamp column that holds
// both stored forms (the database's "YYYY-MM-DD HH:MM:SS" and ISO text with "Z").
// The instants are compared as instants; only row numbers and sort keys are
// sorted, so a page of a large table is not read row by row in full.
import { query, type PageResult, type Row } from "../shell/data/db";

export interface PagedByInstant {
  table: "orders" | "sales";
  column: "created_at" | "sold_at";
  /** Columns added to every row, from a LEFT JOIN written against the alias "t". */
  extra?: { select: string; join: string };
}

export async function pageByInstant<T extends Row>(spec: PagedByInstant, accountId: string, page: number, pageSize: number): Promise<PageResult<T>> {
  const { table, column, extra } = spec;
  const offset = (Math.max(1, page) - 1) * pageSize;
  const [rows, counted] = await Promise.all([
    query<T>(
      `SELECT t.*${extra ? `, ${extra.select}` : ""}
         FROM (SELECT rowid AS r, julianday(${column}) AS k FROM ${table} WHERE user_id = ? ORDER BY k DESC, r DESC LIMIT ? OFFSET ?) p
         JOIN ${table} t ON t.rowid = p.r ${extra ? extra.join : ""}
        ORDER BY p.k DESC, p.r DESC`,
      [accountId, pageSize, offset],
    ),
    query<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table} WHERE user_id = ?`, [accountId]),
  ]);
  return { rows, total: Number(counted[0]?.n ?? 0) };
}
