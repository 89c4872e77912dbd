// The one list the navigation is drawn from: six systems with their modules,
// in order. A module's id is also its permission key.
export type LineIconName =
  | "cpu" | "warehouse" | "shopping-cart" | "chart-pie" | "printer" | "shield" | "layers" | "clipboard-list"
  | "layout-dashboard" | "scissors" | "repeat" | "package" | "box" | "briefcase" | "file-text" | "users"
  | "globe" | "receipt" | "truck" | "circle-user" | "calculator" | "monitor-smartphone" | "wrench" | "film"
  | "brain" | "sliders-horizontal" | "activity" | "network";

export const moduleIconAssets = {
  dashboard: "01_dashboard_overview.png",
  production: "02_production.png",
  printQueue: "03_print_queue.png",
  printerFleet: "04_printer_fleet.png",
  printerMonitoring: "05_printer_monitoring.png",
  orders: "06_orders.png",
  customers: "07_customers.png",
  warehouse: "08_warehouse.png",
  stock: "09_stock_inventory.png",
  filaments: "10_filament_materials.png",
  models: "11_products_models.png",
  costsPricing: "12_costs_pricing.png",
  salesDocuments: "13_sales_documents_invoices.png",
  marketplaces: "14_marketplace_integrations.png",
  analytics: "15_analytics_reports.png",
  scheduler: "16_calendar_scheduler.png",
  quality: "17_quality_control.png",
  maintenance: "18_maintenance_service.png",
  aiContent: "19_ai_content_generation.png",
  settings: "20_settings_administration.png",
  usersPermissions: "21_users_permissions.png",
  currency: "22_currency_fx_rates.png",
  importExport: "23_import_export.png",
} as const;

export type IconAssetName = keyof typeof moduleIconAssets;

/** Where an image of the catalog is served from. */
export function iconAssetUrl(name: IconAssetName): string {
  return `/module-icons/${moduleIconAssets[name]}`;
}

export interface CatalogModule {
  id: string;
  route: string;
  i18nKey: string;
  icon: LineIconName;
  iconAsset: IconAssetName;
  taglineKey?: string;
}

export interface CatalogSystemEntry {
  id: string;
  i18nKey: string;
  cssVar: string;
  icon: LineIconName;
  iconAsset: IconAssetName;
  modules: CatalogModule[];
}

export const appVersion = "2.1.0";

type ModuleRow = [id: string, route: string, icon: LineIconName, iconAsset: IconAssetName];

function system(id: string, icon: LineIconName, iconAsset: IconAssetName, rows: ModuleRow[]): CatalogSystemEntry {
  return {
    id,
    i18nKey: `systems.${id}.name`,
    cssVar: `--sys-${id}`,
    icon,
    iconAsset,
    modules: rows.map(([mid, route, mIcon, mAsset]) => ({ id: mid, route, i18nKey: `modules.${mid}.name`, icon: mIcon, iconAsset: mAsset })),
  };
}

// A route leads to the page and, where the page has one, the tab that holds the module's feature
// (plate nesting is the queue's "nest selected"; a job's timelapse is in its dialog on the jobs page).
export const moduleCatalog: CatalogSystemEntry[] = [
  system("production", "cpu", "production", [
    ["print_jobs", "/print-jobs", "layers", "printQueue"],
    ["production_orders", "/production-orders", "clipboard-list", "production"],
    ["schedule", "/schedule", "layout-dashboard", "scheduler"],
    ["postproduction", "/postproduction", "scissors", "quality"],
    ["nesting", "/schedule?tab=queue", "layers", "production"],
    ["batch_printing", "/schedule?tab=batch", "layers", "printQueue"],
    ["continuous_printing", "/continuous-printing", "repeat", "production"],
  ]),
  system("warehouse", "warehouse", "warehouse", [
    ["stock", "/stock", "package", "stock"],
    ["filaments", "/filaments", "layers", "filaments"],
    ["models", "/models", "box", "models"],
  ]),
  system("sales", "shopping-cart", "salesDocuments", [
    ["sales", "/sales", "shopping-cart", "salesDocuments"],
    ["orders", "/orders", "briefcase", "orders"],
    ["documents", "/documents", "file-text", "salesDocuments"],
    ["contacts", "/contacts", "users", "customers"],
    ["marketplaces", "/marketplaces", "globe", "marketplaces"],
    ["catalog", "/price-catalog", "receipt", "costsPricing"],
    ["shipping", "/shipping", "truck", "importExport"],
    ["customer_portal", "/customer-portal", "circle-user", "customers"],
    ["auto_quoting", "/auto-quote", "calculator", "costsPricing"],
    ["customer_scoring", "/contacts", "users", "customers"],
    ["dynamic_pricing", "/analytics", "receipt", "costsPricing"],
    ["recurring_orders", "/orders?tab=recurring", "briefcase", "orders"],
  ]),
  system("accounting", "chart-pie", "costsPricing", [
    ["dashboard", "/", "layout-dashboard", "dashboard"],
    ["analytics", "/analytics", "chart-pie", "analytics"],
    ["calculator", "/calculator", "calculator", "costsPricing"],
    ["finance", "/finance", "receipt", "currency"],
    ["ksef", "/documents", "file-text", "salesDocuments"],
  ]),
  system("fleet", "printer", "printerFleet", [
    ["printers", "/printers", "printer", "printerFleet"],
    ["printer_monitor", "/printer-monitor", "monitor-smartphone", "printerMonitoring"],
    ["maintenance", "/maintenance", "wrench", "maintenance"],
    ["slicers", "/slicers", "layers", "importExport"],
    ["timelapse", "/print-jobs", "film", "printerMonitoring"],
    ["failure_detection", "/printer-monitor?tab=detections", "brain", "aiContent"],
  ]),
  system("admin", "shield", "settings", [
    ["settings", "/settings", "sliders-horizontal", "settings"],
    ["users", "/users", "circle-user", "usersPermissions"],
    ["workflows", "/workflows", "activity", "aiContent"],
    ["agent_panel", "/agent-panel", "monitor-smartphone", "aiContent"],
    ["allegro", "/allegro-legacy", "network", "marketplaces"],
    ["profit_analytics", "/analytics", "chart-pie", "analytics"],
  ]),
];

const byId = new Map(moduleCatalog.flatMap((s) => s.modules.map((m) => [m.id, { system: s, module: m }] as const)));

export function findModule(moduleId: string): CatalogModule | undefined {
  return byId.get(moduleId)?.module;
}

/** The module with its system, by id. */
export function findModuleEntry(moduleId: string): { system: CatalogSystemEntry; module: CatalogModule } | undefined {
  return byId.get(moduleId);
}

/** The first module of the catalog, in catalog order, whose route is exactly `path`. */
export function moduleForPath(path: string): { system: CatalogSystemEntry; module: CatalogModule } | undefined {
  for (const s of moduleCatalog) {
    const m = s.modules.find((x) => x.route === path);
    if (m) return { system: s, module: m };
  }
  return undefined;
}
