// A printer for one newly created production order: the light path beside the
// full optimisation run. It proposes; nothing is stored.
import { buildPendingJobs, buildPrinterProfiles } from "../planningInputs";
import { quickAssign } from "../schedulingAgent";
import { loadPlanningSnapshot } from "../scheduleStore";
import type { PrinterProfile, QuickAssignResult } from "../schedulingTypes";
import type { ProductionOrderRow } from "../planningInputs";
import { parseDateValue } from "../../shell/format/dates";

export interface AutoScheduleRequest {
  type: "new_order" | (string & {});
  orderId?: string | null;
}

const noPrinter = (value: string | null | undefined) => value === null || value === undefined || value === "" || value === "0";

/**
 * The printers with the work already planned on them counted as busy: a printer is free for a
 * new order only after the last planned window of its open orders, as after its running job.
 */
export function withPlannedWork(printers: PrinterProfile[], orders: ProductionOrderRow[]): PrinterProfile[] {
  const busyUntil = new Map<string, number>();
  for (const o of orders) {
    if (noPrinter(o.printer_id) || !o.scheduled_end) continue;
    const end = parseDateValue(o.scheduled_end)?.getTime();
    if (end === undefined || !Number.isFinite(end)) continue;
    busyUntil.set(o.printer_id!, Math.max(end, busyUntil.get(o.printer_id!) ?? end));
  }
  return printers.map((p) => {
    const planned = busyUntil.get(p.id);
    if (planned === undefined) return p;
    const running = p.currentJobEndTime ? parseDateValue(p.currentJobEndTime)?.getTime() : undefined;
    if (running !== undefined && running >= planned) return p;
    return { ...p, currentJobEndTime: new Date(planned).toISOString() };
  });
}

export async function autoScheduleNewOrder(
  request: AutoScheduleRequest,
  userId: string,
  now: Date = new Date(),
): Promise<QuickAssignResult> {
  try {
    if (!userId) throw new Error("An account is needed to schedule jobs");
    const snapshot = await loadPlanningSnapshot(userId);
    const profiles = buildPrinterProfiles(snapshot.printers, snapshot.jobs, snapshot.filaments, snapshot.rates, now);
    const printers = withPlannedWork(profiles, snapshot.orders).filter((p) => p.status !== "offline" && p.status !== "maintenance");
    if (printers.length === 0) return { assignments: [], message: "No printers available" };
    let candidates = snapshot.orders.filter((o) => o.status === "planned" && noPrinter(o.printer_id));
    if (candidates.length === 0) return { assignments: [], message: "No unscheduled jobs found" };
    if (request.type === "new_order" && request.orderId) {
      const wanted = String(request.orderId);
      const named = candidates.filter((o) => String(o.id) === wanted);
      if (named.length > 0) candidates = named;
    }
    const jobs = buildPendingJobs(candidates, snapshot.jobs, snapshot.filaments);
    if (jobs.length === 0) return { assignments: [], message: "Could not build pending jobs from orders" };
    return quickAssign(jobs[0], printers, now);
  } catch (error) {
    const carried = (error as { message?: unknown } | null)?.message;
    return { assignments: [], message: `Auto-schedule failed: ${typeof carried === "string" ? carried : String(error)}` };
  }
}
