import { describe, expect, it } from "vitest";
import { SNAPSHOT_PERSPECTIVES, snapshotCameraPosition } from "./quoteSnapshots";
import { nextTier, tierLines } from "./quoteTiers";

describe("quote views", () => {
  it.each([
    ["isometric", [36, 25.2, 36]],
    ["front", [0, 0, 36]],
    ["side", [36, 0, 0]],
    ["top", [0, 36, 0]],
  ] as const)("the %s camera stands 1.8 × the largest extent away", (perspective, position) => {
    snapshotCameraPosition(perspective, 20).forEach((c, i) => expect(c).toBeCloseTo(position[i], 10));
  });
  it("renders the four views in their fixed order", () => {
    expect(SNAPSHOT_PERSPECTIVES).toEqual(["isometric", "front", "side", "top"]);
  });
});

describe("quote tiers", () => {
  it.each([[[1, 5, 10], 20], [[3], 6], [[], 1]])("after %j the next tier is %d", (tiers, next) => {
    expect(nextTier(tiers)).toBe(next);
  });
  it("gives every tier the same unit price and its own description", () => {
    expect(tierLines([1, 5], 9.5, (q) => `batch of ${q}`)).toEqual([
      { quantity: 1, unit_net_price: 9.5, description: "batch of 1" },
      { quantity: 5, unit_net_price: 9.5, description: "batch of 5" },
    ]);
  });
});
