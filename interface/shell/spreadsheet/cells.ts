// Reading one cell for one field. The cell functions say "no value" with null;
// `convertField` also tells a value that is present but cannot be read.
import type { CellValue, ImportField, SheetRecord } from "./types";

const norm = (text: string) => text.trim().toLowerCase();

/** The first alias, in alias order, whose column holds a value other than null or "". */
export function pickField(record: SheetRecord, aliases: readonly string[]): CellValue {
  const byHeader = new Map<string, CellValue>();
  for (const [header, value] of Object.entries(record)) {
    const key = norm(header);
    if (!byHeader.has(key) || byHeader.get(key) === null || byHeader.get(key) === "") byHeader.set(key, value);
  }
  for (const alias of aliases) {
    const value = byHeader.get(norm(alias));
    if (value !== undefined && value !== null && value !== "") return value;
  }
  return null;
}

export function parseNumberCell(value: CellValue | undefined): number | null {
  if (value === null || value === undefined || value === "") return null;
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string") return null;
  const text = value.replace(/\s+/g, "").replace(",", ".");
  if (text === "") return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
}

export function parseTextCell(value: CellValue | undefined): string | null {
  if (value === null || value === undefined) return null;
  const text = (value instanceof Date ? value.toISOString() : String(value)).trim();
  return text === "" ? null : text;
}

const pad = (n: number) => String(n).padStart(2, "0");

const isoDay = (d: Date, utc: boolean) => {
  if (Number.isNaN(d.getTime())) return null;
  return utc
    ? d.toISOString().slice(0, 10)
    : `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};

/**
 * A calendar date "YYYY-MM-DD". A date cell holds no zone and is read as UTC, so its
 * UTC day is the day shown in the sheet. A text that begins with a calendar date, or with
 * day.month.year, keeps that date; any other text is read by the date reader, which takes
 * it as local time, so its local day is the day written.
 */
/** The day "YYYY-MM-DD" when the calendar has it, else null. */
function existingDay(day: string): string | null {
  return isoDay(new Date(`${day}T00:00:00Z`), true) === day ? day : null;
}

export function parseDateCell(value: CellValue | undefined): string | null {
  if (value === null || value === undefined || value === "") return null;
  if (value instanceof Date) return isoDay(value, true);
  if (typeof value !== "string") return null;
  const text = value.trim();
  if (text === "") return null;
  const leading = /^(\d{4}-\d{2}-\d{2})(?:$|[T ])/.exec(text);
  if (leading) return existingDay(leading[1]);
  // Day, month, year with dots, as Polish and German write a date; the date reader would take
  // the first number for the month.
  const dotted = /^(\d{1,2})\.(\d{1,2})\.(\d{4})(?:$| )/.exec(text);
  if (dotted) return existingDay(`${dotted[3]}-${pad(Number(dotted[2]))}-${pad(Number(dotted[1]))}`);
  return isoDay(new Date(text), false);
}

export type Converted =
  | { ok: true; value: string | number | null }
  /** `reason`: the text key that says why the cell is refused. */
  | { ok: false; reason: string };

/**
 * A cell for a field: no value gives the field's default (else null); a number or
 * date that is present but cannot be read is refused, so nothing is stored in its place.
 */
export function convertField(field: ImportField, raw: CellValue): Converted {
  const fallback = field.default ?? null;
  if (raw === null || (typeof raw === "string" && raw.trim() === "")) return { ok: true, value: field.type === "date" ? null : fallback };
  switch (field.type) {
    case "number": {
      const n = parseNumberCell(raw);
      return n === null ? { ok: false, reason: "common.importNotNumber" } : { ok: true, value: n };
    }
    case "date": {
      const d = parseDateCell(raw);
      return d === null ? { ok: false, reason: "common.importNotDate" } : { ok: true, value: d };
    }
    case "enum": {
      const text = norm(String(raw));
      if (field.enumValues?.includes(text)) return { ok: true, value: text };
      const word = field.enumWords && Object.hasOwn(field.enumWords, text) ? field.enumWords[text] : undefined;
      return { ok: true, value: word ?? fallback };
    }
    default: {
      const text = parseTextCell(raw);
      if (text !== null && field.form && !field.form.accepts(text)) return { ok: false, reason: field.form.refusal };
      return { ok: true, value: text };
    }
  }
}
