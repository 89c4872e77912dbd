import { describe, expect, it } from "vitest";
import {
  formatBytes,
  formatCount,
  formatCurrency,
  formatDate,
  formatDateTime,
  formatDuration,
  formatNumber,
  formatPercent,
  localeFor,
} from "./index";

// The platform puts (narrow) no-break spaces into grouping and currency forms.
const plain = (s: string) => s.replace(/\s/g, " ");

describe("locale by language", () => {
  it.each([
    ["pl", "pl-PL"], ["en", "en-GB"], ["de", "de-DE"],
    [undefined, "pl-PL"], [null, "pl-PL"], ["fr", "pl-PL"], ["", "pl-PL"],
  ])("%s -> %s", (language, locale) => expect(localeFor(language)).toBe(locale));
});

describe("number, money and percent forms in the three locales", () => {
  const cases: [string, () => string, string][] = [
    // currency: exactly two decimals; no language means Polish
    ["currency 1234.5, no language", () => formatCurrency(1234.5), "1234,50 zł"],
    ["currency 1234.5 en", () => formatCurrency(1234.5, "PLN", "en"), "PLN 1,234.50"],
    ["currency 1234.5 de", () => formatCurrency(1234.5, "PLN", "de"), "1.234,50 PLN"],
    ["currency EUR pl", () => formatCurrency(-7, "EUR", "pl"), "-7,00 €"],
    ["currency EUR en", () => formatCurrency(12345.678, "EUR", "en"), "€12,345.68"],
    // 1.005 is 1.00499999... as a double; money rounds the decimal value up
    ["currency half cent rounds away from zero", () => formatCurrency(1.005, "PLN", "en"), "PLN 1.01"],
    ["currency negative half cent", () => formatCurrency(-2.675, "EUR", "de"), "-2,68 €"],
    ["currency numeric text", () => formatCurrency("19.9", "PLN", "pl"), "19,90 zł"],
    ["currency malformed code keeps number and code", () => formatCurrency(5, "zł!", "pl"), "5,00 zł!"],
    // number: exactly `decimals` places, default 2
    ["number 2 with 0 decimals", () => formatNumber(2, 0), "2"],
    ["number default decimals pl", () => formatNumber(1234567.891), "1 234 567,89"],
    ["number en 3 decimals", () => formatNumber(0.5, 3, "en"), "0.500"],
    ["number de 4 decimals", () => formatNumber(4.31234, 4, "de"), "4,3123"],
    // count: the locale's default form (at most three decimals)
    ["count pl", () => formatCount(12345.6789, "pl"), "12 345,679"],
    ["count en", () => formatCount(12345, "en"), "12,345"],
    ["count de", () => formatCount(1000000, "de"), "1.000.000"],
    // percent: value on the 0-100 scale, divided by 100
    ["percent 12.5 / 1 decimal pl", () => formatPercent(12.5, 1, "pl"), "12,5%"],
    ["percent 12.5 / 1 decimal en", () => formatPercent(12.5, 1, "en"), "12.5%"],
    ["percent 12.5 / 1 decimal de", () => formatPercent(12.5, 1, "de"), "12,5 %"],
    ["percent 50 defaults", () => formatPercent(50), "50%"],
    // a value that rounds to zero shows no minus sign
    ["number -0.001 to 2 decimals", () => formatNumber(-0.001), "0,00"],
    ["percent -0.2 to 0 decimals", () => formatPercent(-0.2, 0, "en"), "0%"],
    ["currency -0.004", () => formatCurrency(-0.004, "PLN", "de"), "0,00 PLN"],
    ["negative stays negative", () => formatNumber(-5, 1, "en"), "-5.0"],
  ];
  it.each(cases)("%s", (_name, run, expected) => expect(plain(run())).toBe(expected));
});

describe("missing and invalid values print an em dash", () => {
  const bad = [null, undefined, Number.NaN, Number.POSITIVE_INFINITY, "", "abc", "12abc"];
  it.each(bad)("numeric formatters of %s", (value) => {
    const v = value as number;
    expect([formatCurrency(v), formatNumber(v), formatCount(v), formatPercent(v), formatBytes(v)]).toEqual(
      ["—", "—", "—", "—", "—"],
    );
  });
  it.each([null, undefined, "", "   ", "no date", "2026-02-30", "2026-13-01", "2026-03-29 25:00:00", new Date("x")])(
    "date formatters of %s",
    (value) => {
      expect(formatDate(value as string)).toBe("—");
      expect(formatDateTime(value as string)).toBe("—");
    },
  );
});

describe("durations and sizes", () => {
  it.each([
    [125, "2:05"], // 2 h = 120 min, 5 left
    [0, "0:00"],
    [null, "0:00"],
    [undefined, "0:00"],
    [59, "0:59"],
    [60, "1:00"],
    [1505, "25:05"], // 25 * 60 = 1500, 5 left; hours do not wrap at a day
    [-90, "-1:30"],
  ])("formatDuration(%s) = %s", (minutes, expected) => expect(formatDuration(minutes as number)).toBe(expected));

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"], // 1536 / 1024 = 1.5
    [1024 * 1024 - 1, "1024.0 KB"], // 1048575 / 1024 = 1023.999 -> one decimal
    [5 * 1024 * 1024, "5.0 MB"],
    [1.25 * 1024 * 1024 * 1024, "1280.0 MB"], // no GB unit: 1.25 GiB = 1280 MiB
  ])("formatBytes(%s) = %s", (bytes, expected) => expect(formatBytes(bytes)).toBe(expected));
});

describe("dates in the three locales (zone-independent instants)", () => {
  // Noon UTC is the same calendar day in every zone from UTC-11 to UTC+11.
  const noon = new Date(Date.UTC(2026, 2, 9, 12, 0, 0));
  it.each([
    ["pl", "9.03.2026"],
    ["en", "09/03/2026"],
    ["de", "9.3.2026"],
  ])("formatDate of an instant, %s", (language, expected) => expect(formatDate(noon, language)).toBe(expected));
});
