import { describe, expect, it } from "vitest";
import { changedFields } from "./changedFields";

describe("changedFields", () => {
  it.each<[string, Record<string, unknown> | null, Record<string, unknown>, unknown[]]>([
    ["null and empty text are both empty", { note: null }, { note: "" }, []],
    ["absent and null are both empty", {}, { note: null }, []],
    ["number 1 and text 1 differ in type", { qty: 1 }, { qty: "1" }, [{ field: "qty", oldValue: "1", newValue: "1" }]],
    ["equal values give nothing", { name: "A", n: 2, on: true }, { name: "A", n: 2, on: true }, []],
    ["set from empty", { name: "" }, { name: "Ala" }, [{ field: "name", oldValue: "", newValue: "Ala" }]],
    ["cleared to null", { name: "Ala" }, { name: null }, [{ field: "name", oldValue: "Ala", newValue: null }]],
    ["missing before is null", null, { price: 9.5 }, [{ field: "price", oldValue: null, newValue: "9.5" }]],
    ["keys only in before are not compared", { gone: "x", a: 1 }, { a: 1 }, []],
    ["zero is a value, not empty", { n: null }, { n: 0 }, [{ field: "n", oldValue: null, newValue: "0" }]],
    ["booleans as text", { on: false }, { on: true }, [{ field: "on", oldValue: "false", newValue: "true" }]],
    ["objects compare by content", { tags: ["a"] }, { tags: ["a"] }, []],
    ["changed objects as JSON", { tags: ["a"] }, { tags: ["a", "b"] }, [{ field: "tags", oldValue: '["a"]', newValue: '["a","b"]' }]],
    ["NaN equals NaN", { x: Number.NaN }, { x: Number.NaN }, []],
  ])("%s", (_name, before, after, expected) => expect(changedFields(before, after)).toEqual(expected));

  it("lists changes in the key order of the new record", () => {
    const fields = changedFields({ a: 1, b: 1, c: 1 }, { c: 2, a: 2, b: 1 }).map((f) => f.field);
    expect(fields).toEqual(["c", "a"]);
  });
});
