// Document numbering patterns and the small calendar rules of documents.
import { parseIsoDate } from "./businessDays";

export const DEFAULT_NUMBER_PATTERN = "{prefix}/{number}/{year}";

export type DocumentType =
  | "FV" | "PRO" | "QUOTE" | "FK" | "RECEIPT" | "PZ" | "WZ" | "RW" | "PW" | "MM" | "ZZ" | "OFFER";

/** The prefix a type is numbered under; quotes print as WYC. */
export function numberPrefix(type: string): string {
  return type === "QUOTE" ? "WYC" : type;
}

/** The counter value in decimal, zero-padded to at least three digits. */
export function padDocumentNumber(n: number): string {
  if (!Number.isSafeInteger(n) || n < 1) throw new RangeError(`document number out of range: ${String(n)}`);
  return String(n).padStart(3, "0");
}

/** Fills the first {prefix}, {number} and {year} of a counter's pattern. */
export function formatDocumentNumber(pattern: string, prefix: string, n: number, year: number): string {
  // Replacer functions, so a "$" in a prefix is taken literally.
  return pattern
    .replace("{prefix}", () => prefix)
    .replace("{number}", () => padDocumentNumber(n))
    .replace("{year}", () => String(year));
}

/** Counters run per local calendar year at the moment of numbering. */
export function numberingYear(now: Date = new Date()): number {
  return now.getFullYear();
}

/** A quote's last valid day: the issue date plus whole calendar days. */
export function quoteValidUntil(issueDate: string, validityDays: number): string {
  if (!Number.isSafeInteger(validityDays) || validityDays < 0) throw new RangeError("quote validity days must be a whole number of 0 or more");
  // Calendar arithmetic in UTC, so a daylight-saving change cannot shift the day.
  return new Date(parseIsoDate(issueDate) + validityDays * 86_400_000).toISOString().slice(0, 10);
}

const CONVERSIONS: Record<string, { targets: readonly string[]; sourceStatus: string }> = {
  QUOTE: { targets: ["PRO", "FV"], sourceStatus: "accepted" },
  PRO: { targets: ["FV"], sourceStatus: "invoiced" },
};

/** The status a converted source takes; refuses pairs other than quote -> pro forma/invoice and pro forma -> invoice. */
export function conversionSourceStatus(sourceType: string, targetType: string): string {
  const rule = CONVERSIONS[sourceType];
  if (!rule || !rule.targets.includes(targetType)) throw new Error("documents.errors.invalidConversion");
  return rule.sourceStatus;
}
