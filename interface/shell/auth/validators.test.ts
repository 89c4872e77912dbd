import { describe, expect, it } from "vitest";
import { validateCostValue } from "./validators";

describe("cost values", () => {
  it.each([
    [0, { valid: true }],
    [12.5, { valid: true }],
    [-0.01, { valid: false, error: "cost_negative" }],
    [Number.NaN, { valid: false, error: "cost_not_a_number" }],
    [null, { valid: false, error: "cost_not_a_number" }],
    [undefined, { valid: false, error: "cost_not_a_number" }],
    [Number.POSITIVE_INFINITY, { valid: false, error: "cost_not_a_number" }],
    [Number.NEGATIVE_INFINITY, { valid: false, error: "cost_not_a_number" }],
  ])("%s", (value, expected) => {
    expect(validateCostValue(value)).toEqual(expected);
  });
});
