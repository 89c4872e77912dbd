import { describe, expect, it } from "vitest";
import {
  DEFAULT_NUMBER_PATTERN, conversionSourceStatus, formatDocumentNumber, numberPrefix, numberingYear,
  padDocumentNumber, quoteValidUntil,
} from "./documentNumber";

describe("document numbers", () => {
  it.each([
    ["FV", 1, 2026, "FV/001/2026"],
    ["FV", 2, 2026, "FV/002/2026"],
    ["PZ", 14, 2026, "PZ/014/2026"],
    ["FV", 999, 2026, "FV/999/2026"],
    ["FV", 1000, 2026, "FV/1000/2026"],
    ["FV", 1, 2027, "FV/001/2027"],
    [numberPrefix("QUOTE"), 3, 2026, "WYC/003/2026"],
    [numberPrefix("PRO"), 1, 2026, "PRO/001/2026"],
  ])("%s #%d in %d -> %s", (prefix, n, year, want) => {
    expect(formatDocumentNumber(DEFAULT_NUMBER_PATTERN, prefix, n, year)).toBe(want);
  });

  it("fills only the first of each placeholder and takes prefixes literally", () => {
    expect(formatDocumentNumber("{year}-{prefix}-{number}-{number}", "A$&", 7, 2026)).toBe("2026-A$&-007-{number}");
  });

  it.each([0, -1, 1.5, NaN])("refuses counter value %d", (n) => {
    expect(() => padDocumentNumber(n)).toThrow(RangeError);
  });

  it("takes the local calendar year", () => {
    expect(numberingYear(new Date(2027, 0, 1, 0, 30))).toBe(2027);
    expect(numberingYear(new Date(2026, 11, 31, 23, 59))).toBe(2026);
  });
});

describe("quoteValidUntil", () => {
  it.each([
    ["2026-03-20", 14, "2026-04-03"], // across the March clock change
    ["2026-10-20", 14, "2026-11-03"], // across the October clock change
    ["2026-12-25", 7, "2027-01-01"],
    ["2028-02-28", 1, "2028-02-29"],
    ["2026-05-04", 0, "2026-05-04"],
  ])("%s + %d days = %s", (date, days, want) => {
    expect(quoteValidUntil(date, days)).toBe(want);
  });
  it("refuses a bad date or day count", () => {
    expect(() => quoteValidUntil("2026-02-30", 1)).toThrow("FX_INVALID_DATE");
    expect(() => quoteValidUntil("2026-02-01", -1)).toThrow(RangeError);
  });
});

describe("conversionSourceStatus", () => {
  it.each([
    ["QUOTE", "PRO", "accepted"],
    ["QUOTE", "FV", "accepted"],
    ["PRO", "FV", "invoiced"],
  ])("%s -> %s marks the source %s", (from, to, status) => {
    expect(conversionSourceStatus(from, to)).toBe(status);
  });
  it.each([["PRO", "PRO"], ["FV", "PRO"], ["FV", "FV"], ["QUOTE", "WZ"], ["PZ", "FV"]])("refuses %s -> %s", (from, to) => {
    expect(() => conversionSourceStatus(from, to)).toThrow("documents.errors.invalidConversion");
  });
});
