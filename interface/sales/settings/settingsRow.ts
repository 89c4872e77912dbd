// The account's `settings` row as the pricing desk reads and writes it. Column
// names come only from the fixed lists of the callers, never from the screen.
import { execute, query, transaction, type Row, type SqlValue } from "../../shell/data";

const COLUMN = /^[a-z_][a-z0-9_]*$/;

/** The whole row of the account, or null when it has none. */
export async function readSettingsRow(userId: string): Promise<Row | null> {
  const rows = await query("SELECT * FROM settings WHERE user_id = ? LIMIT 1", [userId]);
  return rows[0] ?? null;
}

/**
 * Writes the columns to the account's row, making the row first when it is
 * missing (every other column then takes its default), in one transaction:
 * a save never reports success for a row that is not there.
 */
export async function writeSettingsColumns(userId: string, values: Record<string, SqlValue>): Promise<void> {
  const columns = Object.keys(values);
  for (const column of columns) if (!COLUMN.test(column)) throw new Error(`not a settings column: ${column}`);
  if (columns.length === 0) {
    await execute("INSERT OR IGNORE INTO settings (user_id) VALUES (?)", [userId]);
    return;
  }
  const [, update] = await transaction([
    { sql: "INSERT OR IGNORE INTO settings (user_id) VALUES (?)", params: [userId] },
    {
      sql: `UPDATE settings SET ${columns.map((c) => `${c} = ?`).join(", ")} WHERE user_id = ?`,
      params: [...columns.map((c) => values[c]), userId],
    },
  ]);
  if (update.rowsAffected !== 1) throw new Error("settings row of the account was not written");
}

/** A stored value as a number, or the fallback when it is absent or not a number. */
export function storedNumber(row: Row | null, column: string, fallback: number): number {
  const value = row?.[column];
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(n) ? n : fallback;
}
