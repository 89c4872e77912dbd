// Time-zone cases: the process's zone is switched per case (Node applies a
// new TZ at once) and checked, so these cases cannot pass in the wrong zone.
import { afterAll, describe, expect, it } from "vitest";
import { formatDate, formatDateTime } from "./index";

const originalTz = process.env.TZ;
afterAll(() => {
  if (originalTz === undefined) delete process.env.TZ;
  else process.env.TZ = originalTz;
});

function inZone<T>(zone: string, januaryOffset: number, run: () => T): T {
  process.env.TZ = zone;
  // getTimezoneOffset is minutes behind UTC: New York +300 in winter, Warsaw -60.
  expect(new Date(2026, 0, 15).getTimezoneOffset()).toBe(januaryOffset);
  return run();
}

const zones: [string, number][] = [
  ["America/New_York", 300],
  ["Europe/Warsaw", -60],
  ["UTC", 0],
];

describe("a calendar date is that day in every zone", () => {
  it.each(zones)("%s", (zone, offset) =>
    inZone(zone, offset, () => {
      expect(formatDate("2026-03-29", "pl")).toBe("29.03.2026");
      expect(formatDate("2026-01-01", "en")).toBe("01/01/2026");
      expect(formatDate("2025-12-31", "de")).toBe("31.12.2025");
      expect(formatDateTime("2026-03-29", "pl")).toBe("29.03.2026 00:00");
    }),
  );

  it("the naive reading would show the day before in New York", () =>
    inZone("America/New_York", 300, () => {
      // Guards the test above: UTC midnight of 29 March is 28 March, 20:00 there.
      expect(new Date("2026-03-29").toLocaleDateString("pl-PL")).toBe("28.03.2026");
    }));
});

describe("database timestamps are UTC", () => {
  // 2026-03-29 00:30 UTC: New York is on EDT (UTC-4) -> 28 March 20:30;
  // Warsaw is still on CET (summer time starts at 01:00 UTC) -> 01:30.
  const cases: [string, number, string, string][] = [
    ["America/New_York", 300, "2026-03-29 00:30:00", "28.03.2026 20:30"],
    ["Europe/Warsaw", -60, "2026-03-29 00:30:00", "29.03.2026 01:30"],
    ["Europe/Warsaw", -60, "2026-03-29T00:30:00.000Z", "29.03.2026 01:30"],
    ["Europe/Warsaw", -60, "2026-03-29T01:30:00+02:00", "29.03.2026 00:30"], // 28 March 23:30 UTC = 00:30 CET
    ["UTC", 0, "2026-03-29 00:30:00", "29.03.2026 00:30"],
  ];
  it.each(cases)("%s: %s", (zone, offset, text, expected) =>
    inZone(zone, offset, () => expect(formatDateTime(text, "pl")).toBe(expected)),
  );

  it("formatDate of a late-evening UTC timestamp shows the local day", () =>
    inZone("Europe/Warsaw", -60, () => {
      // 2026-06-30 23:30 UTC = 1 July 01:30 in Warsaw (CEST, UTC+2)
      expect(formatDate("2026-06-30 23:30:00", "pl")).toBe("1.07.2026");
    }));
});
