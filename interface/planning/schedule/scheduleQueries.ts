// The schedule page's reads for one account: printers, the day grid's orders,
// and the queued jobs' boxes and materials for batches and nesting.
import { query } from "../../shell/data";

export interface SchedulePrinter {
  id: string;
  name: string;
  status: string | null;
  bed_size_x: number | null;
  bed_size_y: number | null;
  bed_size_z: number | null;
}

export function loadSchedulePrinters(userId: string): Promise<SchedulePrinter[]> {
  return query<SchedulePrinter & Record<string, unknown>>(
    "SELECT id, name, status, bed_size_x, bed_size_y, bed_size_z FROM printers WHERE user_id = ? ORDER BY name COLLATE NOCASE, id",
    [userId],
  );
}

export interface GridOrderRow {
  id: string;
  model_name: string | null;
  printer_id: string | null;
  quantity: number;
  status: string;
  scheduled_start: string | null;
  scheduled_end: string | null;
}

/**
 * The account's planned and running orders; those that may touch the days from `from` to
 * `until` only, when given (a day more on each side: the grid places them by local day), and
 * those of the printers named only, when given. An order is found by its end on the printer's
 * index, so the days shown cost what they hold, not what the printer ran before.
 */
export function loadGridOrders(userId: string, window?: { from: Date; until: Date }, printerIds?: readonly string[]): Promise<GridOrderRow[]> {
  const near = window
    ? " AND julianday(COALESCE(po.scheduled_end, po.scheduled_start)) >= julianday(?) - 1 AND julianday(po.scheduled_start) < julianday(?) + 1" : "";
  const printers = printerIds ? ` AND po.printer_id IN (${printerIds.map(() => "?").join(", ") || "NULL"})` : "";
  return query<GridOrderRow & Record<string, unknown>>(
    `SELECT po.id, m.name AS model_name, po.printer_id, po.quantity, po.status, po.scheduled_start,
            COALESCE(po.scheduled_end, po.scheduled_start) AS scheduled_end
       FROM production_orders po
       LEFT JOIN models m ON m.id = po.model_id AND m.user_id = po.user_id
      WHERE po.user_id = ?${printers} AND po.status IN ('planned', 'in_progress')${near}
      ORDER BY julianday(po.scheduled_start), po.rowid`,
    [userId, ...(printerIds ?? []), ...(window ? [window.from.toISOString(), window.until.toISOString()] : [])],
  );
}

/** True when the account has any planned or running order, shown or not. */
export async function hasGridOrders(userId: string): Promise<boolean> {
  const [row] = await query<{ any: number }>(
    "SELECT EXISTS (SELECT 1 FROM production_orders WHERE user_id = ? AND status IN ('planned', 'in_progress')) AS any", [userId]);
  return Number(row?.any ?? 0) === 1;
}

/** A queued job with its model's box (null sides when unknown) and its filament. */
export interface QueuedJobBox {
  queue_id: string;
  print_job_id: string;
  model_name: string;
  bounding_x: number | null;
  bounding_y: number | null;
  bounding_z: number | null;
  filament_id: string | null;
  material: string;
  color: string | null;
}

export function loadQueuedJobBoxes(userId: string, queueIds?: string[]): Promise<QueuedJobBox[]> {
  const only = queueIds ? `AND q.id IN (${queueIds.map(() => "?").join(", ") || "NULL"})` : "";
  return query<QueuedJobBox & Record<string, unknown>>(
    `SELECT q.id AS queue_id, q.print_job_id, COALESCE(m.name, q.print_job_id) AS model_name, m.bounding_x, m.bounding_y, m.bounding_z,
            j.filament_id, COALESCE(f.material, 'PLA') AS material, f.color
       FROM print_queue q
       JOIN print_jobs j ON j.id = q.print_job_id AND j.user_id = q.user_id
       LEFT JOIN models m ON m.id = j.model_id AND m.user_id = q.user_id
       LEFT JOIN filaments f ON f.id = j.filament_id AND f.user_id = q.user_id
      WHERE q.user_id = ? ${only}
      ORDER BY q.position, q.rowid`,
    [userId, ...(queueIds ?? [])],
  );
}

export const DEFAULT_BED = { x: 220, y: 220, z: 250 };
export const bedOf = (p: Pick<SchedulePrinter, "bed_size_x" | "bed_size_y" | "bed_size_z"> | undefined) => ({
  x: Number(p?.bed_size_x) || DEFAULT_BED.x,
  y: Number(p?.bed_size_y) || DEFAULT_BED.y,
  z: Number(p?.bed_size_z) || DEFAULT_BED.z,
});
