// The analytics page's own rules: ranges and their aggregation, the quote
// accuracy figures, the pricing panel's multiplier, colour tones and the margin
// waterfall's steps. Pure, so that they are tested without a browser.
import type { WaterfallStep } from "../../shell/spreadsheet/marginWaterfall";
import { roundMoney } from "../../shell/money";

export const RANGE_DAYS = [7, 30, 90, 180, 365] as const;
export const DEFAULT_RANGE_DAYS = 30;
export const METRICS = ["revenue", "orders", "print_hours", "filament_usage"] as const;
export type Metric = (typeof METRICS)[number];
export const PPH_MONTHS = [1, 3, 12] as const;
export const REPORT_PERIODS = ["7", "30", "90", "all"] as const;
export type ReportPeriod = (typeof REPORT_PERIODS)[number];

export type Aggregation = "daily" | "weekly" | "monthly";

/** Daily up to 31 days, weekly up to 90, monthly beyond. */
export function aggregationFor(days: number): Aggregation {
  if (days <= 31) return "daily";
  if (days <= 90) return "weekly";
  return "monthly";
}

/** The decimals an indicator is shown with: money with two, percentages and days with the one they are rounded to. */
export const indicatorDecimals = (unit: string): number => (unit === "%" || unit === "days" ? 1 : 2);

/** A forecast's confidence (0..1) as a whole percent. */
export const confidencePercent = (confidence: number): number => Math.round(confidence * 100);

/** The first instant of a report period, or null for "all". */
export function periodStart(period: ReportPeriod, now: Date): string | null {
  if (period === "all") return null;
  return new Date(now.getTime() - Number(period) * 86_400_000).toISOString();
}

export interface QuoteAccuracyRow {
  createdAt: string;
  estimatedCost: number | null;
  actualCost: number | null;
  estimatedMinutes: number | null;
  actualMinutes: number | null;
}

export interface QuoteAccuracy {
  costAccuracy: number | null;
  timeAccuracy: number | null;
  count: number;
}

const positive = (n: number | null): n is number => n !== null && Number.isFinite(n) && n > 0;

/** Mean of actual / estimated × 100 over the pairs where both are above 0, one decimal. */
function meanAccuracy(pairs: [number | null, number | null][]): number | null {
  const usable = pairs.filter((p): p is [number, number] => positive(p[0]) && positive(p[1]));
  if (usable.length === 0) return null;
  const sum = usable.reduce((s, [actual, estimated]) => s + (actual / estimated) * 100, 0);
  return roundMoney(sum / usable.length, 1);
}

export function quoteAccuracy(rows: QuoteAccuracyRow[]): QuoteAccuracy {
  return {
    costAccuracy: meanAccuracy(rows.map((r) => [r.actualCost, r.estimatedCost])),
    timeAccuracy: meanAccuracy(rows.map((r) => [r.actualMinutes, r.estimatedMinutes])),
    count: rows.length,
  };
}

/** One row's cost accuracy, or null when either cost is missing. */
export function rowCostAccuracy(row: QuoteAccuracyRow): number | null {
  return meanAccuracy([[row.actualCost, row.estimatedCost]]);
}

export type Tone = "good" | "warn" | "bad";
export const accuracyTone = (percent: number): Tone => (Math.abs(percent - 100) <= 15 ? "good" : "warn");
export const channelMarginTone = (percent: number): Tone => (percent > 20 ? "good" : percent > 0 ? "warn" : "bad");

export interface PricingPanelConfig {
  enabled: boolean;
  threshold: number;
  highMultiplier: number;
  lowMultiplier: number;
}

/** Busy share of the printers as a percent, and the multiplier that share gives. */
export function pricingPanelState(busy: number, printers: number, config: PricingPanelConfig | null) {
  const utilization = printers > 0 ? (busy / printers) * 100 : 0;
  let multiplier = 1;
  if (config?.enabled) multiplier = utilization >= config.threshold ? config.highMultiplier : config.lowMultiplier;
  return { utilization, multiplier };
}

export interface WaterfallSums {
  revenue: number;
  material: number;
  energy: number;
  labour: number;
  depreciation: number;
}

export interface WaterfallLabelsShort {
  revenue: string;
  material: string;
  energy: string;
  labour: string;
  depreciation: string;
  netProfit: string;
}

/** Revenue up, the four costs down, net profit as the total; two decimals. */
export function waterfallSteps(sums: WaterfallSums, labels: WaterfallLabelsShort): WaterfallStep[] {
  const r = (n: number) => roundMoney(n);
  const net = sums.revenue - sums.material - sums.energy - sums.labour - sums.depreciation;
  return [
    { label: labels.revenue, value: r(sums.revenue), type: "positive" },
    { label: labels.material, value: -r(sums.material), type: "negative" },
    { label: labels.energy, value: -r(sums.energy), type: "negative" },
    { label: labels.labour, value: -r(sums.labour), type: "negative" },
    { label: labels.depreciation, value: -r(sums.depreciation), type: "negative" },
    { label: labels.netProfit, value: r(net), type: "total" },
  ];
}
