import { describe, expect, it } from "vitest";
import { amountBeforeDiscount, notesWithVipMarker, stripVipMarkers, vipFigures } from "./orderVip";

describe("VIP marker in notes", () => {
  it.each([
    ["", 10, "[VIP:-10%]"],
    ["pilne", 7.5, "pilne [VIP:-7.5%]"],
    ["pilne [VIP:-5%]", 10, "pilne [VIP:-10%]"],
    ["  a [VIP:-5%]  b [VIP:10.25%] ", null, "a b"],
    ["[VIP:-10%]", null, ""],
    ["[VIP:abc%] stays", null, "[VIP:abc%] stays"],
  ] as const)("%j with %s", (notes, percent, expected) => {
    expect(notesWithVipMarker(notes, percent)).toBe(expected);
  });

  it("strips markers across line breaks", () => {
    expect(stripVipMarkers("line one\n[VIP:-10%]\n")).toBe("line one");
  });
});

describe("VIP amounts", () => {
  it.each([
    [200, 10, true, { discount: 20, final: 180 }],
    [0.05, 10, true, { discount: 0.01, final: 0.04 }],
    [1.005, 0, true, { discount: 0, final: 1.01 }],
    [200, 10, false, { discount: 0, final: 200 }],
  ] as const)("%s at %s%% (applies %s)", (amount, pct, applies, expected) => {
    expect(vipFigures(amount, pct, applies)).toEqual(expected);
  });

  it.each([
    [180, 10, 200], [0.04, 10, 0.04], [200, 0, 200], [50, 100, 50], [90, 7.5, 97.3],
  ] as const)("stored %s at %s%% shows %s before discount", (total, pct, shown) => {
    expect(amountBeforeDiscount(total, pct)).toBe(shown);
  });
});
