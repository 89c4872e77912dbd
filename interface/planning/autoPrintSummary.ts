// The daily summary the signed-in shell checks every hour.
export { sendAutoPrintDailySummary } from "./autoprint/autoPrintDailySummary";
