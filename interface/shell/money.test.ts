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
