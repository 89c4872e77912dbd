// The account's dashboard layout in `dashboard_layouts`.
import { query, transaction } from "../../shell/data/db";
import { defaultLayout, type DashboardWidget } from "./layoutEngine";

interface LayoutRow {
  id: string;
  widget_type: string;
  grid_col: number;
  grid_row: number;
  size_w: number | null;
  size_h: number | null;
  config: string | null;
}

function parseConfig(text: string | null): unknown {
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** The stored widgets in order; none stored, or a failed read, gives the default layout. */
export async function loadLayout(userId: string): Promise<DashboardWidget[]> {
  try {
    const rows = await query<LayoutRow & Record<string, unknown>>(
      "SELECT id, widget_type, grid_col, grid_row, size_w, size_h, config FROM dashboard_layouts WHERE user_id = ? ORDER BY position, rowid",
      [userId],
    );
    if (rows.length === 0) return defaultLayout();
    return rows.map((r) => ({
      id: widgetIdOf(r.id),
      type: r.widget_type,
      gridCol: r.grid_col,
      gridRow: r.grid_row,
      sizeW: r.size_w ?? 1,
      sizeH: r.size_h ?? 1,
      config: parseConfig(r.config),
    }));
  } catch (error) {
    console.warn("[Dashboard] layout not read:", error);
    return defaultLayout();
  }
}

// Stored ids are the row keys; the default ids ("w1"...) are the same for every
// account, so rows are keyed by account and widget id together.
const rowId = (userId: string, widgetId: string) => `${userId}:${widgetId}`;
export const widgetIdOf = (stored: string) => stored.slice(stored.indexOf(":") + 1);

/** Replaces the account's layout with the widgets, in one transaction. */
export async function saveLayout(userId: string, widgets: DashboardWidget[]): Promise<void> {
  await transaction([
    { sql: "DELETE FROM dashboard_layouts WHERE user_id = ?", params: [userId] },
    ...widgets.map((w, position) => ({
      sql: `INSERT INTO dashboard_layouts (id, user_id, widget_type, grid_col, grid_row, size_w, size_h, config, position)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      params: [rowId(userId, w.id), userId, w.type, w.gridCol, w.gridRow, w.sizeW, w.sizeH, w.config === undefined ? null : JSON.stringify(w.config), position],
    })),
  ]);
}
