// The continuous-printing cycle history of the account's printers, filtered by
// printer, status and local days, with the day's figures.
import { query, type SqlValue } from "../../shell/data";
import { parseDateValue } from "../../shell/format/dates";
import { localDateText, localDayEnd, localDayStart } from "../localTime";

export const CYCLE_STATUSES = ["completed", "failed", "stopped", "running"] as const;
export const MAX_CYCLE_ROWS = 500;

export interface CycleFilters {
  printerId?: string;
  status?: string;
  /** Local calendar dates, YYYY-MM-DD. */
  from?: string;
  to?: string;
}

export interface CycleRow {
  id: string;
  printer_id: string;
  printer_name: string;
  print_job_id: string | null;
  cycle_number: number;
  started_at: string;
  finished_at: string | null;
  bed_check_result: string | null;
  status: string;
  failure_reason: string | null;
  cycle_minutes: number;
}

/** Whole minutes from start to finish; 0 when either is missing. */
export function cycleMinutes(startedAt: string | null, finishedAt: string | null): number {
  const start = parseDateValue(startedAt);
  const end = parseDateValue(finishedAt);
  return start && end ? Math.round((end.getTime() - start.getTime()) / 60_000) : 0;
}

export async function listAutoPrintCycles(userId: string, filters: CycleFilters = {}): Promise<CycleRow[]> {
  const where = ["p.user_id = ?"];
  const params: SqlValue[] = [userId];
  if (filters.printerId) {
    where.push("l.printer_id = ?");
    params.push(filters.printerId);
  }
  if (filters.status) {
    if (!(CYCLE_STATUSES as readonly string[]).includes(filters.status)) throw new Error(`Unknown cycle status: ${filters.status}`);
    where.push("l.status = ?");
    params.push(filters.status);
  }
  if (filters.from) {
    where.push("julianday(l.started_at) >= julianday(?)");
    params.push(localDayStart(filters.from).toISOString());
  }
  if (filters.to) {
    where.push("julianday(l.started_at) < julianday(?)");
    params.push(localDayEnd(filters.to).toISOString());
  }
  const rows = await query<Omit<CycleRow, "cycle_minutes"> & Record<string, unknown>>(
    `SELECT l.id, l.printer_id, COALESCE(NULLIF(p.name, ''), substr(l.printer_id, 1, 8)) AS printer_name, l.print_job_id, l.cycle_number,
            l.started_at, l.finished_at, l.bed_check_result, l.status, l.failure_reason
       FROM autoprint_log l JOIN printers p ON p.id = l.printer_id
      WHERE ${where.join(" AND ")}
      ORDER BY julianday(l.started_at) DESC, l.rowid DESC LIMIT ${MAX_CYCLE_ROWS}`,
    params,
  );
  return rows.map((r) => ({ ...r, cycle_minutes: cycleMinutes(r.started_at, r.finished_at) }));
}

export interface CycleFigures {
  totalCycles: number;
  /** Rounded per cent of completed cycles; 0 without cycles. */
  successRate: number;
  /** Rounded mean minutes; 0 shows as a dash. */
  avgCycleTime: number;
}

/** Figures over the rows that started on the local day of `now`. */
export function cycleFigures(rows: CycleRow[], now: Date): CycleFigures {
  const today = localDateText(now);
  const todays = rows.filter((r) => {
    const start = parseDateValue(r.started_at);
    return start !== null && localDateText(start) === today;
  });
  if (todays.length === 0) return { totalCycles: 0, successRate: 0, avgCycleTime: 0 };
  const completed = todays.filter((r) => r.status === "completed").length;
  const mean = todays.reduce((sum, r) => sum + r.cycle_minutes, 0) / todays.length;
  return { totalCycles: todays.length, successRate: Math.round((completed / todays.length) * 100), avgCycleTime: Math.round(mean) };
}
