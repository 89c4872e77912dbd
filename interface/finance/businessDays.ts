// Business days for exchange-rate snapshots: a document takes the central
// bank's mid rate of the last business day before its date, and the bank
// publishes no table on weekends or Polish public holidays.

const DAY_MS = 86_400_000;
// The search gives up after two weeks; no real calendar has that long a gap.
const MAX_STEPS = 14;

/** Easter Sunday of a Gregorian year (anonymous computus), as YYYY-MM-DD. */
export function easterSunday(year: number): string {
  const a = year % 19;
  const b = Math.floor(year / 100);
  const c = year % 100;
  const d = Math.floor(b / 4);
  const e = b % 4;
  const f = Math.floor((b + 8) / 25);
  const g = Math.floor((b - f + 1) / 3);
  const h = (19 * a + b - d - g + 15) % 30;
  const i = Math.floor(c / 4);
  const k = c % 4;
  const l = (32 + 2 * e + 2 * i - h - k) % 7;
  const m = Math.floor((a + 11 * h + 22 * l) / 451);
  const n = h + l - 7 * m + 114;
  return isoOf(Date.UTC(year, Math.floor(n / 31) - 1, (n % 31) + 1));
}

/** The Polish statutory holidays of a year, as YYYY-MM-DD, in calendar order. */
export function polishPublicHolidays(year: number): string[] {
  const fixed = ["01-01", "01-06", "05-01", "05-03", "08-15", "11-01", "11-11", "12-25", "12-26"].map(
    (md) => `${String(year).padStart(4, "0")}-${md}`,
  );
  const easter = parseIsoDate(easterSunday(year));
  const movable = [0, 1, 60].map((offset) => isoOf(easter + offset * DAY_MS)); // Sunday, Monday, Corpus Christi
  return [...fixed, ...movable].sort();
}

const holidayCache = new Map<number, Set<string>>();
function holidaySet(year: number): Set<string> {
  let set = holidayCache.get(year);
  if (!set) {
    set = new Set(polishPublicHolidays(year));
    holidayCache.set(year, set);
  }
  return set;
}

/** True when the date is a weekday and no public holiday. */
export function isBusinessDay(date: string): boolean {
  const ms = parseIsoDate(date);
  const weekday = new Date(ms).getUTCDay();
  if (weekday === 0 || weekday === 6) return false;
  return !holidaySet(new Date(ms).getUTCFullYear()).has(isoOf(ms));
}

/** The last business day strictly before the date. */
export function lastBusinessDayBefore(date: string): string {
  let ms = parseIsoDate(date);
  for (let step = 0; step < MAX_STEPS; step += 1) {
    ms -= DAY_MS;
    const day = isoOf(ms);
    if (isBusinessDay(day)) return day;
  }
  throw new Error("FX_NO_BUSINESS_DAY_IN_RANGE");
}

/**
 * Reads YYYY-MM-DD (optionally followed by a time, which is ignored) as
 * midnight UTC. A text that is no real calendar date fails with FX_INVALID_DATE,
 * so 2026-02-30 is refused instead of rolling into March.
 */
export function parseIsoDate(text: string): number {
  const match = /^(\d{4})-(\d{2})-(\d{2})(?:$|[T ])/.exec(typeof text === "string" ? text : "");
  if (!match) throw new Error("FX_INVALID_DATE");
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const ms = Date.UTC(year, month - 1, day);
  const back = new Date(ms);
  if (back.getUTCFullYear() !== year || back.getUTCMonth() !== month - 1 || back.getUTCDate() !== day) {
    throw new Error("FX_INVALID_DATE");
  }
  return ms;
}

function isoOf(ms: number): string {
  return new Date(ms).toISOString().slice(0, 10);
}
