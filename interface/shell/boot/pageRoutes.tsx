// The 32 page routes. Each page is a module of its own, loaded on its first
// visit together with the dictionaries of the subsystems whose texts it shows.
import type { ComponentType } from "react";
import { loadTexts } from "../i18n/i18n";

type PageModule = { default: ComponentType };

export interface PageRoute {
  path: string;
  /** The page component's name. */
  page: string;
  /** Permission key checked before the page is shown. */
  moduleKey: string;
  titleKey: string;
  /** The subsystems whose dictionaries the page's modules name (the shell's own are always there). */
  texts: readonly string[];
  /** The page module, once its texts are there too. */
  load: () => Promise<PageModule>;
}

function route(path: string, page: string, moduleKey: string, load: () => Promise<PageModule>, texts: readonly string[]): PageRoute {
  const titleKey = `modules.${moduleKey}.name`;
  // The page renders only once its texts are there: no key shows for a frame.
  const withTexts = () => Promise.all([load(), loadTexts(texts)]).then(([module]) => module);
  return { path, page, moduleKey, titleKey, texts, load: withTexts };
}

export const pageRoutes: PageRoute[] = [
  route("/", "DashboardPage", "dashboard", () => import("../../admin/dashboard/DashboardPage"), ["admin", "printers", "sales"]),
  route("/filaments", "FilamentsPage", "filaments", () => import("../../stock/filamentsPage/FilamentsPage"), ["stock"]),
  route("/printers", "PrintersPage", "printers", () => import("../../printers/printersPage/PrintersPage"), ["printers"]),
  route("/wizard", "WizardPage", "wizard", () => import("../../admin/wizard/WizardPage"), ["admin"]),
  route("/models", "ModelsPage", "models", () => import("../../stock/modelsPage/ModelsPage"), ["marketplaces", "production", "stock"]),
  route("/print-jobs", "PrintJobsPage", "print_jobs", () => import("../../production/printJobsPage/PrintJobsPage"), ["finance", "printers", "production", "stock"]),
  route("/stock", "StockPage", "stock", () => import("../../stock/stockPage/StockPage"), ["finance", "sales", "stock"]),
  route("/sales", "SalesPage", "sales", () => import("../../sales/salesPage/SalesPage"), ["sales", "stock"]),
  route("/orders", "OrdersPage", "orders", () => import("../../sales/ordersPage/OrdersPage"), ["admin", "sales"]),
  route("/production-orders", "ProductionOrdersPage", "production_orders", () => import("../../production/productionOrdersPage/ProductionOrdersPage"), ["planning", "production", "sales"]),
  route("/documents", "DocumentsPage", "documents", () => import("../../finance/documentsPage/DocumentsPage"), ["admin", "finance", "stock"]),
  route("/contacts", "ContactsPage", "contacts", () => import("../../sales/contactsPage/ContactsPage"), ["admin", "sales"]),
  route("/maintenance", "MaintenancePage", "maintenance", () => import("../../printers/maintenancePage/MaintenancePage"), ["printers"]),
  route("/postproduction", "PostproductionPage", "postproduction", () => import("../../production/postproductionPage/PostproductionPage"), ["finance", "production", "stock"]),
  route("/calculator", "CalculatorPage", "calculator", () => import("../../sales/calculatorPage/CalculatorPage"), ["admin", "finance", "production", "sales"]),
  route("/price-catalog", "PriceCatalogPage", "catalog", () => import("../../stock/priceCatalogPage/PriceCatalogPage"), ["stock"]),
  route("/schedule", "SchedulePage", "schedule", () => import("../../planning/schedulePage/SchedulePage"), ["planning"]),
  route("/agent-panel", "AgentPanelPage", "agent_panel", () => import("../../planning/agentPanel/AgentPanelPage"), ["planning"]),
  route("/slicers", "SlicersPage", "slicers", () => import("../../production/slicersPage/SlicersPage"), ["production"]),
  route("/allegro-legacy", "AllegroPage", "allegro", () => import("../../marketplaces/allegroPage/AllegroPage"), ["marketplaces"]),
  route("/marketplaces", "MarketplacesPage", "marketplaces", () => import("../../marketplaces/marketplacesPage/MarketplacesPage"), ["marketplaces", "sales"]),
  route("/marketplace", "MarketplacePage", "marketplace", () => import("../../marketplaces/marketplacePage/MarketplacePage"), ["marketplaces"]),
  route("/shipping", "ShippingPage", "shipping", () => import("../../marketplaces/shippingPage/ShippingPage"), ["admin", "marketplaces", "sales"]),
  route("/analytics", "AnalyticsPage", "analytics", () => import("../../admin/analytics/AnalyticsPage"), ["admin", "sales"]),
  route("/workflows", "WorkflowsPage", "workflows", () => import("../../planning/workflowsPage/WorkflowsPage"), ["planning"]),
  route("/printer-monitor", "PrinterMonitorPage", "printer_monitor", () => import("../../printers/monitorPage/PrinterMonitorPage"), ["planning", "printers"]),
  route("/finance", "FinancePage", "finance", () => import("../../finance/financePage/FinancePage"), ["finance"]),
  route("/customer-portal", "CustomerPortalPage", "customer_portal", () => import("../../sales/customerPortalPage/CustomerPortalPage"), ["production", "sales"]),
  route("/users", "UsersPage", "users", () => import("../../admin/users/UsersPage"), ["admin"]),
  route("/settings", "SettingsPage", "settings", () => import("../../admin/settings/SettingsPage"), ["admin", "finance", "marketplaces", "planning", "printers", "sales", "system"]),
  route("/auto-quote", "AutoQuotePage", "auto_quoting", () => import("../../sales/autoQuotePage/AutoQuotePage"), ["production", "sales"]),
  route("/continuous-printing", "ContinuousPrintingPage", "continuous_printing", () =>
    import("../../planning/continuousPrinting/ContinuousPrintingPage"),
  ["planning"],
),
];

/** Older paths and where they lead now (each replaces the history entry). */
export const redirects: { from: string; to: string }[] = [
  { from: "/connections", to: "/printers" },
  { from: "/warehouses", to: "/stock?tab=warehouses" },
  { from: "/model-browser", to: "/models?tab=browse" },
  { from: "/printer-stats", to: "/printers" },
  { from: "/price-history", to: "/price-catalog" },
  { from: "/slicer", to: "/slicers" },
  { from: "/allegro", to: "/marketplaces" },
  { from: "/scheduler", to: "/schedule?tab=auto" },
  { from: "/print-queue", to: "/schedule?tab=queue" },
  { from: "/accounting-sync", to: "/finance?tab=sync" },
  { from: "/documents-extended", to: "/documents?tab=warehouse" },
  { from: "/movement-ledger", to: "/stock?tab=movements" },
  { from: "/floor-plan", to: "/printer-monitor?tab=floor" },
  { from: "/permissions", to: "/users" },
  { from: "/reports", to: "/analytics?tab=reports" },
  { from: "/jpk-export", to: "/finance?tab=jpk" },
];

/** Addresses that open the global drawer on a channel (module key of the channel beside it). */
export const drawerRoutes = [
  { path: "/notifications", channel: "notifications", moduleKey: "notifications" },
  { path: "/audit-log", channel: "activity", moduleKey: "audit_log" },
  { path: "/notes", channel: "notes", moduleKey: "notes" },
] as const;

export function pageRouteOf(pathname: string): PageRoute | undefined {
  return pageRoutes.find((r) => r.path === pathname);
}
