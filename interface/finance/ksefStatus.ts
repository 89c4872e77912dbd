// What the navigation needs to know of e-invoicing: whether the account has it
// switched on, and how many of its invoices wait in the send queue.
import { query } from "../shell/data/db";

export async function isKsefEnabled(userId: string): Promise<boolean> {
  const rows = await query<{ enabled: number }>("SELECT enabled FROM ksef_config WHERE user_id = ? LIMIT 1", [userId]);
  return Number(rows[0]?.enabled) === 1;
}

/** Queued invoices of the account (the queue itself names no account; its documents do). */
export async function countQueuedKsefInvoices(userId: string): Promise<number> {
  const rows = await query<{ n: number }>(
    "SELECT COUNT(*) AS n FROM ksef_queue q JOIN documents d ON d.id = q.document_id WHERE d.user_id = ?",
    [userId],
  );
  return Number(rows[0]?.n ?? 0);
}
