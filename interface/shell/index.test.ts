// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import * as shell from "./index";

// What the pages of the sales, documents, marketplace and system areas are told they can import.
const offered = [
  "query", "execute", "queryPaginated", "transaction", "getDb", "logAudit", "logAuditBulk", "eventBus",
  "useAuth", "useToast", "useConfirm", "usePermissions", "useVisibleSystems", "t", "getLanguage", "setLanguage",
  "createAccount", "formatCurrency", "formatNumber", "formatCount", "formatDate", "formatDateTime",
  "PageHeader", "EmptyState", "Skeleton", "Modal", "DataTable", "BulkActionBar", "Tabs", "ComboSelect",
  "useDistinct", "CurrencyPicker", "useFxRate", "ImportButton", "exportToExcel", "invoke", "fetch", "listen",
  "listenEvent", "moduleCatalog",
  // The rest of the interface kit.
  "formatPercent", "formatDuration", "formatBytes", "SidePanel", "changedFields", "exportWorkbook", "exportTemplate",
  "exportMarginWaterfall", "downloadImportTemplate", "pickExcelRows", "runExcelImport", "pickField", "parseNumberCell",
  "parseTextCell", "parseDateCell", "filamentsImportSchema", "printersImportSchema", "modelsImportSchema",
  "importSchemasByKey", "useTheme", "UserAvatar", "AppIcon", "AppLogo", "BrandMark", "uploadAvatar", "removeAvatar",
  "moduleIconAssets", "appVersion", "ModuleIcon", "useFavorites", "useRecentItems", "useGlobalDrawer",
  "getRecentNotifications", "getUnreadNotificationCount", "markNotificationRead", "markAllNotificationsRead",
  "queryNotifications",
] as const;

describe("shell entry", () => {
  it.each(offered)("offers %s", (name) => {
    expect((shell as Record<string, unknown>)[name]).toBeDefined();
  });

  it("offers the orders import schema with its columns", () => {
    expect(shell.ordersImportSchema.fields.map((f) => f.key)).toEqual(
      expect.arrayContaining(["order_number", "customer_name", "customer_contact", "status", "priority", "total_amount", "due_date", "notes"]),
    );
  });
});
