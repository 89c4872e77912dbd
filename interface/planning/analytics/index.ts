// The analytics functions, grouped as the pages know them.
import { getBusinessKpis } from "./businessKpis";
import { getAverageDailyConsumption, getConsumptionForecasts, getStockoutAlerts } from "./consumption";
import { getExecutiveKpis } from "./executiveKpis";
import { getPrinterROI } from "./printerRoi";
import { getChannelProfitability, getPrinterProfitability, getRepeatCustomerRate } from "./profitability";
import { getReorderSettings, recordWeightMeasurement, saveReorderSettings } from "./reorderSettings";
import { getRevenueForecast } from "./revenueForecast";
import { daysUntilStockout, getReorderPredictions, getStockoutPredictions } from "./stockoutPredictions";
import { getTimeSeries } from "./timeSeries";
import { getTopModels } from "./topModels";

export * from "./types";
export { aggregateSeries } from "./timeSeries";
export { linearTrend } from "./revenueForecast";

export const analytics = {
  getBusinessKpis, getTimeSeries, getRevenueForecast, getTopModels, getStockoutPredictions, getReorderPredictions, getPrinterROI, daysUntilStockout,
};

export const profitAnalytics = { getExecutiveKpis, getPrinterProfitability, getChannelProfitability, getRepeatCustomerRate };

export const consumptionAnalysis = {
  getAverageDailyConsumption, getConsumptionForecasts, getStockoutAlerts, getReorderSettings, saveReorderSettings, recordWeightMeasurement,
};

export {
  getBusinessKpis, getTimeSeries, getRevenueForecast, getTopModels, getStockoutPredictions, getReorderPredictions, getPrinterROI, daysUntilStockout,
  getExecutiveKpis, getPrinterProfitability, getChannelProfitability, getRepeatCustomerRate,
  getAverageDailyConsumption, getConsumptionForecasts, getStockoutAlerts, getReorderSettings, saveReorderSettings, recordWeightMeasurement,
};
