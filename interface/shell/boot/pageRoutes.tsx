// The 32 page routes. Each page is a module of its own, loaded on its first
// visit; a page whose issue has not landed loads the plain placeholder page.
// A later issue replaces its entry's `load` with its own page module.
import type { ComponentType } from "react";

type PageModule = { default: ComponentType };

export interface PageRoute {
  path: string;
  /** The page component's name. */
  page: string;
  /** Permission key checked before the page is shown. */
  moduleKey: string;
  titleKey: string;
  load: () => Promise<PageModule>;
}

function placeholder(titleKey: string): () => Promise<PageModule> {
  return () =>
    import("./PlaceholderPage").then((m) => ({
      default: function Placeholder() {
        return <m.PlaceholderPage titleKey={titleKey} />;
      },
    }));
}

function route(path: string, page: string, moduleKey: string, load?: () => Promise<PageModule>): PageRoute {
  const titleKey = `modules.${moduleKey}.name`;
  return { path, page, moduleKey, titleKey, load: load ?? placeholder(titleKey) };
}

export const pageRoutes: PageRoute[] = [
  route("/", "DashboardPage", "dashboard", () => import("../../admin/dashboard/DashboardPage")),
  route("/filaments", "FilamentsPage", "filaments", () => import("../../stock/filamentsPage/FilamentsPage")),
  route("/printers", "PrintersPage", "printers", () => import("../../printers/printersPage/PrintersPage")),
  route("/wizard", "WizardPage", "wizard", () => import("../../admin/wizard/WizardPage")),
  route("/models", "ModelsPage", "models", () => import("../../stock/modelsPage/ModelsPage")),
  route("/print-jobs", "PrintJobsPage", "print_jobs", () => import("../../production/printJobsPage/PrintJobsPage")),
  route("/stock", "StockPage", "stock", () => import("../../stock/stockPage/StockPage")),
  route("/sales", "SalesPage", "sales", () => import("../../sales/salesPage/SalesPage")),
  route("/orders", "OrdersPage", "orders", () => import("../../sales/ordersPage/OrdersPage")),
  route("/production-orders", "ProductionOrdersPage", "production_orders", () => import("../../production/productionOrdersPage/ProductionOrdersPage")),
  route("/documents", "DocumentsPage", "documents", () => import("../../finance/documentsPage/DocumentsPage")),
  route("/contacts", "ContactsPage", "contacts", () => import("../../sales/contactsPage/ContactsPage")),
  route("/maintenance", "MaintenancePage", "maintenance", () => import("../../printers/maintenancePage/MaintenancePage")),
  route("/postproduction", "PostproductionPage", "postproduction", () => import("../../production/postproductionPage/PostproductionPage")),
  route("/calculator", "CalculatorPage", "calculator", () => import("../../sales/calculatorPage/CalculatorPage")),
  route("/price-catalog", "PriceCatalogPage", "catalog", () => import("../../stock/priceCatalogPage/PriceCatalogPage")),
  route("/schedule", "SchedulePage", "schedule", () => import("../../planning/schedulePage/SchedulePage")),
  route("/agent-panel", "AgentPanelPage", "agent_panel", () => import("../../planning/agentPanel/AgentPanelPage")),
  route("/slicers", "SlicersPage", "slicers", () => import("../../production/slicersPage/SlicersPage")),
  route("/allegro-legacy", "AllegroPage", "allegro", () => import("../../marketplaces/allegroPage/AllegroPage")),
  route("/marketplaces", "MarketplacesPage", "marketplaces", () => import("../../marketplaces/marketplacesPage/MarketplacesPage")),
  route("/marketplace", "MarketplacePage", "marketplace", () => import("../../marketplaces/marketplacePage/MarketplacePage")),
  route("/shipping", "ShippingPage", "shipping", () => import("../../marketplaces/shippingPage/ShippingPage")),
  route("/analytics", "AnalyticsPage", "analytics", () => import("../../admin/analytics/AnalyticsPage")),
  route("/workflows", "WorkflowsPage", "workflows", () => import("../../planning/workflowsPage/WorkflowsPage")),
  route("/printer-monitor", "PrinterMonitorPage", "printer_monitor", () => import("../../printers/monitorPage/PrinterMonitorPage")),
  route("/finance", "FinancePage", "finance", () => import("../../finance/financePage/FinancePage")),
  route("/customer-portal", "CustomerPortalPage", "customer_portal", () => import("../../sales/customerPortalPage/CustomerPortalPage")),
  route("/users", "UsersPage", "users", () => import("../../admin/users/UsersPage")),
  route("/settings", "SettingsPage", "settings", () => import("../../admin/settings/SettingsPage")),
  route("/auto-quote", "AutoQuotePage", "auto_quoting", () => import("../../sales/autoQuotePage/AutoQuotePage")),
  route("/continuous-printing", "ContinuousPrintingPage", "continuous_printing", () =>
    import("../../planning/continuousPrinting/ContinuousPrintingPage"),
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
