import { describe, expect, it } from "vitest";
import { easterSunday, isBusinessDay, lastBusinessDayBefore, parseIsoDate, polishPublicHolidays } from "./businessDays";

describe("easterSunday", () => {
  it.each([
    [2024, "2024-03-31"],
    [2025, "2025-04-20"],
    [2026, "2026-04-05"],
    [2027, "2027-03-28"],
    [2038, "2038-04-25"], // latest possible date
    [2285, "2285-03-22"], // earliest possible date
    [2000, "2000-04-23"],
  ])("%d -> %s", (year, want) => {
    expect(easterSunday(year)).toBe(want);
  });
});

describe("polishPublicHolidays", () => {
  it("lists the fixed and Easter-based holidays of 2026", () => {
    // Easter 2026-04-05; Monday +1 = 04-06; Corpus Christi +60 = 2026-06-04
    expect(polishPublicHolidays(2026)).toEqual([
      "2026-01-01", "2026-01-06", "2026-04-05", "2026-04-06", "2026-05-01", "2026-05-03",
      "2026-06-04", "2026-08-15", "2026-11-01", "2026-11-11", "2026-12-25", "2026-12-26",
    ]);
  });
  it("moves Corpus Christi with Easter", () => {
    // Easter 2025-04-20 + 60 days = 2025-06-19
    expect(polishPublicHolidays(2025)).toContain("2025-06-19");
  });
});

describe("isBusinessDay", () => {
  it.each([
    ["2026-12-24", true], // Christmas Eve is a business day
    ["2026-04-03", true], // Good Friday is not a holiday
    ["2026-04-06", false], // Easter Monday
    ["2026-06-04", false], // Corpus Christi
    ["2026-05-01", false], // Friday, holiday
    ["2026-05-02", false], // Saturday
    ["2026-05-03", false], // Sunday and a holiday
    ["2026-05-04", true],
  ])("%s -> %s", (date, want) => {
    expect(isBusinessDay(date)).toBe(want);
  });
});

describe("lastBusinessDayBefore", () => {
  it.each([
    // Mon 05-04 -> Sun 05-03 holiday, Sat 05-02, Fri 05-01 holiday -> Thu 04-30
    ["2026-05-04", "2026-04-30"],
    // Tue 04-07 -> Mon 04-06 Easter Monday, Sun 04-05 Easter, Sat 04-04 -> Fri 04-03
    ["2026-04-07", "2026-04-03"],
    // Mon 12-28 -> Sun 27, Sat 26 holiday, Fri 25 holiday -> Thu 12-24
    ["2026-12-28", "2026-12-24"],
    // Fri 2027-01-08 -> Thu 01-07 (06-01 Epiphany is the day before that)
    ["2027-01-08", "2027-01-07"],
    // Thu 2027-01-07 -> Wed 01-06 Epiphany -> Tue 01-05
    ["2027-01-07", "2027-01-05"],
    // Mon 2027-01-04 -> Sun 03, Sat 02, Fri 01 New Year (next year's holidays) -> Thu 2026-12-31
    ["2027-01-04", "2026-12-31"],
    // Fri 2026-06-05 -> Thu 06-04 Corpus Christi -> Wed 06-03
    ["2026-06-05", "2026-06-03"],
    // A weekday takes the day before
    ["2026-03-11", "2026-03-10"],
    // A time part is ignored
    ["2026-03-11T23:59:00Z", "2026-03-10"],
  ])("%s -> %s", (date, want) => {
    expect(lastBusinessDayBefore(date)).toBe(want);
  });

  it.each(["", "11.03.2026", "2026-02-30", "2026-13-01", "2026-3-1", "tomorrow"])(
    "refuses %j with FX_INVALID_DATE",
    (text) => {
      expect(() => lastBusinessDayBefore(text)).toThrow("FX_INVALID_DATE");
    },
  );

  it("accepts 29 February only in leap years", () => {
    expect(parseIsoDate("2028-02-29")).toBe(Date.UTC(2028, 1, 29));
    expect(() => parseIsoDate("2027-02-29")).toThrow("FX_INVALID_DATE");
  });
});
