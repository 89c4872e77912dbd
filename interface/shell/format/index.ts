export {
  MISSING,
  localeFor,
  toFiniteNumber,
  formatCurrency,
  formatNumber,
  formatCount,
  formatPercent,
  formatDate,
  formatDateTime,
  formatDuration,
  formatBytes,
} from "./formatters";
export type { DisplayLocale, NumberInput } from "./formatters";
export { parseDateValue } from "./dates";
export type { DateInput } from "./dates";
