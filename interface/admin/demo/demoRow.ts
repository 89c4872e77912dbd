// One sample row and the statement that writes it.
import type { SqlValue, TransactionStatement } from "../../shell/data/db";

export interface DemoRow {
  table: string;
  values: Record<string, SqlValue>;
}

/** An INSERT for the row; table and column names are this module's own constants. */
export function insertStatement(row: DemoRow): TransactionStatement {
  const columns = Object.keys(row.values);
  return {
    sql: `INSERT INTO ${row.table} (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
    params: columns.map((c) => row.values[c]),
  };
}
