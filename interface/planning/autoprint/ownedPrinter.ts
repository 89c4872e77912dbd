// Continuous-printing rows carry no account of their own: they belong to the
// account of their printer, so every read and write goes through it.
import { query } from "../../shell/data";

export interface OwnedPrinter {
  id: string;
  name: string | null;
}

/** The account's printer, or an error naming the id when the account has no such printer. */
export async function requireOwnedPrinter(userId: string, printerId: string): Promise<OwnedPrinter> {
  if (!userId) throw new Error("An account is needed for continuous printing");
  const id = String(printerId ?? "").trim();
  if (!id) throw new Error("A printer is needed");
  const rows = await query<{ id: string; name: string | null }>("SELECT id, name FROM printers WHERE id = ? AND user_id = ?", [
    id,
    userId,
  ]);
  if (!rows[0]) throw new Error(`Printer not found: ${id}`);
  return rows[0];
}

/** SQL condition: the printer column `column` names one of the account's printers (one parameter: the account). */
export function ownedPrinterCondition(column: string): string {
  return `${column} IN (SELECT id FROM printers WHERE user_id = ?)`;
}
