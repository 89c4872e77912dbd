// The account's floor plan: its newest row, saved back whole, and the
// printers' states for the plan from their newest telemetry sample (nothing
// writes the status log).
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data/db";

export type PlanState = "idle" | "printing" | "error" | "maintenance" | "offline";
export const ZONE_COLOURS: Record<string, string> = { printing: "#3b82f6", storage: "#f59e0b", postprocessing: "#8b5cf6", shipping: "#10b981" };
export const ELEMENT_TYPES = ["wall", "door", "shelf", "power_outlet"] as const;

export interface PlacedPrinter { printer_id: string; label: string; x: number; y: number; rotation: number; width: number; height: number }
export interface RoomElement { id: string; type: (typeof ELEMENT_TYPES)[number]; x: number; y: number; width: number; height: number; rotation: number; label?: string }
export interface Zone { id: string; name: string; type: string; color: string; x: number; y: number; width: number; height: number }

export interface FloorPlanLayout {
  id: string | null;
  name: string;
  gridWidth: number;
  gridHeight: number;
  printers: PlacedPrinter[];
  roomElements: RoomElement[];
  zones: Zone[];
}

export const emptyLayout = (name = "Main Room", gridWidth = 10, gridHeight = 8, id: string | null = null): FloorPlanLayout => ({
  id, name, gridWidth, gridHeight, printers: [], roomElements: [], zones: [],
});

const list = <T,>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);

/** The newest plan of the account; a layout that does not parse loads as an empty plan of the stored size. */
export async function loadFloorPlan(userId: string): Promise<FloorPlanLayout | null> {
  const rows = await query<{ id: string; name: string; layout_json: string; grid_width_m: number; grid_height_m: number }>(
    "SELECT id, name, layout_json, grid_width_m, grid_height_m FROM floor_plan_config WHERE user_id = ? ORDER BY datetime(created_at) DESC, rowid DESC LIMIT 1",
    [userId],
  );
  const row = rows[0];
  if (!row) return null;
  const base = emptyLayout(row.name, Number(row.grid_width_m), Number(row.grid_height_m), row.id);
  try {
    const parsed = JSON.parse(row.layout_json) as Record<string, unknown>;
    if (typeof parsed !== "object" || parsed === null) return base;
    return { ...base, printers: list(parsed.printers), roomElements: list(parsed.roomElements), zones: list(parsed.zones) };
  } catch {
    return base;
  }
}

export async function createFloorPlan(userId: string, name: string, width: number, height: number): Promise<FloorPlanLayout> {
  const id = uuidv4();
  const layout = emptyLayout(name.trim() || "Main Room", width, height, id);
  await execute("INSERT INTO floor_plan_config (id, user_id, name, layout_json, grid_width_m, grid_height_m) VALUES (?, ?, ?, ?, ?, ?)", [
    id, userId, layout.name, JSON.stringify({ printers: [], roomElements: [], zones: [] }), width, height,
  ]);
  return layout;
}

/** Saves the layout into its row (a new row when the plan has none); gives the row's id. */
export async function saveFloorPlan(userId: string, layout: FloorPlanLayout): Promise<string> {
  const json = JSON.stringify({ printers: layout.printers, roomElements: layout.roomElements, zones: layout.zones });
  if (layout.id) {
    const result = await execute(
      "UPDATE floor_plan_config SET name = ?, layout_json = ?, grid_width_m = ?, grid_height_m = ?, updated_at = datetime('now') WHERE id = ? AND user_id = ?",
      [layout.name, json, layout.gridWidth, layout.gridHeight, layout.id, userId],
    );
    if (result.rowsAffected === 0) throw new Error(`Floor plan not found: ${layout.id}`);
    return layout.id;
  }
  const id = uuidv4();
  await execute("INSERT INTO floor_plan_config (id, user_id, name, layout_json, grid_width_m, grid_height_m) VALUES (?, ?, ?, ?, ?, ?)", [
    id, userId, layout.name, json, layout.gridWidth, layout.gridHeight,
  ]);
  return id;
}

export interface PlanPrinterState { id: string; name: string; state: PlanState; progress: number | null; jobName: string | null }

/**
 * Each printer of the account with its state on the plan: from its newest
 * telemetry sample when it has an enabled endpoint ("printing" and "error"
 * as they are, anything else idle); otherwise printing when busy, else idle.
 */
export async function planPrinterStates(userId: string): Promise<PlanPrinterState[]> {
  const rows = await query<{ id: string; name: string; status: string; has_endpoint: number; state: string | null; progress: number | null; job_name: string | null }>(
    `SELECT p.id, p.name, p.status,
            EXISTS (SELECT 1 FROM printer_endpoints e WHERE e.printer_id = p.id AND e.enabled = 1) AS has_endpoint,
            t.state, t.progress, t.job_name
       FROM printers p
       LEFT JOIN printer_telemetry t ON t.rowid = (
         SELECT rowid FROM printer_telemetry WHERE printer_id = p.id ORDER BY polled_at DESC, rowid DESC LIMIT 1)
      WHERE p.user_id = ? ORDER BY p.name`,
    [userId],
  );
  return rows.map((r) => {
    if (Number(r.has_endpoint) === 1 && r.state !== null) {
      const state: PlanState = r.state === "printing" || r.state === "error" ? r.state : "idle";
      return { id: r.id, name: r.name, state, progress: r.progress, jobName: r.job_name };
    }
    return { id: r.id, name: r.name, state: r.status === "busy" ? "printing" : "idle", progress: null, jobName: null };
  });
}
