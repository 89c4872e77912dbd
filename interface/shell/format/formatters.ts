// Display texts for numbers, money, dates, durations and sizes, the same on
// every page. A missing or invalid value always prints "—".
import { roundMoney } from "../money";
import { parseDateValue, type DateInput } from "./dates";

export const MISSING = "—";

export type DisplayLocale = "pl-PL" | "en-GB" | "de-DE";

// "negative" hides the sign of a value that rounds to zero (-0.001 -> "0,00").
const SIGN = { signDisplay: "negative" } as const;

const LOCALES: Record<string, DisplayLocale> = { pl: "pl-PL", en: "en-GB", de: "de-DE" };

/** "pl" → "pl-PL", "en" → "en-GB", "de" → "de-DE"; anything else → "pl-PL". */
export function localeFor(language?: string | null): DisplayLocale {
  return (language && LOCALES[language]) || "pl-PL";
}

export type NumberInput = number | string | null | undefined;

// Making a formatter costs some tens of microseconds, using one about one: a page of rows
// formats with the few it needs instead of making one for every cell.
const numberFormats = new Map<string, Intl.NumberFormat>();
function numberFormat(locale: DisplayLocale, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const key = `${locale} ${JSON.stringify(options)}`;
  let format = numberFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale, options);
    numberFormats.set(key, format);
  }
  return format;
}

/** The finite number a value holds (numeric texts included), else null. */
export function toFiniteNumber(value: NumberInput): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") {
    const n = Number(value.trim());
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

function fractionDigits(decimals: number, fallback: number): number {
  if (!Number.isFinite(decimals)) return fallback;
  return Math.min(20, Math.max(0, Math.trunc(decimals)));
}

export function formatCurrency(value: NumberInput, currency = "PLN", language?: string | null): string {
  const n = toFiniteNumber(value);
  if (n === null) return MISSING;
  // Money is shown as the application rounds it (half away from zero on the
  // decimal value), not as the platform rounds the binary double.
  const amount = roundMoney(n);
  const locale = localeFor(language);
  try {
    return numberFormat(locale, {
      ...SIGN,
      style: "currency",
      currency,
      minimumFractionDigits: 2,
      maximumFractionDigits: 2,
    }).format(amount);
  } catch {
    // A malformed code in a row must not break the page: number and code as stored.
    return `${formatNumber(amount, 2, language)} ${currency}`;
  }
}

export function formatNumber(value: NumberInput, decimals = 2, language?: string | null): string {
  const n = toFiniteNumber(value);
  if (n === null) return MISSING;
  const digits = fractionDigits(decimals, 2);
  return numberFormat(localeFor(language), {
    ...SIGN,
    minimumFractionDigits: digits,
    maximumFractionDigits: digits,
  }).format(n);
}

export function formatCount(value: NumberInput, language?: string | null): string {
  const n = toFiniteNumber(value);
  if (n === null) return MISSING;
  return numberFormat(localeFor(language), SIGN).format(n);
}

export function formatPercent(value: NumberInput, decimals = 0, language?: string | null): string {
  const n = toFiniteNumber(value);
  if (n === null) return MISSING;
  const digits = fractionDigits(decimals, 0);
  return numberFormat(localeFor(language), {
    ...SIGN,
    style: "percent",
    minimumFractionDigits: digits,
    maximumFractionDigits: digits,
  }).format(n / 100);
}

export function formatDate(value: DateInput, language?: string | null): string {
  const date = parseDateValue(value);
  if (!date) return MISSING;
  return date.toLocaleDateString(localeFor(language));
}

export function formatDateTime(value: DateInput, language?: string | null): string {
  const date = parseDateValue(value);
  if (!date) return MISSING;
  const locale = localeFor(language);
  const time = date.toLocaleTimeString(locale, { hour: "2-digit", minute: "2-digit" });
  return `${date.toLocaleDateString(locale)} ${time}`;
}

/** Whole minutes as "h:mm"; "0:00" for 0 or no value. */
export function formatDuration(minutes: NumberInput): string {
  const n = toFiniteNumber(minutes);
  if (n === null || n === 0) return "0:00";
  const sign = n < 0 ? "-" : "";
  const total = Math.abs(n);
  const hours = Math.floor(total / 60);
  const rest = total - hours * 60;
  return `${sign}${hours}:${String(rest).padStart(2, "0")}`;
}

/** Sizes in B, KB (1024) and MB (1024²), one decimal with a point. */
export function formatBytes(bytes: NumberInput): string {
  const n = toFiniteNumber(bytes);
  if (n === null) return MISSING;
  const size = Math.abs(n);
  if (size < 1024) return `${n} B`;
  if (size < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / (1024 * 1024)).toFixed(1)} MB`;
}
