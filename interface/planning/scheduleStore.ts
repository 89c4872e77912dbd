// The scheduling agent over the database: one account's open production
// orders and printers are read, planned in memory, and the plan's printers and
// times are written back in one transaction.
import { query, transaction, type SqlValue, type TransactionStatement } from "../shell/data";
import { groupJobs } from "./batchingAgent";
import {
  buildPendingJobs,
  buildPrinterProfiles,
  type CostRates,
  type FilamentRow,
  type PrinterRow,
  type PrintJobRow,
  type ProductionOrderRow,
} from "./planningInputs";
import { scheduleJobs } from "./schedulingAgent";
import { emptyPlan, type Assignment, type JobBatch, type PendingJob, type PrinterProfile, type SchedulePlan } from "./schedulingTypes";

export interface PlanningSnapshot {
  orders: ProductionOrderRow[];
  jobs: PrintJobRow[];
  filaments: FilamentRow[];
  printers: PrinterRow[];
  rates: CostRates;
}

/** Everything the planner needs of one account, and nothing of any other. */
export async function loadPlanningSnapshot(userId: string, rates?: CostRates): Promise<PlanningSnapshot> {
  const [orders, jobs, filaments, printers, settings] = await Promise.all([
    query<ProductionOrderRow & Record<string, unknown>>(
      `SELECT po.id, po.order_id, po.model_id, m.name AS model_name, po.printer_id, po.quantity, po.status,
              po.priority, po.scheduled_start, po.scheduled_end, o.due_date
         FROM production_orders po
         LEFT JOIN models m ON m.id = po.model_id AND m.user_id = po.user_id
         LEFT JOIN orders o ON o.id = po.order_id AND o.user_id = po.user_id
        WHERE po.user_id = ? AND po.status IN ('planned', 'pending', 'in_progress')
        ORDER BY po.rowid`,
      [userId],
    ),
    query<PrintJobRow & Record<string, unknown>>(
      `SELECT id, printer_id, model_id, filament_id, status, failed, quantity, duration_minutes, filament_used_g, started_at
         FROM print_jobs WHERE user_id = ? ORDER BY rowid`,
      [userId],
    ),
    query<FilamentRow & Record<string, unknown>>("SELECT id, material, color, material_form FROM filaments WHERE user_id = ?", [userId]),
    query<PrinterRow & Record<string, unknown>>(
      `SELECT id, name, status, power_w, build_volume, nozzle_diameter_mm, total_print_hours, nozzle_material, vat_volume_ml, default_exposure_s
         FROM printers WHERE user_id = ? ORDER BY rowid`,
      [userId],
    ),
    rates
      ? Promise.resolve([rates])
      : query<CostRates & Record<string, unknown>>(
          "SELECT electricity_price_per_kwh, depreciation_per_hour FROM settings WHERE user_id = ? LIMIT 1",
          [userId],
        ),
  ]);
  return { orders, jobs, filaments, printers, rates: settings[0] ?? {} };
}

export interface PlannedSchedule {
  jobs: PendingJob[];
  printers: PrinterProfile[];
  /** The batches some printer can take. */
  batches: JobBatch[];
  plan: SchedulePlan;
  /** Pending jobs that got no printer. */
  unassignedJobIds: string[];
}

/** The whole planning step over a snapshot, without the database. */
export function planFromSnapshot(snapshot: PlanningSnapshot, now: Date, orderIds?: string[]): PlannedSchedule {
  let jobs = buildPendingJobs(snapshot.orders, snapshot.jobs, snapshot.filaments);
  if (orderIds) {
    const known = new Set(jobs.map((j) => j.id));
    const missing = orderIds.find((id) => !known.has(id));
    if (missing !== undefined) throw new Error(`Production order not found or not open: ${missing}`);
    const wanted = new Set(orderIds);
    jobs = jobs.filter((j) => wanted.has(j.id));
  }
  const printers = buildPrinterProfiles(snapshot.printers, snapshot.jobs, snapshot.filaments, snapshot.rates, now);
  const batches = groupJobs(jobs, printers).filter((b) => b.compatiblePrinters.length > 0);
  const constraints = { maxConcurrentJobs: printers.length, maintenanceWindows: [], priorityRules: [] };
  const plan = batches.length ? scheduleJobs({ batches, printers, existingSchedule: [], constraints }, now) : emptyPlan();
  const placed = new Set(plan.assignments.map((a) => a.jobId));
  return { jobs, printers, batches, plan, unassignedJobIds: jobs.filter((j) => !placed.has(j.id)).map((j) => j.id) };
}

