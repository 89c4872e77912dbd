import { describe, expect, it } from "vitest";
import { balanceOf, movementError, movementSign, movementTypes, movementWhere, type MovementInput } from "./stockLedger";

describe("signs and rules", () => {
  it("gives every movement type its sign", () => {
    expect(movementTypes.map((t) => [t, movementSign(t)])).toEqual([
      ["receipt", 1], ["release", -1], ["internal_consumption", -1], ["transfer", 0],
      ["consumption", -1], ["production_output", 1], ["sale", -1], ["correction", 1],
    ]);
    expect(() => movementSign("gift")).toThrow("Unknown movement type: gift");
  });

  it("sums a sequence: receipt 10 - sale 3 - consumption 2 + transfer 0 x 4 + output 1.5 - release 1 - internal 0.5 + correction -2 = 3", () => {
    expect(balanceOf([
      { movementType: "receipt", quantity: 10 }, { movementType: "sale", quantity: 3 },
      { movementType: "consumption", quantity: 2 }, { movementType: "transfer", quantity: 4 },
      { movementType: "production_output", quantity: 1.5 }, { movementType: "release", quantity: 1 },
      { movementType: "internal_consumption", quantity: 0.5 }, { movementType: "correction", quantity: -2 },
    ])).toBe(3);
    expect(Object.is(balanceOf([]), 0)).toBe(true);
    // 0.1 + 0.2 - 0.1 is 0.20000000000000004 in binary floating point; a balance shows 0.2
    expect(balanceOf([
      { movementType: "receipt", quantity: 0.1 }, { movementType: "receipt", quantity: 0.2 }, { movementType: "correction", quantity: -0.1 },
    ])).toBe(0.2);
  });

  const ok: MovementInput = { movementType: "receipt", itemId: "m1", quantity: 5 };
  it.each<[Partial<MovementInput>, string | null]>([
    [{}, null],
    [{ movementType: "correction", quantity: -2 }, null],
    [{ movementType: "gift" as never }, "Unknown movement type: gift"],
    [{ itemId: " " }, "A movement needs an item"],
    [{ quantity: NaN }, "The quantity must be a number"],
    [{ quantity: 0 }, "The quantity must be above 0"],
    [{ quantity: -5 }, "The quantity must be above 0"],
    [{ movementType: "correction", quantity: 0 }, "A correction must change the balance"],
    [{ unitCost: -1 }, "The unit cost must be a number of 0 or more"],
    [{ movementType: "transfer", sourceWarehouseId: "w1" }, "A transfer needs a source and a destination warehouse"],
    [{ movementType: "transfer", sourceWarehouseId: "w1", destWarehouseId: "w1" }, "A transfer needs two different warehouses"],
    [{ notes: 5 as never }, "notes must be a text"],
  ])("%j -> %s", (change, error) => expect(movementError({ ...ok, ...change })).toBe(error));

  it("builds the filter in the current account with whole days, and refuses another account or a day that does not exist", () => {
    expect(movementWhere("me", { userId: "me", warehouseId: "w", dateFrom: "2026-03-01", dateTo: "2026-03-01" })).toEqual({
      sql: "user_id = ? AND (source_warehouse_id = ? OR dest_warehouse_id = ?) AND julianday(created_at) >= julianday(?, '+0 days') AND julianday(created_at) < julianday(?, '+1 day')",
      params: ["me", "w", "w", "2026-03-01", "2026-03-01"],
    });
    expect(movementWhere("me").params).toEqual(["me"]);
    expect(() => movementWhere("me", { userId: "other" })).toThrow("Movements of another account cannot be read");
    expect(() => movementWhere("me", { dateTo: "1 March" })).toThrow("Not a calendar date: 1 March");
    expect(() => movementWhere("me", { dateFrom: "2026-02-30" })).toThrow("Not a calendar date: 2026-02-30");
    expect(() => movementWhere("me", { movementType: "gift" as never })).toThrow("Unknown movement type: gift");
  });
});
