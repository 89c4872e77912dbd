// Calendar dates as the user reads and types them in the interface language
// ("16.12.2026" in Polish and German, "16/12/2026" in English), kept as
// "YYYY-MM-DD" underneath.
import { localeFor } from "./formatters";

type Part = "day" | "month" | "year";

interface DateShape {
  order: Part[];
  separator: string;
}

const shapes = new Map<string, DateShape>();

/** The order of day, month and year and the separator the language writes a date with. */
export function dateShape(language?: string | null): DateShape {
  const locale = localeFor(language);
  let shape = shapes.get(locale);
  if (!shape) {
    const parts = new Intl.DateTimeFormat(locale, { day: "2-digit", month: "2-digit", year: "numeric" }).formatToParts(new Date(2006, 0, 2));
    const order = parts.flatMap((p) => (p.type === "day" || p.type === "month" || p.type === "year" ? [p.type] : []));
    const separator = parts.find((p) => p.type === "literal")?.value ?? ".";
    shape = { order, separator };
    shapes.set(locale, shape);
  }
  return shape;
}

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

function validDay(year: number, month: number, day: number): boolean {
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** "2026-12-16" as the language writes it; "" for an empty value or one that is no calendar date. */
export function dateToText(iso: string, language?: string | null): string {
  const m = ISO_DATE.exec(iso);
  if (!m || !validDay(Number(m[1]), Number(m[2]), Number(m[3]))) return "";
  const values: Record<Part, string> = { year: m[1], month: m[2], day: m[3] };
  const { order, separator } = dateShape(language);
  return order.map((p) => values[p]).join(separator);
}

/**
 * A typed date in the language's order: "" for a blank text, "YYYY-MM-DD" for a
 * calendar date (any of ". / -" or a blank between the numbers, a four-digit year),
 * null for anything else.
 */
export function textToDate(text: string, language?: string | null): string | null {
  const trimmed = text.trim();
  if (trimmed === "") return "";
  const numbers = trimmed.split(/\s*[./-]\s*|\s+/);
  if (numbers.length !== 3 || numbers.some((n) => !/^\d+$/.test(n))) return null;
  const { order } = dateShape(language);
  const values = Object.fromEntries(order.map((p, i) => [p, numbers[i]])) as Record<Part, string>;
  if (values.year.length !== 4 || values.month.length > 2 || values.day.length > 2) return null;
  const [year, month, day] = [Number(values.year), Number(values.month), Number(values.day)];
  if (!validDay(year, month, day)) return null;
  return `${values.year}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}
