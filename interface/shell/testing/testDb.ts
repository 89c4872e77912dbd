// Helpers for tests that need a signed-up account or raw rows.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../data/db";

/** Inserts a bare account (no settings or warehouses) and returns its id. */
export async function insertUser(username: string, role = "admin", profileId: string | null = null): Promise<string> {
  const id = uuidv4();
  await execute(
    "INSERT INTO users (id, username, password_hash, display_name, role, permission_profile_id) VALUES (?, ?, 'x', ?, ?, ?)",
    [id, username, username, role, profileId],
  );
  return id;
}

export async function countRows(table: string, where = "1 = 1", params: (string | number | null)[] = []): Promise<number> {
  const rows = await query<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table} WHERE ${where}`, params);
  return Number(rows[0]?.n ?? 0);
}

/** Inserts one raw row, its columns named by the object's keys. */
export async function insertRow(table: string, row: Record<string, string | number | null>): Promise<void> {
  const keys = Object.keys(row);
  await execute(`INSERT INTO ${table} (${keys.join(", ")}) VALUES (${keys.map(() => "?").join(", ")})`, Object.values(row));
}

/** True when any file of the database in `appData` (main, WAL, shared memory) holds `text`. */
export function databaseHolds(appData: string, text: string): boolean {
  const needle = Buffer.from(text, "utf8");
  return readdirSync(appData)
    .filter((f) => f.startsWith("quorvane.db"))
    .some((f) => readFileSync(join(appData, f)).includes(needle));
}
