// Housekeeping of the e-invoicing send log, run once at each sign-in.
import { execute } from "../shell/data/db";

/** Deletes the send-log rows older than 90 days; returns how many went. */
export async function pruneKsefSendLog(): Promise<number> {
  const result = await execute(
    "DELETE FROM ksef_send_log WHERE julianday(timestamp) < julianday('now', '-90 days')",
  );
  return result.rowsAffected;
}
