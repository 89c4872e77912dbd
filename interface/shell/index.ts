// What pages and domain modules use of the shell, in one place.
export { getDb, query, execute, queryPaginated, transaction, db } from "./data";
export type { DbHandle, ExecuteResult, PageResult, Row, SqlValue, TransactionStatement } from "./data";
export { logAudit, logAuditBulk, queryAuditLog } from "./audit";
export type { AuditEntry, AuditFilter, AuditPage, ChangedField } from "./audit";
export { eventBus, EventBus, useToast, useConfirm } from "./notices";
export type { BusEvent, ConfirmOptions, ToastApi, ToastKind } from "./notices";
export { useAuth, createAccount, signIn, validatePasswordStrength, validateCostValue } from "./auth";
export type { SessionUser, Role } from "./auth";
export { usePermissions, useVisibleSystems, loadModulePermissions, getModuleLevel, requireModuleLevel, PermissionDeniedError } from "./permissions";
export { t, getLanguage, setLanguage } from "./i18n";
export type { Language } from "./i18n";
export { formatCurrency, formatNumber, formatCount, formatPercent, formatDate, formatDateTime, formatDuration, formatBytes } from "./format";
export {
  PageHeader, EmptyState, Skeleton, Modal, SidePanel, Tabs, BulkActionBar, ComboSelect, CurrencyPicker,
  changedFields, useDistinct, useFxRate,
} from "./components";
export type { BulkAction, BulkResult, ModalSize, TabDefinition } from "./components";
export { DataTable } from "./table";
export type { Column, ServerPagination } from "./table";
export {
  ImportButton, exportWorkbook, exportToExcel, exportTemplate, exportMarginWaterfall, downloadImportTemplate,
  pickExcelRows, runExcelImport, pickField, parseNumberCell, parseTextCell, parseDateCell,
  filamentsImportSchema, printersImportSchema, modelsImportSchema, ordersImportSchema, importSchemasByKey,
} from "./spreadsheet";
export type { ImportSchema, ImportResult, SheetRow, SheetSpec, WaterfallLabels, WaterfallStep } from "./spreadsheet";
export { useTheme, UserAvatar, AppIcon, AppLogo, BrandMark, uploadAvatar, removeAvatar } from "./theme";
export type { Theme, AvatarUser } from "./theme";
export { invoke, listen, listenEvent, emit } from "./host";
export type { HostEvent, UnlistenFn } from "./host";
export { fetch } from "./host/http";
export { sealSecret, openSecret, openOptionalSecret, isSealed, SecretBoxError } from "./secrets";
export type { HttpRequest, HttpResponse } from "./host/http";
export { moduleCatalog, moduleIconAssets, appVersion, ModuleIcon, useFavorites, useRecentItems, readRecentItems } from "./nav";
export type { CatalogModule, CatalogSystemEntry, RecentItem } from "./nav";
export { useGlobalDrawer } from "./drawer/GlobalDrawer";
export type { DrawerChannel } from "./drawer/GlobalDrawer";
export {
  getRecentNotifications,
  getUnreadNotificationCount,
  markNotificationRead,
  markAllNotificationsRead,
  queryNotifications,
} from "./drawer/notifications";
export type { NotificationRecord, NotificationFilter, NotificationPage } from "./drawer/notifications";
