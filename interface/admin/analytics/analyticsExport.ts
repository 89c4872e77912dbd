// The analytics page's spreadsheets: the first tab's figures on one sheet, and
// the sales, stock and production reports.
import type { TFunction } from "i18next";
import type { SheetRow } from "../../shell/spreadsheet/exportWorkbook";
import { exportToExcel, exportWorkbook } from "../../shell/spreadsheet/exportWorkbook";
import type { AnalyticsData } from "./useAnalyticsData";
import type { ProductionReportRow, SalesReportRow, StockReportRow } from "./analyticsQueries";
import { roundMoney } from "../../shell/money";

// Columns past the first block's three carry no heading of their own.
const BLANK_HEADINGS = ["\u00a0", "\u00a0\u00a0", "\u00a0\u00a0\u00a0"];

/** Blocks of rows under one set of six columns, each block headed by its own names, an empty row between. */
export function kpiSheetRows(data: AnalyticsData, t: TFunction): SheetRow[] {
  const keys = [t("analytics.label"), t("analytics.value"), t("analytics.unit"), ...BLANK_HEADINGS];
  const row = (cells: (string | number | null)[]): SheetRow => Object.fromEntries(keys.map((k, i) => [k, cells[i] ?? null]));
  const rows: SheetRow[] = data.kpis.map((k) => row([t(`analytics.kpi.${k.key}`, { defaultValue: k.label }), k.value, k.unit === "days" ? t("analytics.days") : k.unit]));
  const block = (heading: string[], cells: (string | number | null)[][]) => {
    rows.push(row([]), row(heading), ...cells.map(row));
  };
  block(
    [t("analytics.model"), t("analytics.marginPerHour"), t("analytics.prints"), t("analytics.revenue")],
    data.topModels.map((m) => [m.modelName, m.marginPerHour, m.totalPrints, m.totalRevenue]),
  );
  block(
    [t("analytics.item"), t("analytics.stock"), t("analytics.dailyUse"), t("analytics.daysRemaining"), t("analytics.predictedDate")],
    data.stockout.filter((p) => p.needsReorder).map((p) => [p.itemName, p.currentStock, p.avgDailyConsumption, p.daysRemaining, p.predictedStockOutDate]),
  );
  block(
    [t("analytics.printer"), t("analytics.purchaseCost"), t("analytics.revenue"), t("analytics.maintenance"), t("analytics.netProfit"), t("analytics.payback")],
    data.roi.map((r) => [r.printerName, r.purchaseCost, r.totalRevenue, r.totalMaintenanceCost, r.netProfit, r.paybackPeriodDays ?? "—"]),
  );
  return rows;
}

export function exportKpiSheet(data: AnalyticsData, t: TFunction) {
  return exportToExcel("analytics_report", "Analytics", kpiSheetRows(data, t));
}

function renamed<R extends Record<string, string | number | null>>(rows: R[], names: Record<keyof R & string, string>): SheetRow[] {
  return rows.map((r) => Object.fromEntries(Object.entries(names).map(([key, name]) => [name, r[key]])));
}

export function salesReportSheets(rows: SalesReportRow[], t: TFunction) {
  const sum = (key: "total_price" | "profit") => roundMoney(rows.reduce((s, r) => s + Number(r[key] ?? 0), 0));
  const summary: SheetRow[] = [
    { [t("common.name")]: t("sales.totalPrice"), [t("common.total")]: sum("total_price") },
    { [t("common.name")]: t("sales.profit"), [t("common.total")]: sum("profit") },
  ];
  const detail = renamed(rows, {
    sold_at: t("sales.soldAt"), model: t("sales.model"), customer: t("sales.customer"), channel: t("sales.channel"),
    quantity: t("sales.quantity"), unit_price: t("sales.unitPrice"), total_price: t("sales.totalPrice"),
    unit_cost: t("analytics.unitCost"), total_cost: t("analytics.totalCost"), profit: t("sales.profit"),
  });
  return [
    { name: t("reports.salesReport"), rows: summary, columnWidths: [22, 18] },
    { name: t("sales.title"), rows: detail, columnWidths: [16, 22, 18, 14, 10, 14, 14, 14, 14, 14] },
  ];
}

export function stockReportRows(rows: StockReportRow[], t: TFunction): SheetRow[] {
  return renamed(rows, {
    model: t("analytics.model"), quantity: t("analytics.quantity"), unit_cost: t("analytics.unitCost"), unit_price: t("analytics.unitPrice"),
    cost_value: t("analytics.costValue"), sale_value: t("analytics.saleValue"), location: t("analytics.location"),
  });
}

export function productionReportRows(rows: ProductionReportRow[], t: TFunction): SheetRow[] {
  return renamed(rows, {
    created_at: t("common.date"), model: t("analytics.model"), printer: t("analytics.printer"), quantity: t("analytics.quantity"),
    filament_used_g: t("analytics.filamentGrams"), duration_minutes: t("analytics.minutes"), total_cost: t("analytics.totalCost"),
    unit_cost: t("analytics.unitCost"), status: t("common.status"),
  });
}

export const exportSalesReport = (rows: SalesReportRow[], t: TFunction) => exportWorkbook("sales_report", salesReportSheets(rows, t));
export const exportStockReport = (rows: StockReportRow[], t: TFunction) =>
  exportToExcel("stock_report", t("reports.stockReport"), stockReportRows(rows, t), [25, 12, 14, 14, 16, 18]);
export const exportProductionReport = (rows: ProductionReportRow[], t: TFunction) =>
  exportToExcel("production_report", t("reports.productionReport"), productionReportRows(rows, t), [16, 22, 18, 10, 14, 14, 14, 14, 12]);
