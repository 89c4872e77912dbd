import { describe, expect, it } from "vitest";
import { roundMoney, sameCents, toCents } from "./money";

describe("roundMoney", () => {
  it.each([
    // value, decimals, expected   -- why
    [1.005, 2, 1.01], //   binary 1.00499999..., decimal 1.005 -> half up
    [-1.005, 2, -1.01], // half away from zero on the negative side
    [2.675, 2, 2.68], //   binary 2.67499999...
    [1.004, 2, 1], //      below the half
    [0.1 + 0.2, 2, 0.3], // 0.30000000000000004
    [45.7 / 0.7, 2, 65.29], // 65.2857...
    [-0.004, 2, 0], //     rounds to zero, never -0
    [0, 2, 0],
    [123.456, 0, 123], //  0 decimals
    [0.5, 0, 1], //        half away from zero
    [-0.5, 0, -1],
    [1.23456, 4, 1.2346],
    [1e-9, 2, 0], //       plain form even for tiny values
    [999999.995, 2, 1000000], // carry into a new digit
  ])("roundMoney(%s, %s) = %s", (value, decimals, expected) => {
    const got = roundMoney(value, decimals);
    expect(got).toBe(expected);
    expect(Object.is(got, -0)).toBe(false);
  });

  it.each([NaN, Infinity, -Infinity])("refuses %s", (value) => {
    expect(() => roundMoney(value)).toThrow(/not a finite amount/);
  });

  it("compares totals in whole cents", () => {
    expect(toCents(10.005)).toBe(1001);
    expect(sameCents(0.1 + 0.2, 0.3)).toBe(true);
    expect(sameCents(1.004, 1.006)).toBe(false);
  });
});


describe("roundMoney on computed amounts", () => {
  it.each([
    [1.005, 1.01], // decimal 100.5 cents -> 101, although 1.005 * 100 = 100.49999999999999
    [1.015, 1.02],
    [1.004, 1.0],
    [0.125, 0.13],
    [2.675, 2.68], // binary 2.67499999... still rounds up on its decimal value
    [-1.005, -1.01], // away from zero, not toward +infinity
    [-0.125, -0.13],
    [-1.004, -1.0],
    [0.575 * 0.23, 0.13], // 0.13225 -> 0.13
    [1.15 * 0.23, 0.26], // 0.2645 (prints 0.26449999999999996) -> 0.26
    [10, 10],
    [0, 0],
    [123456789.125, 123456789.13],
    [1e-7, 0],
    [1e21, 1e21],
  ])("%d -> %d", (x, want) => {
    expect(roundMoney(x)).toBe(want);
  });

  it("does not depend on the order of operations for half cents", () => {
    // 0.35 * 5 / 100 is 0.017499999999999998 in binary, 0.35 * (5 / 100) is 0.0175; both are 0.0175
    expect(roundMoney((0.35 * 5) / 100)).toBe(0.02);
    expect(roundMoney(0.35 * (5 / 100))).toBe(0.02);
    // 0.575 + 0.13 = 0.705 -> 0.71
    expect(roundMoney(0.575 + 0.13)).toBe(0.71);
  });

  it("rounds to other place counts, e.g. four-decimal averages", () => {
    expect(roundMoney(4.31235, 4)).toBe(4.3124); // decimal half at the fifth place -> up
    expect(roundMoney(4.31234, 4)).toBe(4.3123);
  });

  it("never returns negative zero", () => {
    expect(Object.is(roundMoney(-0.001), -0)).toBe(false);
    expect(Object.is(roundMoney(-0), 0)).toBe(true);
  });

});

describe("whole cents of computed amounts", () => {
  it.each([
    [1.005, 101],
    [-1.005, -101],
    [0.1 + 0.2, 30], // 0.30000000000000004 -> 30 cents
    [19.99, 1999],
  ])("toCents(%d) = %d", (x, want) => {
    expect(toCents(x)).toBe(want);
  });

  it("compares sums that differ only in float noise as equal", () => {
    expect(sameCents(0.1 + 0.2, 0.3)).toBe(true);
    expect(sameCents(100.01, 100.02)).toBe(false);
  });
});
