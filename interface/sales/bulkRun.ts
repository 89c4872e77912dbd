// One statement per selected row, in the order of the selection: a row the
// statement changed counts as done, one it did not find (deleted meanwhile,
// another account's) as skipped, a failing one as failed; the others go on.
import type { BulkResult } from "../shell/components/bulkResult";

export interface BulkOutcome extends BulkResult {
  /** The ids whose row the statement changed: only these get audit entries. */
  changed: string[];
}

export async function runForEach(ids: readonly string[], run: (id: string) => Promise<{ rowsAffected: number }>): Promise<BulkOutcome> {
  const outcome: BulkOutcome = { success: 0, skipped: 0, failed: 0, changed: [] };
  for (const id of ids) {
    try {
      const { rowsAffected } = await run(id);
      if (rowsAffected > 0) {
        outcome.success += 1;
        outcome.changed.push(id);
      } else {
        outcome.skipped += 1;
      }
    } catch {
      outcome.failed += 1;
    }
  }
  return outcome;
}