/** Rows per UPDATE statement: well inside SQLite's bound on parameters. */
const ROWS_PER_STATEMENT = 500;

function writeStatements(userId: string, assignments: Assignment[], at: string, rowsPerStatement: number): TransactionStatement[] {
  const statements: TransactionStatement[] = [];
  for (let i = 0; i < assignments.length; i += rowsPerStatement) {
    const chunk = assignments.slice(i, i + rowsPerStatement);
    const params: SqlValue[] = [at];
    for (const a of chunk) params.push(a.jobId, a.printerId, a.scheduledStart, a.scheduledEnd);
    params.push(userId, userId);
    statements.push({
      sql: `UPDATE production_orders
               SET printer_id = v.column2, scheduled_start = v.column3, scheduled_end = v.column4, updated_at = ?
              FROM (VALUES ${chunk.map(() => "(?, ?, ?, ?)").join(", ")}) AS v
             WHERE production_orders.id = v.column1 AND production_orders.user_id = ?
               AND EXISTS (SELECT 1 FROM printers p WHERE p.id = v.column2 AND p.user_id = ?)`,
      params,
    });
  }
  return statements;
}

/** A statement that belongs to the same change and must change a row, else the change is refused. */
export interface PlanGuard {
  statement: TransactionStatement;
  /** The error (a dictionary key) when the statement changed nothing. */
  refusal: string;
}

async function write(userId: string, assignments: Assignment[], now: Date, rowsPerStatement: number, guard?: PlanGuard): Promise<number> {
  const statements = writeStatements(userId, assignments, now.toISOString(), rowsPerStatement);
  if (statements.length === 0 && !guard) return 0;
  // The guard runs first: when it changes nothing, no order is written.
  const results = await transaction(guard ? [guard.statement, ...statements] : statements, (index, result) => {
    if (guard && index === 0 && result.rowsAffected === 0) throw new Error(guard.refusal);
  });
  return results.slice(guard ? 1 : 0).reduce((sum, r) => sum + r.rowsAffected, 0);
}

/**
 * Writes a plan's printers and times into the account's production orders, all or nothing
 * (with `guard`, a statement of the same change that must change a row). Every order and
 * printer must belong to the account; returns the number of orders written.
 */
export async function applyAssignments(
  userId: string,
  assignments: Assignment[],
  now: Date = new Date(),
  rowsPerStatement = ROWS_PER_STATEMENT,
  guard?: PlanGuard,
): Promise<number> {
  if (assignments.length === 0) return write(userId, [], now, rowsPerStatement, guard);
  const [orders, printers] = await Promise.all([
    query<{ id: string }>("SELECT id FROM production_orders WHERE user_id = ?", [userId]),
    query<{ id: string }>("SELECT id FROM printers WHERE user_id = ?", [userId]),
  ]);
  const orderIds = new Set(orders.map((r) => r.id));
  const printerIds = new Set(printers.map((r) => r.id));
  for (const a of assignments) {
    if (!orderIds.has(a.jobId)) throw new Error(`Production order not found: ${a.jobId}`);
    if (!printerIds.has(a.printerId)) throw new Error(`Printer not found: ${a.printerId}`);
  }
  return write(userId, assignments, now, rowsPerStatement, guard);
}

export interface ScheduleRunOptions {
  now?: Date;
  /** Electricity price and depreciation; the account's settings row when absent. */
  rates?: CostRates;
  /** Only these open production orders of the account (all open ones when absent). */
  orderIds?: string[];
  rowsPerStatement?: number;
}

export interface ScheduleRunResult extends PlannedSchedule {
  /** Production orders whose printer and times were written. */
  written: number;
}

/** Plans the account's open production orders and stores the plan in one transaction. */
export async function scheduleAccountJobs(userId: string, options: ScheduleRunOptions = {}): Promise<ScheduleRunResult> {
  if (!userId) throw new Error("An account is needed to schedule jobs");
  const now = options.now ?? new Date();
  const snapshot = await loadPlanningSnapshot(userId, options.rates);
  const planned = planFromSnapshot(snapshot, now, options.orderIds);
  // The plan holds only this account's orders and printers; the statements check both again.
  const written = await write(userId, planned.plan.assignments, now, options.rowsPerStatement ?? ROWS_PER_STATEMENT);
  return { ...planned, written };
}
