import { describe, expect, it } from "vitest";
import { filamentCostShare, marginTrend } from "./businessKpis";
import { addDays, addMonths, daysBetween, mondayOf, monthStartOf, utcDayOf } from "./calendar";
import { alertSeverity } from "./consumption";
import { paybackDays } from "./printerRoi";
import { linearTrend } from "./revenueForecast";
import { daysUntilStockout } from "./stockoutPredictions";
import { aggregateSeries, fillSeries, spanInDays } from "./timeSeries";

describe("filament cost share", () => {
  it.each([
    // filament cost, orders' total, percent rounded once to one decimal (the page shows one)
    [7.59, 226.69, 3.3], // 3.3482...
    [7.59, 287.69, 2.6], // 2.6382...
    [11.71, 100, 11.7], // never 11.71
    [100, 800, 12.5],
    [1, 3, 33.3],
    [0.05, 100, 0.1], // halves away from zero
    [5, 0, 0], // no revenue
    [-5, 100, 0],
  ])("%d of %d is %d %%", (cost, revenue, share) => expect(filamentCostShare(cost, revenue)).toBe(share));
});

describe("calendar days", () => {
  it.each([
    ["2026-03-15", -30, "2026-02-13"], // 15 days back to 03-01 (-14), then 16 more into February's 28
    ["2024-02-28", 1, "2024-02-29"], // leap year
    ["2026-12-31", 1, "2027-01-01"],
  ])("%s %+d days is %s", (day, n, expected) => expect(addDays(day, n)).toBe(expected));

  it.each([
    ["2026-03-15", -3, "2025-12-15"],
    ["2026-03-31", -1, "2026-03-03"], // 02-31 rolls over: Feb has 28 days, 31 - 28 = 3
  ])("%s %+d months is %s", (day, n, expected) => expect(addMonths(day, n)).toBe(expected));

  it.each([
    ["2026-03-15", "2026-03-09"], // a Sunday belongs to the week of the Monday before
    ["2026-03-09", "2026-03-09"],
    ["2026-03-01", "2026-02-23"], // across the month
  ])("Monday of %s is %s", (day, monday) => expect(mondayOf(day)).toBe(monday));

  it("counts days, month starts and UTC days of instants", () => {
    expect(daysBetween("2026-02-13", "2026-03-15")).toBe(30); // 15 left in Feb + 15 in March
    expect(monthStartOf("2026-03-15")).toBe("2026-03-01");
    expect(utcDayOf("2026-03-15T23:30:00-02:00")).toBe("2026-03-16"); // 01:30 UTC next day
  });

  it.each(["2026-02-30", "15.03.2026", "2026-3-5", ""])("refuses %j as a date", (bad) => {
    expect(() => addDays(bad, 1)).toThrow(/calendar date/);
  });
});

describe("aggregateSeries", () => {
  const points = [
    { date: "2026-03-10", value: 5 }, // Tuesday of the week of 03-09
    { date: "2026-03-01", value: 2 }, // Sunday: week of 02-23
    { date: "2026-03-09", value: 3 },
    { date: "2026-02-23", value: 1 },
    { date: "2026-01-31", value: 7 },
  ];

  it("keeps daily points, sorted, up to 31 days", () => {
    expect(aggregateSeries(points, 31).map((p) => p.date)).toEqual(["2026-01-31", "2026-02-23", "2026-03-01", "2026-03-09", "2026-03-10"]);
  });

  it("sums per week labelled with Mondays up to 90 days", () => {
    expect(aggregateSeries(points, 60)).toEqual([
      { date: "2026-01-26", value: 7 }, // 01-31 is a Saturday
      { date: "2026-02-23", value: 3 }, // 1 + 2
      { date: "2026-03-09", value: 8 }, // 3 + 5
    ]);
  });

  it("sums per month beyond 90 days", () => {
    expect(aggregateSeries(points, 91)).toEqual([
      { date: "2026-01-01", value: 7 },
      { date: "2026-02-01", value: 1 },
      { date: "2026-03-01", value: 10 }, // 2 + 3 + 5
    ]);
  });

  it("measures spans in whole days, rounded up", () => {
    expect(spanInDays("2026-01-14", "2026-03-15")).toBe(60);
    expect(spanInDays("2026-01-14T10:00:00Z", "2026-03-15T10:00:01Z")).toBe(61); // one second past 60 days
  });
});

