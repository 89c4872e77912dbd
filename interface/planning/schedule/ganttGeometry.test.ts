import { afterEach, describe, expect, it } from "vitest";
import { barSpan, chartWidth, conflictBands, dropInstant, headerMarks, isoWeek, visibleRange } from "./ganttGeometry";
import { gridDays, ordersOnDay } from "./dayGrid";

const zone = process.env.TZ;
afterEach(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

describe("the Gantt chart's geometry", () => {
  it.each<[string, number, number]>([
    // hour zoom: one pixel a minute from local midnight; 10:07 and 10:08 local
    ["10:07 rounds down to 10:00", 10 * 60 + 7, 10 * 60],
    ["10:08 rounds up to 10:15", 10 * 60 + 8, 10 * 60 + 15],
    ["a drop left of the chart starts at the range start", -50, 0],
  ])("%s", (_label, px, minutes) => {
    process.env.TZ = "Asia/Kolkata"; // UTC+5:30: quarter hours still line up with local ones
    const range = visibleRange(new Date(2026, 2, 4, 13, 0), "hour");
    expect(dropInstant(px, range, "hour").getTime() - range.start.getTime()).toBe(minutes * 60_000);
  });

  it("spans a day, a week, four weeks or three months from local midnight", () => {
    const day = new Date(2026, 0, 31, 15, 0);
    expect(["hour", "day", "week", "month"].map((z) => visibleRange(day, z as never).end)).toEqual([
      new Date(2026, 1, 1), new Date(2026, 1, 7), new Date(2026, 1, 28), new Date(2026, 3, 30),
    ]);
  });

  it.each<[string, Date, string]>([
    // 2026-03-04 is a Wednesday: the first mark is Monday the 9th, ISO week 11
    ["a Wednesday", new Date(2026, 2, 4), "W11 9.03"],
    ["a Monday", new Date(2026, 2, 9), "W11 9.03"],
    // 2027-01-01 is a Friday in ISO week 53 of 2026; the first Monday is 4 January, week 1
    ["new year's day", new Date(2027, 0, 1), "W1 4.01"],
  ])("week marks from %s", (_label, start, first) => {
    const marks = headerMarks(visibleRange(start, "week"), "week");
    expect(marks[0].label).toBe(first);
    expect(marks).toHaveLength(4); // four Mondays in 28 days
    expect(marks.slice(1).map((m) => m.x - marks[0].x)).toEqual(marks.slice(1).map((_, i) => (i + 1) * 7 * 24));
  });

  it("labels hours, days and months", () => {
    const start = new Date(2026, 11, 14);
    expect(headerMarks(visibleRange(start, "hour"), "hour").map((m) => m.label).slice(0, 3)).toEqual(["00:00", "01:00", "02:00"]);
    expect(headerMarks(visibleRange(start, "day"), "day").map((m) => m.label)).toEqual(["14.12", "15.12", "16.12", "17.12", "18.12", "19.12", "20.12"]);
    expect(headerMarks(visibleRange(start, "month"), "month").map((m) => m.label)).toEqual(["Sty 2027", "Lut 2027", "Mar 2027"]);
    expect([isoWeek(new Date(2026, 11, 31)), isoWeek(new Date(2021, 0, 3))]).toEqual([53, 53]);
  });

  it.each<[string, Date, number, string[]]>([
    // 25 October 2026, Warsaw: 03:00 CEST becomes 02:00 CET, a 25-hour day; 02:00 shows twice, every mark 60 px apart
    ["the autumn change", new Date(2026, 9, 25), 25, ["00:00", "01:00", "02:00", "02:00", "03:00"]],
    // 29 March 2026: 02:00 CET becomes 03:00 CEST, a 23-hour day without 02:00
    ["the spring change", new Date(2026, 2, 29), 23, ["00:00", "01:00", "03:00", "04:00", "05:00"]],
    ["an ordinary day", new Date(2026, 5, 10), 24, ["00:00", "01:00", "02:00", "03:00", "04:00"]],
  ])("hour marks on %s in Warsaw step by real hours", (_label, day, count, first) => {
    process.env.TZ = "Europe/Warsaw";
    const range = visibleRange(day, "hour");
    const marks = headerMarks(range, "hour");
    expect(marks).toHaveLength(count);
    expect(marks.slice(0, 5).map((m) => m.label)).toEqual(first);
    expect(marks.map((m) => m.x)).toEqual(marks.map((_, i) => i * 60));
    expect(chartWidth(range, "hour")).toBe(count * 60);
  });

  it("draws bars at least 4 pixels wide and none of no width", () => {
    const range = visibleRange(new Date(2026, 2, 4), "day");
    const at = (h: number, m = 0) => new Date(2026, 2, 4, h, m);
    expect(barSpan(at(1), at(1, 30), range, "day")).toEqual({ left: 4, width: 4 }); // 30 min / 15 = 2 px, raised to 4
    expect(barSpan(at(2), at(2), range, "day")).toBeNull();
    expect(barSpan(at(3), at(2), range, "day")).toBeNull();
  });

  it("finds every overlap on one printer; touching and other printers are no conflict", () => {
    const t = (m: number) => new Date(Date.UTC(2026, 2, 4, 10, m));
    const bands = conflictBands([
      { id: "a", printerId: "p1", start: t(0), end: t(90) },
      { id: "b", printerId: "p1", start: t(89), end: t(120) }, // one minute into a
      { id: "c", printerId: "p1", start: t(120), end: t(150) }, // touches b
      { id: "d", printerId: "p1", start: t(10), end: t(20) }, // inside a
      { id: "e", printerId: "p2", start: t(0), end: t(200) },
    ]);
    expect(bands.map((b) => [b.ids, b.start.getTime() - t(0).getTime(), b.end.getTime() - t(0).getTime()])).toEqual([
      [["a", "d"], 10 * 60_000, 20 * 60_000],
      [["a", "b"], 89 * 60_000, 90 * 60_000],
    ]);
  });
});

describe("the day grid over local days", () => {
  it.each(["Pacific/Auckland", "America/Los_Angeles", "UTC"])("an order from the 3rd to the 5th fills three cells in %s", (tz) => {
    process.env.TZ = tz;
    // stored as instants at local noon, so they are the 3rd and the 5th wherever the grid is drawn
    const start = new Date(2026, 2, 3, 12).toISOString();
    const end = new Date(2026, 2, 5, 12).toISOString();
    const orders = [
      { id: "span", printer_id: "p", scheduled_start: start, scheduled_end: end },
      { id: "one", printer_id: "p", scheduled_start: start, scheduled_end: null },
      { id: "none", printer_id: "p", scheduled_start: null, scheduled_end: end },
    ];
    const days = gridDays(new Date(2026, 2, 2, 23, 30), 7);
    expect(days[0]).toEqual(new Date(2026, 2, 2));
    const cells = days.map((d) => ordersOnDay(orders, "p", d).map((o) => o.id).join("+"));
    expect(cells).toEqual(["", "span+one", "span", "span", "", "", ""]);
    expect(ordersOnDay(orders, "q", days[1])).toEqual([]);
  });

  it("reads a database time without a zone as UTC: late on the 3rd UTC is the 4th in Auckland", () => {
    process.env.TZ = "Pacific/Auckland"; // UTC+13 in March
    const orders = [{ printer_id: "p", scheduled_start: "2026-03-03 20:00:00", scheduled_end: null }];
    expect(ordersOnDay(orders, "p", new Date(2026, 2, 4))).toHaveLength(1);
    expect(ordersOnDay(orders, "p", new Date(2026, 2, 3))).toHaveLength(0);
  });
});
