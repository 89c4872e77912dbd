// Dates and times as spreadsheet date cells, not text. A workbook's dates have
// no time zone: a calendar date is written as that day, a moment as the local
// wall-clock time the pages show for it.

/** Marks a sheet cell's value as a moment with its time of day (the cell shows date and time). */
export class SheetTime {
  constructor(readonly at: Date) {}
}

/** A stored calendar date ("YYYY-MM-DD", or the date part of a longer text) as a date cell; "" without one. */
export function dateCell(stored: string | null | undefined): Date | "" {
  const day = /^(\d{4})-(\d{2})-(\d{2})/.exec(stored?.trim() ?? "");
  if (!day) return "";
  const date = new Date(Date.UTC(Number(day[1]), Number(day[2]) - 1, Number(day[3])));
  return Number.isNaN(date.getTime()) || date.toISOString().slice(0, 10) !== day[0] ? "" : date;
}

/**
 * A stored moment (database time "YYYY-MM-DD HH:MM:SS" or ISO 8601, both UTC) as a date-and-time
 * cell showing its local time; "" when it cannot be read.
 */
export function timeCell(stored: string | null | undefined): SheetTime | "" {
  const text = stored?.trim() ?? "";
  if (text === "") return "";
  const utc = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}(:\d{2})?$/.test(text) ? `${text.replace(" ", "T")}Z` : text;
  const at = new Date(utc);
  if (Number.isNaN(at.getTime())) return "";
  // The cell holds the local wall-clock time: a workbook reads its dates without a zone.
  return new SheetTime(new Date(Date.UTC(at.getFullYear(), at.getMonth(), at.getDate(), at.getHours(), at.getMinutes(), at.getSeconds())));
}

export const DATE_FORMAT = "yyyy-mm-dd";
export const TIME_FORMAT = "yyyy-mm-dd hh:mm:ss";
