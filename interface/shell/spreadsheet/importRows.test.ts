import { beforeAll, describe, expect, it } from "vitest";
import { initI18n, t } from "../i18n/i18n";
import { importIssueText } from "./importIssues";
import { insertStatement, mapRecords, withoutExistingRows, type NumberedRecord } from "./importRows";
import type { ImportIssue } from "./types";
import { filamentsImportSchema, modelsImportSchema, ordersImportSchema, printersImportSchema } from "./schemas";

const rows = (...records: NumberedRecord["record"][]): NumberedRecord[] => records.map((record, i) => ({ rowNumber: i + 2, record }));
/** The issues as the log writes them: in English, each field by its key. */
const lines = (issues: ImportIssue[]) => issues.map((issue) => importIssueText(issue, t));
beforeAll(() => void initI18n("en"));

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
    expect(lines(out.errors)).toEqual([
      'Row 2: missing required field "customer_name"',
      'Row 5: "someday" in "due_date" is not a date',
    ]);
    expect([out.skipped, out.rows.map((r) => [r.rowNumber, r.values.total_amount])]).toEqual([2, [[3, 1234.5]]]);
  });

  it("reports every unreadable number of a row instead of storing a default", () => {
    const out = mapRecords(filamentsImportSchema, rows({ Nazwa: "X", "Cena zakupu": "tanio", Waga: "dużo" }));
    expect(lines(out.errors)).toEqual(['Row 2: "dużo" in "weight_initial_g" is not a number; "tanio" in "purchase_price" is not a number']);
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
      total_print_hours: 0, nozzle_diameter_mm: 0.4, nozzle_material: "brass", location: null, serial_number: null,
    });
    expect(() => insertStatement("users; DROP TABLE users", row, "x", "u1")).toThrow("Unsupported schema: users; DROP TABLE users");
  });
});

describe("a printers sheet as the printers page exports it", () => {
  const one = (record: NumberedRecord["record"]) => mapRecords(printersImportSchema, rows(record));
  const columns = (s: { sql: string; params: unknown[] }) =>
    Object.fromEntries(s.sql.match(/\(([^)]*)\)/)![1].split(", ").map((c, i) => [c, s.params[i]]));

  it.each([
    [{ Nazwa: "A", Status: "konserwacja", "Godziny druku": "1234,5", Dysza: "0,6mm Stal hartowana", Lokalizacja: "Garaż", "Numer seryjny": "SN-1" },
      { status: "maintenance", total_print_hours: 1234.5, nozzle_diameter_mm: 0.6, nozzle_material: "hardened_steel", location: "Garaż", serial_number: "SN-1" }],
    [{ Name: "B", Status: "busy", "Print hours": 12, Nozzle: "0.4mm Hardened Steel", Location: "Office", "Serial number": "X" },
      { status: "busy", total_print_hours: 12, nozzle_diameter_mm: 0.4, nozzle_material: "hardened_steel", location: "Office", serial_number: "X" }],
    [{ Name: "C", Status: "Wartung", Druckstunden: 3, "Düse": "0.8mm Edelstahl", Standort: "Halle", Seriennummer: "D-1" },
      { status: "maintenance", total_print_hours: 3, nozzle_diameter_mm: 0.8, nozzle_material: "stainless", location: "Halle", serial_number: "D-1" }],
    [{ Nazwa: "D", Status: "zajęta", Dysza: "0.05mm Kuweta żywicy" }, { status: "busy", nozzle_diameter_mm: 0.05, nozzle_material: "resin_vat" }],
    [{ Nazwa: "E", Status: "wolna", Dysza: "0.4mm" }, { status: "free", nozzle_diameter_mm: 0.4, nozzle_material: "brass" }],
  ])("%j keeps every column", (record, expected) => {
    const out = one(record);
    expect(out.errors).toEqual([]);
    expect(columns(insertStatement("printers", out.rows[0], "p1", "u1"))).toMatchObject(expected);
  });

  it.each([["szeroka"], ["0,4mm Plastik"], ["mm Mosiądz"]])("refuses the nozzle %j with its row, storing nothing in its place", (nozzle) => {
    const out = one({ Nazwa: "A", Dysza: nozzle });
    expect(out.rows).toEqual([]);
    expect(lines(out.errors)).toEqual([`Row 2: "${nozzle}" in "nozzle" is not a nozzle (a diameter in mm and a material, such as 0.4mm Brass)`]);
  });
});

describe("rows the account already has", () => {
  // Each case: the sheet's rows, the account's rows, the field the page shows a row by, the rows kept
  // (by that field) and how the first skipped row is named.
  it.each([
    ["filaments", filamentsImportSchema, [{ Nazwa: "PLA Czarny", Producent: "Prusament", Kolor: "Czarny" }, { Nazwa: "pla czarny ", Producent: "prusament", Kolor: "czarny" }, { Nazwa: "PLA Czarny", Producent: "Prusament", Kolor: "Biały" }],
      [{ name: "PLA Czarny", brand: "Prusament", material: "PLA", color: "Czarny" }], "name", ["PLA Czarny"], "PLA Czarny"],
    ["printers", printersImportSchema, [{ Nazwa: "MK4" }, { Nazwa: "Inna", "Numer seryjny": "sn-7" }, { Nazwa: "Nowa" }],
      [{ name: "mk4", serial_number: null }, { name: "Stara", serial_number: "SN-7" }], "name", ["Nowa"], "MK4"],
    // By its name or its SKU; a blank SKU matches nothing.
    ["models", modelsImportSchema, [{ Nazwa: "Wazon Duży" }, { Name: "Inny wazon", SKU: " sku-7 " }, { Nazwa: "Nowy", SKU: "SKU-8" }, { Nazwa: "Bez SKU" }],
      [{ name: " wazon duży", sku: null }, { name: "Stary", sku: "SKU-7" }, { name: "Inny", sku: "" }], "name", ["Nowy", "Bez SKU"], "Wazon Duży"],
    // By its number; an order without one cannot be told from a new one.
    ["orders", ordersImportSchema, [{ Numer: "ZAM/001/2026", Klient: "Anna" }, { Number: " zam/002/2026 ", Customer: "Ben" }, { Numer: "ZAM/003/2026", Klient: "Anna" }, { Klient: "Anna" }],
      [{ order_number: "ZAM/001/2026" }, { order_number: "ZAM/002/2026" }, { order_number: null }], "order_number", ["ZAM/003/2026", null], "ZAM/001/2026"],
  ] as const)("are skipped and said so (%s): a list imported twice is never doubled", (key, schema, records, existing, shownBy, kept, firstNamed) => {
    const out = withoutExistingRows(key, mapRecords(schema, rows(...records)), existing);
    expect(out.rows.map((r) => r.values[shownBy])).toEqual(kept);
    expect(out.skipped).toBe(2);
    expect(lines(out.errors).every((e) => /^Row \d: ".*" is already in the list, skipped$/.test(e))).toBe(true);
    expect(lines(out.errors).map((e) => e.slice(0, 5))).toEqual(["Row 2", "Row 3"]);
    expect(lines(out.errors)[0]).toBe(`Row 2: "${firstNamed}" is already in the list, skipped`);
  });
});
