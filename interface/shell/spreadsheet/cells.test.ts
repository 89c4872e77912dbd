import { describe, expect, it } from "vitest";
import { convertField, parseDateCell, parseNumberCell, parseTextCell, pickField } from "./cells";
import { filamentsImportSchema, ordersImportSchema, printersImportSchema } from "./schemas";
import type { ImportField } from "./types";

const field = (schema: { fields: ImportField[] }, key: string) => schema.fields.find((f) => f.key === key)!;

describe("pickField", () => {
  const name = field(filamentsImportSchema, "name").aliases;
  const brand = field(filamentsImportSchema, "brand").aliases;
  it.each([
    ["a header in capitals", { NAZWA: "PLA Red" }, name, "PLA Red"],
    ["an alias with blanks around it", { "  Marka ": "Prusament" }, brand, "Prusament"],
    ["the first alias that holds a value", { Producent: "", Brand: "Bambu", Marka: "other" }, brand, "Bambu"],
    ["alias order over column order", { Marka: "second", Producent: "first" }, brand, "first"],
    ["nothing for an unknown header", { Maker: "x" }, brand, null],
  ])("finds %s", (_name, record, aliases, expected) => {
    expect(pickField(record, aliases)).toBe(expected);
  });
});

describe("cell readers", () => {
  it.each([
    ["1 234,50", 1234.5], // blank between thousands, decimal comma
    ["1\u00a0234,5", 1234.5], // a non-breaking blank, as spreadsheets write it
    [" 12.75 ", 12.75],
    [42, 42],
    ["", null],
    [null, null],
    ["abc", null],
    ["12abc", null], // not read as 12
    [Number.NaN, null],
    ["Infinity", null],
    [Number.POSITIVE_INFINITY, null],
  ])("parseNumberCell(%j) is %j", (value, expected) => {
    expect(parseNumberCell(value)).toBe(expected);
  });

  it.each([
    ["  PLA  ", "PLA"],
    ["   ", null],
    [null, null],
    [1001, "1001"],
  ])("parseTextCell(%j) is %j", (value, expected) => {
    expect(parseTextCell(value)).toBe(expected);
  });

  it.each([
    [new Date(Date.UTC(2026, 2, 5)), "2026-03-05"], // a date cell, read as UTC
    [new Date(Date.UTC(2026, 2, 5, 23, 30)), "2026-03-05"],
    [" 2026-03-05 ", "2026-03-05"],
    ["2026-03-05T23:30:00+02:00", "2026-03-05"], // the written day, whatever the zone
    ["2026-02-30", null], // no such day
    ["05.03.2026", "2026-03-05"], // day.month.year, not month.day
    ["5.3.2026 14:20", "2026-03-05"],
    ["15.01.2026", "2026-01-15"],
    ["31.04.2026", null], // no such day
    ["March 5, 2026", "2026-03-05"], // read as local time: its local day
    ["not a date", null],
    ["", null],
  ])("parseDateCell(%j) is %j", (value, expected) => {
    expect(parseDateCell(value)).toBe(expected);
  });
});

describe("convertField", () => {
  it.each([
    ["enum in capitals", field(printersImportSchema, "status"), "Busy", { ok: true, value: "busy" }],
    ["unknown enum word", field(printersImportSchema, "status"), "broken", { ok: true, value: "free" }],
    ["enum with blanks", field(ordersImportSchema, "priority"), " URGENT ", { ok: true, value: "urgent" }],
    ["empty number", field(filamentsImportSchema, "purchase_price"), null, { ok: true, value: 0 }],
    ["blank number text", field(filamentsImportSchema, "purchase_price"), "  ", { ok: true, value: 0 }],
    ["letters in a number field", field(filamentsImportSchema, "purchase_price"), "cheap", { ok: false, reason: "common.importNotNumber" }],
    ["a date text that is no date", field(ordersImportSchema, "due_date"), "soon", { ok: false, reason: "common.importNotDate" }],
    ["an empty date (no default)", field(ordersImportSchema, "due_date"), null, { ok: true, value: null }],
    ["an empty string with a default", field(filamentsImportSchema, "material"), "", { ok: true, value: "PLA" }],
  ])("%s", (_name, f, raw, expected) => {
    expect(convertField(f, raw)).toEqual(expected);
  });
});
