// Where things stand on the Gantt chart: the visible range per zoom, the x of
// an instant, the header marks, the instant a drop means and the overlaps
// between jobs of one printer. Pure: instants and local days come in.

export type GanttZoom = "hour" | "day" | "week" | "month";
export const GANTT_ZOOMS: readonly GanttZoom[] = ["hour", "day", "week", "month"];

export const LABEL_WIDTH_PX = 140;
export const HEADER_HEIGHT_PX = 40;
export const ROW_HEIGHT_PX = 48;
export const MIN_BAR_PX = 4;

const PX_PER_MINUTE: Record<GanttZoom, number> = { hour: 1, day: 1 / 15, week: 1 / 60, month: 1 / 240 };
const MONTHS = ["Sty", "Lut", "Mar", "Kwi", "Maj", "Cze", "Lip", "Sie", "Wrz", "Paź", "Lis", "Gru"];
export const BAR_COLOURS = [
  "rgba(91, 199, 194, 0.7)", "rgba(242, 184, 74, 0.7)", "rgba(167, 139, 250, 0.7)", "rgba(255, 139, 110, 0.7)",
  "rgba(109, 220, 145, 0.7)", "rgba(100, 180, 255, 0.7)", "rgba(255, 122, 141, 0.7)", "rgba(255, 194, 107, 0.7)",
];

export const pxPerMinute = (zoom: GanttZoom) => PX_PER_MINUTE[zoom];

export interface GanttRange {
  start: Date;
  end: Date;
}

/** From local midnight of the start day: a day, a week, four weeks or three months. */
export function visibleRange(startDay: Date, zoom: GanttZoom): GanttRange {
  const start = new Date(startDay.getFullYear(), startDay.getMonth(), startDay.getDate());
  const end = new Date(start);
  if (zoom === "hour") end.setDate(end.getDate() + 1);
  else if (zoom === "day") end.setDate(end.getDate() + 7);
  else if (zoom === "week") end.setDate(end.getDate() + 28);
  else {
    // 31 January + 3 months is 30 April, not 1 May
    const last = new Date(start.getFullYear(), start.getMonth() + 4, 0).getDate();
    end.setDate(1);
    end.setMonth(end.getMonth() + 3);
    end.setDate(Math.min(start.getDate(), last));
  }
  return { start, end };
}

export function xOf(at: Date, range: GanttRange, zoom: GanttZoom): number {
  return ((at.getTime() - range.start.getTime()) / 60_000) * PX_PER_MINUTE[zoom];
}

export function chartWidth(range: GanttRange, zoom: GanttZoom): number {
  return xOf(range.end, range, zoom);
}

/** A bar's left and width, or null when it would have no width. */
export function barSpan(start: Date, end: Date, range: GanttRange, zoom: GanttZoom): { left: number; width: number } | null {
  const left = xOf(start, range, zoom);
  const width = xOf(end, range, zoom) - left;
  if (!(width > 0)) return null;
  return { left, width: Math.max(MIN_BAR_PX, width) };
}

/** ISO 8601 week number of the local date. */
export function isoWeek(date: Date): number {
  const d = new Date(Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()));
  const weekday = d.getUTCDay() || 7;
  d.setUTCDate(d.getUTCDate() + 4 - weekday);
  const yearStart = Date.UTC(d.getUTCFullYear(), 0, 1);
  return Math.ceil(((d.getTime() - yearStart) / 86_400_000 + 1) / 7);
}

export interface HeaderMark {
  at: Date;
  x: number;
  label: string;
}

const two = (n: number) => String(n).padStart(2, "0");
const HOUR_MS = 60 * 60_000;

export function headerMarks(range: GanttRange, zoom: GanttZoom): HeaderMark[] {
  const marks: HeaderMark[] = [];
  const push = (at: Date, label: string) => marks.push({ at, x: xOf(at, range, zoom), label });
  const cursor = new Date(range.start);
  if (zoom === "hour") {
    // Real hours, not clock hours: the repeated hour of the autumn change gets its own mark.
    for (let at = range.start.getTime(); at < range.end.getTime(); at += HOUR_MS) {
      const mark = new Date(at);
      push(mark, `${two(mark.getHours())}:00`);
    }
  } else if (zoom === "day") {
    for (; cursor < range.end; cursor.setDate(cursor.getDate() + 1)) push(new Date(cursor), `${two(cursor.getDate())}.${two(cursor.getMonth() + 1)}`);
  } else if (zoom === "week") {
    cursor.setDate(cursor.getDate() + ((8 - (cursor.getDay() || 7)) % 7));
    for (; cursor < range.end; cursor.setDate(cursor.getDate() + 7)) {
      push(new Date(cursor), `W${isoWeek(cursor)} ${cursor.getDate()}.${two(cursor.getMonth() + 1)}`);
    }
  } else {
    if (cursor.getDate() !== 1) cursor.setMonth(cursor.getMonth() + 1, 1);
    for (; cursor < range.end; cursor.setMonth(cursor.getMonth() + 1)) push(new Date(cursor), `${MONTHS[cursor.getMonth()]} ${cursor.getFullYear()}`);
  }
  return marks;
}

const QUARTER_MS = 15 * 60_000;

/** The instant a drop at `offsetPx` from the chart's left edge means: not before the range, to the nearest quarter hour. */
export function dropInstant(offsetPx: number, range: GanttRange, zoom: GanttZoom): Date {
  const at = range.start.getTime() + Math.max(0, offsetPx / PX_PER_MINUTE[zoom]) * 60_000;
  return new Date(Math.round(at / QUARTER_MS) * QUARTER_MS);
}

export interface Span {
  id: string;
  printerId: string;
  start: Date;
  end: Date;
}

export interface ConflictBand {
  printerId: string;
  start: Date;
  end: Date;
  ids: [string, string];
}

/** Every overlap between two jobs of one printer: sorted by start, each compared with those still running. */
export function conflictBands(spans: Span[]): ConflictBand[] {
  const bands: ConflictBand[] = [];
  const byPrinter = new Map<string, Span[]>();
  for (const s of spans) byPrinter.set(s.printerId, [...(byPrinter.get(s.printerId) ?? []), s]);
  for (const [printerId, list] of byPrinter) {
    const sorted = [...list].sort((a, b) => a.start.getTime() - b.start.getTime());
    const open: Span[] = [];
    for (const s of sorted) {
      for (let i = open.length - 1; i >= 0; i--) if (open[i].end <= s.start) open.splice(i, 1);
      for (const o of open) {
        const end = o.end < s.end ? o.end : s.end;
        bands.push({ printerId, start: s.start, end, ids: [o.id, s.id] });
      }
      open.push(s);
    }
  }
  return bands;
}

/** One colour per job, in order of first appearance, repeating. */
export function barColours(jobIds: string[]): Map<string, string> {
  const colours = new Map<string, string>();
  for (const id of jobIds) if (!colours.has(id)) colours.set(id, BAR_COLOURS[colours.size % BAR_COLOURS.length]);
  return colours;
}
