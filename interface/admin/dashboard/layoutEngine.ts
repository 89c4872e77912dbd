// The dashboard's grid: six columns, widgets placed by their 1-based start cell.
// Pure functions: the default layout, the first free cell for a new widget, the swap.

export const GRID_COLUMNS = 6;

export interface DashboardWidget {
  id: string;
  type: string;
  gridCol: number;
  gridRow: number;
  sizeW: number;
  sizeH: number;
  config?: unknown;
}

export interface CatalogEntry {
  type: string;
  titleKey: string;
  w: number;
  h: number;
}

export const widgetCatalog: CatalogEntry[] = [
  { type: "kpi_sales", titleKey: "dashboard.kpiSales", w: 1, h: 1 },
  { type: "kpi_profit", titleKey: "dashboard.kpiProfit", w: 1, h: 1 },
  { type: "kpi_active_prints", titleKey: "dashboard.kpiActivePrints", w: 1, h: 1 },
  { type: "kpi_stock", titleKey: "dashboard.kpiStock", w: 1, h: 1 },
  { type: "kpi_pending_orders", titleKey: "dashboard.kpiPendingOrders", w: 1, h: 1 },
  { type: "kpi_low_filament", titleKey: "dashboard.kpiLowFilament", w: 1, h: 1 },
  { type: "printer_status", titleKey: "modules.printers.name", w: 2, h: 2 },
  { type: "recent_orders", titleKey: "modules.orders.name", w: 2, h: 2 },
  { type: "queue_status", titleKey: "modules.print_jobs.name", w: 2, h: 2 },
  { type: "stock_alerts", titleKey: "dashboard.alerts", w: 1, h: 1 },
  { type: "calendar_deadlines", titleKey: "dashboard.deadlines", w: 1, h: 1 },
  { type: "sales_chart", titleKey: "modules.sales.name", w: 2, h: 2 },
  { type: "filament_usage_chart", titleKey: "dashboard.filamentUsage", w: 2, h: 2 },
  { type: "production_timeline", titleKey: "dashboard.productionTimeline", w: 2, h: 2 },
  { type: "notification_feed", titleKey: "dashboard.notificationFeed", w: 1, h: 1 },
  { type: "quick_actions", titleKey: "dashboard.quickActions", w: 1, h: 1 },
  { type: "top_models", titleKey: "dashboard.topModels", w: 1, h: 1 },
  { type: "executive_kpis", titleKey: "dashboard.executiveKpis", w: 2, h: 2 },
  { type: "continuous_printing", titleKey: "dashboard.continuousPrinting", w: 2, h: 1 },
  { type: "dynamic_pricing", titleKey: "dashboard.dynamicPricing", w: 2, h: 2 },
  { type: "printer_health", titleKey: "dashboard.printerHealth", w: 1, h: 1 },
];

const widget = (id: string, type: string, gridCol: number, gridRow: number, sizeW: number, sizeH: number): DashboardWidget => ({
  id, type, gridCol, gridRow, sizeW, sizeH,
});

export function defaultLayout(): DashboardWidget[] {
  const kpis = widgetCatalog.slice(0, 6).map((c, i) => widget(`w${i + 1}`, c.type, i + 1, 1, 1, 1));
  return [
    ...kpis,
    widget("w7", "printer_status", 1, 2, 2, 2),
    widget("w8", "recent_orders", 3, 2, 2, 2),
    widget("w9", "stock_alerts", 5, 2, 2, 1),
    widget("w10", "quick_actions", 5, 3, 2, 1),
    widget("w11", "sales_chart", 1, 4, 2, 2),
    widget("w12", "queue_status", 3, 4, 2, 2),
    widget("w13", "top_models", 5, 4, 2, 1),
    widget("w14", "notification_feed", 5, 5, 2, 1),
  ];
}

const overlaps = (a: { c: number; r: number; w: number; h: number }, b: DashboardWidget) =>
  a.c < b.gridCol + b.sizeW && b.gridCol < a.c + a.w && a.r < b.gridRow + b.sizeH && b.gridRow < a.r + a.h;

/** The lowest row any widget covers (0 for an empty grid). */
export function lowestRow(widgets: DashboardWidget[]): number {
  return widgets.reduce((m, w) => Math.max(m, w.gridRow + w.sizeH - 1), 0);
}

/** The first start cell where a w × h widget overlaps nothing; else column 1 below everything. */
export function firstFreeCell(widgets: DashboardWidget[], w: number, h: number): { gridCol: number; gridRow: number } {
  const lowest = lowestRow(widgets);
  for (let r = 1; r <= lowest; r++) {
    for (let c = 1; c <= GRID_COLUMNS - w + 1; c++) {
      if (!widgets.some((x) => overlaps({ c, r, w, h }, x))) return { gridCol: c, gridRow: r };
    }
  }
  return { gridCol: 1, gridRow: lowest + 1 };
}

export function newWidgetId(now: number = Date.now(), random: () => number = Math.random): string {
  const suffix = Array.from({ length: 4 }, () => Math.floor(random() * 36).toString(36)).join("");
  return `w_${now}_${suffix}`;
}

/** Adds a widget of the type at the first free cell; a type already present is not added twice. */
export function addWidget(widgets: DashboardWidget[], type: string, id: string = newWidgetId()): DashboardWidget[] {
  const entry = widgetCatalog.find((c) => c.type === type);
  if (!entry || widgets.some((w) => w.type === type)) return widgets;
  return [...widgets, { id, type, ...firstFreeCell(widgets, entry.w, entry.h), sizeW: entry.w, sizeH: entry.h }];
}

export function removeWidget(widgets: DashboardWidget[], id: string): DashboardWidget[] {
  return widgets.filter((w) => w.id !== id);
}

/** A drop of one widget onto another swaps their start cells; a drop on itself changes nothing. */
export function swapWidgets(widgets: DashboardWidget[], draggedId: string, targetId: string): DashboardWidget[] {
  if (draggedId === targetId) return widgets;
  const dragged = widgets.find((w) => w.id === draggedId);
  const target = widgets.find((w) => w.id === targetId);
  if (!dragged || !target) return widgets;
  return widgets.map((w) => {
    if (w.id === draggedId) return { ...w, gridCol: target.gridCol, gridRow: target.gridRow };
    if (w.id === targetId) return { ...w, gridCol: dragged.gridCol, gridRow: dragged.gridRow };
    return w;
  });
}
