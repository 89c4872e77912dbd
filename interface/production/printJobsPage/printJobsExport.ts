// The sheet of the loaded page of print jobs, under translated headers.
import type { SheetRow } from "../../shell/spreadsheet/exportWorkbook";
import type { PrintJobRow } from "../printJobs";

const COLUMNS: Array<[string, (r: PrintJobRow) => string | number]> = [
  ["jobsPage.model", (r) => r.model_name ?? ""], ["jobsPage.printer", (r) => r.printer_name ?? ""], ["jobsPage.filament", (r) => r.filament_name ?? ""],
  ["jobsPage.quantity", (r) => r.quantity], ["printJobs.filamentUsed", (r) => r.filament_used_g], ["printJobs.duration", (r) => r.duration_minutes],
  ["printJobs.filamentCost", (r) => r.filament_cost], ["printJobs.electricityCost", (r) => r.electricity_cost], ["printJobs.laborCost", (r) => r.labor_cost],
  ["printJobs.depreciationCost", (r) => r.depreciation_cost], ["printJobs.setupCost", (r) => r.setup_cost], ["printJobs.postprocessingCost", (r) => r.postprocessing_cost],
  ["printJobs.qcCost", (r) => r.qc_cost], ["printJobs.packagingCost", (r) => r.packaging_cost], ["printJobs.extraCost", (r) => r.extra_cost],
  ["printJobs.totalCost", (r) => r.total_cost], ["printJobs.unitCost", (r) => r.unit_cost], ["printJobs.minPrice", (r) => r.min_price],
  ["printJobs.catalogPrice", (r) => r.catalog_price], ["common.status", (r) => r.status],
];

export function printJobSheetRows(rows: PrintJobRow[], t: (key: string) => string): SheetRow[] {
  return rows.map((r) => Object.fromEntries(COLUMNS.map(([key, value]) => [t(key), value(r)])));
}