describe("linearTrend", () => {
  it.each([
    // y = 2x + 1 exactly
    [[{ x: 0, y: 1 }, { x: 1, y: 3 }, { x: 2, y: 5 }], { slope: 2, intercept: 1, r2: 1 }],
    // x̄ = 1, ȳ = 2, Σxy = 0*1 + 1*3 + 2*2 = 7, Σx² = 5: slope = (7 - 6) / (5 - 3) = 0.5, intercept = 1.5;
    // fitted 1.5, 2, 2.5: residuals 0.25 + 1 + 0.25 = 1.5, total 1 + 1 + 0 = 2, r² = 0.25
    [[{ x: 0, y: 1 }, { x: 1, y: 3 }, { x: 2, y: 2 }], { slope: 0.5, intercept: 1.5, r2: 0.25 }],
    [[{ x: 4, y: 9 }], { slope: 0, intercept: 9, r2: 1 }], // one point
    [[{ x: 3, y: 2 }, { x: 3, y: 6 }], { slope: 0, intercept: 4, r2: 1 }], // no spread in x
    [[{ x: 0, y: 5 }, { x: 1, y: 5 }], { slope: 0, intercept: 5, r2: 1 }], // no spread in y
  ])("fits %j", (points, expected) => {
    const t = linearTrend(points);
    expect(t.slope).toBeCloseTo(expected.slope, 12);
    expect(t.intercept).toBeCloseTo(expected.intercept, 12);
    expect(t.r2).toBeCloseTo(expected.r2, 12);
  });
});

describe("stock-out and payback arithmetic", () => {
  it.each([
    [300, 15, 20],
    [100, 0, null], // no use: never runs out, no Infinity
    [100, -2, null],
    [0, 5, 0],
  ])("%d g at %d g/day lasts %j days", (stock, use, days) => expect(daysUntilStockout(stock, use)).toBe(days));

  it("refuses a use that is not a number", () => {
    expect(() => daysUntilStockout(100, Number.NaN)).toThrow(/numbers/);
  });

  it.each([
    [3000, 300, 0, 10, 100], // (300 - 0) / 10 = 30 a day; 3000 / 30 = 100
    [1000, 100, 50, 30, 600], // 50 / 30 a day; 1000 / 1.666... = 600 (not 601 for a float hair)
    [1000, 100, 50, 7, 140], // 50 / 7 a day; 1000 * 7 / 50 = 140
    [1000, 100, 0, 0, 10], // owned less than a day counts as 1: 100 a day
    [500, 100, 100, 10, null], // maintenance eats the revenue: never paid back
    [0, 0, 0, 10, null],
  ])("purchase %d, revenue %d, maintenance %d over %d days: payback %j", (p, r, m, d, expected) => {
    expect(paybackDays(p, r, m, d)).toBe(expected);
  });

  it.each([
    [2050, 1080, "up"], // 2050 > 1080 * 1.05 = 1134
    [1000, 1000, "flat"],
    [1050, 1000, "flat"], // exactly +5 % is not more than 5 %
    [949, 1000, "down"], // below 950
    [0, 0, "flat"],
    [10, 0, "up"],
  ])("margin %d after %d trends %s", (current, previous, trend) => expect(marginTrend(current, previous)).toBe(trend));

  it.each([
    [0, "critical"], [3, "critical"], [4, "warning"], [7, "warning"], [8, "info"], [14, "info"], [15, null],
  ])("%d days left is %j", (days, severity) => expect(alertSeverity(days)).toBe(severity));
});

describe("a series drawn over its whole span", () => {
  it.each([
    // one day with orders in a week: six quiet days around it, not one lonely dot
    ["2026-03-09T10:00:00.000Z", "2026-03-15T10:00:00.000Z", [{ date: "2026-03-12", value: 8344 }],
      [0, 0, 0, 8344, 0, 0, 0], "2026-03-09", "2026-03-15"],
    // 60 days: one point per Monday, the weeks without orders at 0
    ["2026-01-14", "2026-03-15", [{ date: "2026-02-09", value: 1000 }],
      [0, 0, 0, 0, 1000, 0, 0, 0, 0], "2026-01-12", "2026-03-09"],
    // 120 days: one per month
    ["2025-11-15", "2026-03-15", [{ date: "2026-01-01", value: 400 }], [0, 0, 400, 0, 0], "2025-11-01", "2026-03-01"],
  ])("from %s to %s", (from, to, points, values, first, last) => {
    const filled = fillSeries(points, from, to);
    expect(filled.map((p) => p.value)).toEqual(values);
    expect([filled[0].date, filled.at(-1)!.date]).toEqual([first, last]);
  });

  it("keeps a series without points empty, so the page says there is no data", () => {
    expect(fillSeries([], "2026-03-01", "2026-03-15")).toEqual([]);
  });
});
