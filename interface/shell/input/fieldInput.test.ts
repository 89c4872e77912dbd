import { describe, expect, it } from "vitest";
import { InputError, matchesSearch, parseDecimal, textOrNull } from "./fieldInput";

describe("typed numbers", () => {
  it.each([
    ["12.5", 12.5],
    [" 12,5 ", 12.5],
    ["-3", -3],
    [".5", 0.5],
    [7, 7],
  ] as const)("%j reads as %d", (typed, expected) => {
    expect(parseDecimal(typed, "err.price")).toBe(expected);
  });

  it.each(["", "abc", "1e3", "1,2,3", "12 zł", NaN, Infinity, null, undefined])("%j is refused with the field it concerns", (typed) => {
    let thrown: unknown;
    try {
      parseDecimal(typed, "err.price", "price");
    } catch (e) {
      thrown = e;
    }
    expect(thrown).toBeInstanceOf(InputError);
    expect([(thrown as InputError).message, (thrown as InputError).field]).toEqual(["err.price", "price"]);
  });
});

describe("blank fields and searches", () => {
  it("stores a blank field as null and trims the rest", () => {
    expect([textOrNull("  "), textOrNull(null), textOrNull(undefined), textOrNull(" Łódź ")]).toEqual([null, null, null, "Łódź"]);
  });

  it.each([
    ["łÓDŹ", true],
    ["  ", true],
    ["b2b", false],
    ["12", false],
  ] as const)("searching %j finds the row: %s", (text, found) => {
    expect(matchesSearch(["Sklep Łódź", 12, null], text)).toBe(found);
  });
});
