// Reading date texts the way the database and the interface write them.
// Timestamps without a zone ("2026-03-29 00:30:00", the column default) are
// UTC; a calendar date ("2026-03-29") is that day wherever the user is, so it
// becomes local midnight rather than UTC midnight (which would show the day
// before west of Greenwich).

const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIMESTAMP =
  /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$/i;

export type DateInput = string | number | Date | null | undefined;

function validCalendarDay(y: number, m: number, d: number): boolean {
  if (m < 1 || m > 12 || d < 1) return false;
  const last = new Date(Date.UTC(y, m, 0)).getUTCDate();
  return d <= last;
}

function zoneOffsetMinutes(zone: string | undefined): number | null {
  if (!zone || zone.toUpperCase() === "Z") return 0;
  const sign = zone[0] === "-" ? -1 : 1;
  const digits = zone.slice(1).replace(":", "");
  const hours = Number(digits.slice(0, 2));
  const minutes = digits.length > 2 ? Number(digits.slice(2, 4)) : 0;
  if (hours > 23 || minutes > 59) return null;
  return sign * (hours * 60 + minutes);
}

/** The instant a value stands for, or null when it is empty or no valid date. */
export function parseDateValue(value: DateInput): Date | null {
  if (value === null || value === undefined) return null;
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value;
  if (typeof value === "number") {
    if (!Number.isFinite(value)) return null;
    const date = new Date(value);
    return Number.isNaN(date.getTime()) ? null : date;
  }
  if (typeof value !== "string") return null;
  const text = value.trim();
  if (text === "") return null;

  const day = DATE_ONLY.exec(text);
  if (day) {
    const [y, m, d] = [Number(day[1]), Number(day[2]), Number(day[3])];
    if (!validCalendarDay(y, m, d)) return null;
    const local = new Date(y, m - 1, d);
    local.setFullYear(y); // years 0..99 would otherwise map to 19xx
    return local;
  }

  const stamp = TIMESTAMP.exec(text);
  if (!stamp) return null;
  const [y, mo, d, h, mi] = [1, 2, 3, 4, 5].map((i) => Number(stamp[i]));
  const s = stamp[6] ? Number(stamp[6]) : 0;
  const ms = stamp[7] ? Math.floor(Number(`0.${stamp[7]}`) * 1000) : 0;
  if (!validCalendarDay(y, mo, d) || h > 23 || mi > 59 || s > 59) return null;
  const offset = zoneOffsetMinutes(stamp[8]);
  if (offset === null) return null;
  const utc = new Date(0);
  utc.setUTCFullYear(y, mo - 1, d);
  utc.setUTCHours(h, mi, s, ms);
  return new Date(utc.getTime() - offset * 60_000);
}
