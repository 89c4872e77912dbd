// Records that the analytics functions return. Field names are what the
// dashboard, the analytics page, the printer panel and the filaments page read.

export type Trend = "up" | "down" | "flat";

export interface AnalyticsKpi {
  key: string;
  label: string;
  value: number;
  unit: string;
  trend?: Trend;
  periodDays: number;
}

export interface TimeSeriesPoint {
  date: string;
  value: number;
}

export interface RevenueForecast {
  dates: string[];
  values: number[];
  confidence: number;
  minDataDays: number;
  hasEnoughData: boolean;
}

export interface TopModel {
  modelId: string;
  modelName: string;
  marginPerHour: number;
  totalPrints: number;
  totalRevenue: number;
}

export interface StockoutPrediction {
  itemId: string;
  itemName: string;
  currentStock: number;
  avgDailyConsumption: number;
  /** YYYY-MM-DD, or "N/A" when nothing is consumed. */
  predictedStockOutDate: string;
  /** Null when nothing is consumed: the stock never runs out. */
  daysRemaining: number | null;
  needsReorder: boolean;
}

export interface PrinterRoi {
  printerId: string;
  printerName: string;
  purchaseCost: number;
  totalRevenue: number;
  totalMaintenanceCost: number;
  netProfit: number;
  paybackPeriodDays: number | null;
  acquisitionDate: string;
}

export interface ExecutiveKpis {
  totalRevenue: number;
  totalCost: number;
  grossProfit: number;
  grossMarginPct: number;
  netProfit: number;
  netMarginPct: number;
  revenuePerPrinterHour: number;
  avgOrderValue: number;
  utilizationPct: number;
  queueDepth: number;
  /** Name of the model with the most completed jobs this month, null when none. */
  topModel: string | null;
  cashFlow: number;
  periodDays: number;
  comparedToPreviousPct: number;
}

export interface PrinterProfitability {
  printerId: string;
  printerName: string;
  revenue: number;
  hours: number;
  profitPerHour: number;
  jobCount: number;
}

export interface ChannelProfitability {
  channel: string;
  revenue: number;
  cost: number;
  marginPct: number;
  orderCount: number;
}

export interface RepeatCustomerRate {
  rate: number;
  totalCustomers: number;
  repeatCustomers: number;
}

export interface ConsumptionForecast {
  filament_id: string;
  filament_name: string;
  current_weight_g: number;
  avg_daily_consumption_g: number;
  days_until_stockout: number | null;
  reorder_point_g: number;
  needs_reorder: boolean;
  predicted_stockout_date: string | null;
}

export type AlertSeverity = "critical" | "warning" | "info";

export interface StockoutAlert {
  filament_id: string;
  filament_name: string;
  days_until_stockout: number;
  severity: AlertSeverity;
}

export interface ReorderSettings {
  min_weight_g: number;
  reorder_weight_g: number;
  lead_time_days: number;
  preferred_supplier_id: string | null;
}
