// A new production order takes the printer and window the auto-schedule proposed
// for it, so that the notice naming the printer tells what the plan now holds.
import { applyAssignments } from "../planning/scheduleStore";
import type { QuickAssignResult } from "../planning/schedulingTypes";

/**
 * Stores the proposal made for this order (a proposal for any other order is not
 * taken); answers the printer's id, or null when nothing was stored.
 */
export async function storeAutoSchedule(userId: string, orderId: string, result: QuickAssignResult | null, now = new Date()): Promise<string | null> {
  const assignment = result?.assignments.find((a) => a.jobId === orderId);
  if (!assignment) return null;
  const written = await applyAssignments(userId, [assignment], now);
  return written === 1 ? assignment.printerId : null;
}
