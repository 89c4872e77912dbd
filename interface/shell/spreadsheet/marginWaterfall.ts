// The profit bridge of the analytics pages as a formatted workbook.
import { newWorkbook } from "./newWorkbook";
import { roundMoney } from "../money";
import { exportFileName, localToday, sheetName, type ExportOptions } from "./exportWorkbook";
import { saveBytesThroughDialog } from "./saveFile";

export type WaterfallStepType = "positive" | "increase" | "negative" | "decrease" | "total";
export interface WaterfallStep { label: string; value: number; type: WaterfallStepType }
export interface WaterfallLabels {
  title: string; colLabel: string; colValue: string; colPctRevenue: string; colType: string;
  typeRevenue: string; typeProfit: string; typeCost: string; summaryRow: string;
}

const RED = "FFCC0000";
const GREEN = "FF008000";
const share = (part: number, revenue: number) => (revenue === 0 ? 0 : roundMoney((part / revenue) * 100));

export async function marginWaterfallBytes(
  steps: WaterfallStep[], period: { from: string; to: string }, labels: WaterfallLabels,
): Promise<Uint8Array> {
  const workbook = await newWorkbook();
  const sheet = workbook.addWorksheet(sheetName(labels.title));
  sheet.mergeCells("A1:D1");
  const title = sheet.getCell("A1");
  title.value = `${labels.title} — ${period.from} do ${period.to}`;
  title.font = { bold: true, size: 14 };
  title.alignment = { horizontal: "left" };
  sheet.addRow([]);
  const header = sheet.addRow([labels.colLabel, labels.colValue, labels.colPctRevenue, labels.colType]);
  header.font = { bold: true };
  header.eachCell((cell) => (cell.border = { bottom: { style: "thin" } }));

  const revenue = steps.find((s) => s.type === "positive")?.value ?? 0;
  let costs = 0;
  for (const step of steps) {
    const value = Math.abs(step.value);
    const kind = step.type === "positive" || step.type === "increase" ? labels.typeRevenue
      : step.type === "total" ? labels.typeProfit : labels.typeCost;
    if (kind === labels.typeCost) costs += value;
    const row = sheet.addRow([step.label, roundMoney(value), share(value, revenue), kind]);
    const color = step.type === "negative" || step.type === "decrease" ? RED : step.type === "positive" || step.type === "total" ? GREEN : null;
    if (color) row.getCell(2).font = { color: { argb: color } };
  }
  sheet.addRow([]);
  sheet.addRow([]);
  const profit = revenue === 0 ? 0 : roundMoney(revenue - costs);
  const summary = sheet.addRow([labels.summaryRow, profit, share(revenue - costs, revenue), labels.typeProfit]);
  summary.font = { bold: true };
  summary.eachCell((cell) => (cell.border = { top: { style: "double" } }));
  [24, 18, 14, 16].forEach((width, i) => (sheet.getColumn(i + 1).width = width));
  sheet.getColumn(2).numFmt = "#,##0.00";
  sheet.getColumn(3).numFmt = '0.00"%"';
  return new Uint8Array(await workbook.xlsx.writeBuffer());
}

export async function exportMarginWaterfall(
  steps: WaterfallStep[], period: { from: string; to: string }, labels: WaterfallLabels, options: ExportOptions = {},
): Promise<string | null> {
  const fileName = exportFileName("margin_waterfall", options.today ?? localToday());
  const bytes = await marginWaterfallBytes(steps, period, labels);
  const saved = await (options.save ?? saveBytesThroughDialog)(fileName, bytes);
  return saved === false ? null : fileName;
}
