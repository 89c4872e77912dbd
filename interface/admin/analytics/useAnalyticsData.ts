// The first tab's ten reads, run together whenever the range, the metric or
// the profit-per-hour period changes. A failed batch keeps the figures shown.
import { useLayoutEffect, useRef, useState } from "react";
import { analytics, profitAnalytics } from "../../planning/analytics";
import type {
  AnalyticsKpi, ChannelProfitability, PrinterProfitability, PrinterRoi, RepeatCustomerRate, RevenueForecast,
  StockoutPrediction, TimeSeriesPoint, TopModel,
} from "../../planning/analytics";
import { fillSeries } from "../../planning/analytics/timeSeries";
import { getRowsWithoutRate, type RowsWithoutRate } from "../../planning/analytics/rowsWithoutRate";
import type { Metric } from "./analyticsRules";

export interface AnalyticsData {
  kpis: AnalyticsKpi[];
  series: TimeSeriesPoint[];
  forecast: RevenueForecast;
  topModels: TopModel[];
  stockout: StockoutPrediction[];
  roi: PrinterRoi[];
  printerProfit: PrinterProfitability[];
  channels: ChannelProfitability[];
  repeat: RepeatCustomerRate;
  /** Orders and jobs the PLN figures leave out for want of a rate. */
  withoutRate: RowsWithoutRate;
}

export async function loadAnalytics(userId: string, rangeDays: number, metric: Metric, pphMonths: number, now = new Date()): Promise<AnalyticsData> {
  const from = new Date(now.getTime() - rangeDays * 86_400_000);
  const [kpis, series, forecast, topModels, stockout, roi, printerProfit, channels, repeat, withoutRate] = await Promise.all([
    analytics.getBusinessKpis(userId),
    analytics.getTimeSeries(userId, metric, from, now),
    analytics.getRevenueForecast(userId, 30),
    analytics.getTopModels(userId, rangeDays, 10),
    analytics.getReorderPredictions(userId),
    analytics.getPrinterROI(userId),
    profitAnalytics.getPrinterProfitability(userId, pphMonths),
    profitAnalytics.getChannelProfitability(userId),
    profitAnalytics.getRepeatCustomerRate(userId),
    getRowsWithoutRate(userId),
  ]);
  return { kpis, series: fillSeries(series, from, now), forecast, topModels, stockout, roi, printerProfit, channels, repeat, withoutRate };
}

export function useAnalyticsData(userId: string | null, rangeDays: number, metric: Metric, pphMonths: number) {
  const [data, setData] = useState<AnalyticsData | null>(null);
  const [loading, setLoading] = useState(true);
  const latest = useRef(0);
  // Sent as the page is committed, not after the shell's own effects of the visit (the old page's
  // removal, the sidebar): the host answers while those run.
  useLayoutEffect(() => {
    if (!userId) return;
    const run = ++latest.current;
    setLoading(true);
    loadAnalytics(userId, rangeDays, metric, pphMonths)
      .then((result) => {
        if (run === latest.current) setData(result);
      })
      .catch((error) => console.error("[Analytics] load error:", error))
      .finally(() => {
        if (run === latest.current) setLoading(false);
      });
  }, [userId, rangeDays, metric, pphMonths]);
  return { data, loading };
}
