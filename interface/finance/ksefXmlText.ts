// Text pieces shared by the e-invoice and tax-file writers and readers:
// escaping, fixed-decimal amounts, calendar dates and a small element
// lookup that needs no XML parser (received invoices are plain, flat XML).
import { roundMoney } from "../shell/money";

export function escapeXml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&apos;");
}

/** Reverses `escapeXml` only: no other entity or character reference is decoded. */
export function unescapeXml(text: string): string {
  return text
    .replace(/&apos;/g, "'")
    .replace(/&quot;/g, '"')
    .replace(/&gt;/g, ">")
    .replace(/&lt;/g, "<")
    .replace(/&amp;/g, "&");
}

/** Exactly `decimals` places, halves away from zero on the decimal value (the money rule). */
export function toFixedString(value: number, decimals = 2): string {
  const rounded = roundMoney(value, decimals);
  const text = rounded.toFixed(decimals);
  // -0.00 is written without its sign.
  return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
}

/** The amount with its own decimals, at least `min` and at most 8 (a unit price). */
export function toOwnDecimalsString(value: number, min = 2): string {
  const places = (roundMoney(value, 8).toFixed(8).replace(/0+$/, "").split(".")[1] ?? "").length;
  return toFixedString(value, Math.max(min, places));
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

export function localDateText(at: Date): string {
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
}

export function localDateTimeText(at: Date): string {
  return `${localDateText(at)}T${pad(at.getHours())}:${pad(at.getMinutes())}:${pad(at.getSeconds())}`;
}

/** YYYY-MM-DD: kept when already so, else the local calendar date of the moment it reads as. */
export function toXmlDate(text: string | null | undefined): string {
  const trimmed = (text ?? "").trim();
  if (/^\d{4}-\d{2}-\d{2}$/.test(trimmed)) return trimmed;
  if (trimmed === "") return trimmed;
  const at = new Date(trimmed);
  return Number.isNaN(at.getTime()) ? trimmed : localDateText(at);
}

const DAYS_IN_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** True for exactly YYYY-MM-DD naming a day of the calendar. */
export function isValidIsoDate(text: string | null | undefined): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? "");
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (month < 1 || month > 12 || day < 1) return false;
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  const length = month === 2 && leap ? 29 : DAYS_IN_MONTH[month - 1];
  return day <= length;
}

/** A number in its shortest decimal form that reads back as itself (100, 23.5, -5). */
export function shortNumber(value: number): string {
  return String(value);
}

/**
 * An element found by its name written without a namespace prefix (e-invoices
 * use the default namespace); `start` and `end` bound its content.
 */
export interface XmlSpan {
  start: number;
  end: number;
  attributes: boolean;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** Every element of that name within [from, to), in document order (nested ones skipped past). */
export function findElements(xml: string, name: string, from = 0, to = xml.length): XmlSpan[] {
  const open = new RegExp(`<${escapeRegExp(name)}(\\s[^>]*)?(/?)>`, "g");
  const found: XmlSpan[] = [];
  open.lastIndex = from;
  for (let match = open.exec(xml); match && match.index < to; match = open.exec(xml)) {
    const attributes = (match[1] ?? "").trim() !== "";
    const start = match.index + match[0].length;
    if (match[2] === "/") {
      found.push({ start, end: start, attributes });
      continue;
    }
    const end = closingOf(xml, name, start, to);
    if (end < 0) break;
    found.push({ start, end, attributes });
    open.lastIndex = end;
  }
  return found;
}

/** Index of the closing tag that matches an element opened before `start`, or -1. */
function closingOf(xml: string, name: string, start: number, to: number): number {
  const tag = new RegExp(`<(/?)${escapeRegExp(name)}(\\s[^>]*)?(/?)>`, "g");
  tag.lastIndex = start;
  let depth = 1;
  for (let match = tag.exec(xml); match && match.index < to; match = tag.exec(xml)) {
    if (match[1] === "/") depth -= 1;
    else if (match[3] !== "/") depth += 1;
    if (depth === 0) return match.index;
  }
  return -1;
}

/** The first element at the end of a path of names, each step taking the first occurrence. */
export function findPath(xml: string, path: readonly string[], from = 0, to = xml.length): XmlSpan | null {
  let span: XmlSpan | null = { start: from, end: to, attributes: false };
  for (const name of path) {
    span = findElements(xml, name, span.start, span.end)[0] ?? null;
    if (!span) return null;
  }
  return span;
}

/**
 * The text of the first element of the last name on the path written without
 * attributes and holding no markup; none when there is no such element.
 */
export function valueAt(xml: string, path: readonly string[], from = 0, to = xml.length): string | undefined {
  const parent = path.length > 1 ? findPath(xml, path.slice(0, -1), from, to) : { start: from, end: to, attributes: false };
  if (!parent) return undefined;
  const last = path[path.length - 1];
  const plain = findElements(xml, last, parent.start, parent.end).find(
    (span) => !span.attributes && !xml.slice(span.start, span.end).includes("<"),
  );
  return plain ? xml.slice(plain.start, plain.end) : undefined;
}
