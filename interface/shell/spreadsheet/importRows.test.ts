import { describe, expect, it } from "vitest";
import { insertStatement, mapRecords, type NumberedRecord } from "./importRows";
import { filamentsImportSchema, ordersImportSchema, printersImportSchema } from "./schemas";

const rows = (...records: NumberedRecord["record"][]): NumberedRecord[] => records.map((record, i) => ({ rowNumber: i + 2, record }));

describe("mapRecords", () => {
  it("skips a row holding only defaults without reporting it", () => {
    const out = mapRecords(filamentsImportSchema, rows({ Materiał: "PLA" }, { Nazwa: "PETG Black", Material: "PETG" }));
    expect([out.skipped, out.errors, out.rows.map((r) => r.values.name)]).toEqual([1, [], ["PETG Black"]]);
  });

  it("reports a row without its required field by its sheet row and goes on", () => {
    const out = mapRecords(ordersImportSchema, [
      { rowNumber: 2, record: { Wartość: 100 } },
      { rowNumber: 3, record: { Klient: "Anna", Wartość: "1 234,50" } },
      { rowNumber: 5, record: { Customer: "Ben", Termin: "someday" } }, // row 4 was blank in the sheet
    ]);
    expect(out.errors).toEqual([
      'Row 2: missing required field "customer_name"',
      'Row 5: "someday" in "due_date" is not a date',
    ]);
    expect([out.skipped, out.rows.map((r) => [r.rowNumber, r.values.total_amount])]).toEqual([2, [[3, 1234.5]]]);
  });

  it("reports every unreadable number of a row instead of storing a default", () => {
    const out = mapRecords(filamentsImportSchema, rows({ Nazwa: "X", "Cena zakupu": "tanio", Waga: "dużo" }));
    expect(out.errors).toEqual(['Row 2: "dużo" in "weight_initial_g" is not a number; "tanio" in "purchase_price" is not a number']);
  });
});

describe("insertStatement", () => {
  const one = (schema: typeof filamentsImportSchema, record: NumberedRecord["record"]) => mapRecords(schema, rows(record)).rows[0];
  const columns = (s: { sql: string; params: unknown[] }) =>
    Object.fromEntries(s.sql.match(/\(([^)]*)\)/)![1].split(", ").map((c, i) => [c, s.params[i]]));

  it.each([
    // no current weight: the spool is as heavy as bought (750), not 1000
    [{ Nazwa: "A", Waga: 750 }, { weight_initial_g: 750, weight_current_g: 750 }],
    [{ Nazwa: "A", Waga: 750, "Waga obecna (g)": 300 }, { weight_initial_g: 750, weight_current_g: 300 }],
    [{ Nazwa: "A" }, { weight_initial_g: 1000, weight_current_g: 1000, material: "PLA", color_primary: "#f2b84a", color_mode: "solid" }],
    [{ Nazwa: "A", Cena: 1.005 }, { purchase_price: 1.01 }], // money: half away from zero
  ])("filament %j", (record, expected) => {
    expect(columns(insertStatement("filaments", one(filamentsImportSchema, record), "id1", "u1"))).toMatchObject({ id: "id1", user_id: "u1", ...expected });
  });

  it("writes the printer's columns and refuses a schema it does not know", () => {
    const row = one(printersImportSchema, { Name: "MK4", Status: "Maintenance" });
    expect(columns(insertStatement("printers", row, "p1", "u1"))).toEqual({
      id: "p1", user_id: "u1", name: "MK4", brand: null, model: null, power_w: 250, status: "maintenance", notes: null,
    });
    expect(() => insertStatement("users; DROP TABLE users", row, "x", "u1")).toThrow("Unsupported schema: users; DROP TABLE users");
  });
});
