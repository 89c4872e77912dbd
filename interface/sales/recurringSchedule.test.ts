import { describe, expect, it } from "vitest";
import { computeNextDueDate, monthlyFactor, notesWithItems, notesWithoutItems, parseRecurringItems } from "./recurringSchedule";

describe("computeNextDueDate", () => {
  it.each([
    ["2026-01-31", "monthly", null, "2026-02-28"],
    ["2028-01-31", "monthly", null, "2028-02-29"],
    ["2026-02-28", "monthly", null, "2026-03-28"],
    ["2026-12-15", "monthly", null, "2027-01-15"],
    ["2026-11-30", "quarterly", null, "2027-02-28"],
    ["2027-11-30", "quarterly", null, "2028-02-29"],
    ["2026-08-31", "quarterly", null, "2026-11-30"],
    ["2028-02-26", "weekly", null, "2028-03-04"],
    ["2026-12-25", "biweekly", null, "2027-01-08"],
    ["2026-03-01", "custom", null, "2026-03-31"],
    ["2026-03-01", "custom", 0, "2026-03-31"],
    ["2026-03-01", "custom", 10, "2026-03-11"],
    // the clocks change on 29 March in Europe: days are counted in UTC
    ["2026-03-28", "weekly", null, "2026-04-04"],
  ] as const)("%s %s (interval %s) -> %s", (date, frequency, interval, expected) => {
    expect(computeNextDueDate(date, frequency, interval)).toBe(expected);
  });

  it.each(["2026-02-30", "2026-13-01", "26-01-01", ""])("refuses %j", (date) => {
    expect(() => computeNextDueDate(date, "weekly")).toThrow("Invalid date");
  });
});

describe("items marker", () => {
  const items = [{ model_id: "m-1", quantity: 2, unit_price: 25.5 }, { model_id: null, quantity: 1, unit_price: 10 }];

  it("writes notes and marker, and reads them back", () => {
    expect(notesWithItems("co tydzień", items)).toBe(`co tydzień\n<!--ITEMS:${JSON.stringify(items)}-->`);
    expect(notesWithItems("  ", [])).toBe("<!--ITEMS:[]-->");
    expect(parseRecurringItems(notesWithItems("co tydzień", items))).toEqual(items);
    expect(notesWithoutItems(notesWithItems("co tydzień", items))).toBe("co tydzień");
  });

  it.each([
    ["a marker whose JSON spans lines", 'x\n<!--ITEMS:[\n {"model_id": null,\n  "quantity": 3, "unit_price": 1.5}\n]-->\ny', [{ model_id: null, quantity: 3, unit_price: 1.5 }]],
    ["the first of two markers", '<!--ITEMS:[{"model_id":"a","quantity":1,"unit_price":2}]--> <!--ITEMS:[]-->', [{ model_id: "a", quantity: 1, unit_price: 2 }]],
    ["no marker", "just notes", null],
    ["bad JSON", "<!--ITEMS:[{model_id: 1}]-->", null],
    ["a marker that never closes", '<!--ITEMS:[{"model_id":null,"quantity":1,"unit_price":2}]', null],
    ["an object, not a list", '<!--ITEMS:{"quantity":1}-->', null],
    ["an item whose price is text", '<!--ITEMS:[{"model_id":null,"quantity":1,"unit_price":"2"}]-->', null],
    ["empty notes", null, null],
  ] as const)("%s", (_name, notes, expected) => {
    expect(parseRecurringItems(notes)).toEqual(expected);
  });
});

describe("monthlyFactor", () => {
  it.each([
    ["weekly", null, 4], ["biweekly", null, 2], ["monthly", null, 1], ["quarterly", null, 1 / 3],
    ["custom", 45, 30 / 45], ["custom", null, 1], ["custom", 0, 1], ["custom", 2.5, 1],
  ] as const)("%s/%s", (frequency, interval, factor) => {
    expect(monthlyFactor(frequency, interval)).toBeCloseTo(factor, 12);
  });
});
