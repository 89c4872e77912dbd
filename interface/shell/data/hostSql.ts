// The only place where the data layer meets the host: the SQL facility's four
// operations, called through the host client.
import { invoke } from "../host";

export type SqlValue = string | number | null;
export type Row = Record<string, unknown>;
export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export const sqlFacility = {
  load: (db: string) => invoke<unknown>("sql|load", { db }),
  select: (db: string, query: string, values: SqlValue[]) =>
    invoke<Row[]>("sql|select", { db, query, values }),
  execute: (db: string, query: string, values: SqlValue[]) =>
    invoke<ExecuteResult>("sql|execute", { db, query, values }),
  close: (db: string) => invoke<unknown>("sql|close", { db }),
};
