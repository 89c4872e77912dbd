// Which data groups the dashboard reads: a group reads only when one of its
// widgets is on the dashboard.
import type { DashboardWidget } from "./layoutEngine";

export type GroupName = "indicators" | "lists" | "alerts" | "charts" | "business";

export const GROUP_WIDGETS: Record<GroupName, string[]> = {
  indicators: ["kpi_sales", "kpi_profit", "kpi_active_prints", "kpi_stock", "kpi_pending_orders", "kpi_low_filament"],
  lists: ["printer_status", "queue_status", "recent_orders", "production_timeline"],
  alerts: ["stock_alerts", "calendar_deadlines", "notification_feed"],
  charts: ["sales_chart", "filament_usage_chart", "top_models"],
  business: ["executive_kpis", "continuous_printing", "dynamic_pricing"],
};

export const REFRESH_MS = 60_000;

export function presentGroups(widgets: DashboardWidget[]): GroupName[] {
  const types = new Set(widgets.map((w) => w.type));
  return (Object.keys(GROUP_WIDGETS) as GroupName[]).filter((g) => GROUP_WIDGETS[g].some((t) => types.has(t)));
}

export type GroupResult<T> = { ok: true; data: T } | { ok: false; error: string };

/** One group's read as its result: the data, or the error's message (or "Error"). */
export function readGroup<T>(reader: () => Promise<T>): Promise<GroupResult<T>> {
  return reader().then(
    (data) => ({ ok: true as const, data }),
    (error: Error) => ({ ok: false as const, error: error?.message || "Error" }),
  );
}

/** Reads every present group at once; a failing group keeps its error to itself. */
export async function readGroups<T>(
  widgets: DashboardWidget[],
  readers: Record<GroupName, () => Promise<T>>,
): Promise<Partial<Record<GroupName, GroupResult<T>>>> {
  const groups = presentGroups(widgets);
  const results = await Promise.all(groups.map((g) => readGroup(readers[g])));
  return Object.fromEntries(groups.map((g, i) => [g, results[i]]));
}
