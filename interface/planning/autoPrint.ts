// Continuous printing: configuration, sessions and their log, the eligibility
// check, the dashboard's figures, the daily summary and clear-bed G-code.
// Every function takes the signed-in account and reaches only its printers.
export * from "./autoprint/autoPrintTypes";
export {
  getAutoPrintConfig,
  defaultAutoPrintConfig,
  saveAutoPrintConfig,
  clearBedGcodeStatement,
  validateAutoPrintConfig,
  getPrinterAutoPrintSettings,
  setPrinterAutoPrintEnabled,
  sendPrinterGcode,
} from "./autoprint/autoPrintConfig";
export {
  startAutoPrintSession,
  endAutoPrintSession,
  pauseAutoPrintSession,
  resumeAutoPrintSession,
  getActiveAutoPrintSession,
  logAutoPrintEvent,
} from "./autoprint/autoPrintSessions";
export { checkAutoPrintEligibility, insideDailyWindow, cooldownMinutesLeft } from "./autoprint/autoPrintEligibility";
export { getAutoPrintViews, type AutoPrintView } from "./autoprint/autoPrintViews";
export { getAutoPrintStats } from "./autoprint/autoPrintStats";
export { sendAutoPrintDailySummary, buildAutoPrintDailySummary, dailySummaryMessage } from "./autoprint/autoPrintDailySummary";
