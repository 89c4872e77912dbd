// The printers page's export read back by its import, in each interface language:
// all nine columns come back as the register keeps them.
import { describe, expect, it } from "vitest";
import { dictionaries } from "../../shell/i18n/allDictionaries";
import { insertStatement, mapRecords } from "../../shell/spreadsheet/importRows";
import { printersImportSchema } from "../../shell/spreadsheet/schemas";
import type { SheetRecord } from "../../shell/spreadsheet/types";
import { printerSheetRows } from "./printersExport";
import type { PrinterRow } from "./printersQueries";

type Tree = { [key: string]: string | Tree };
function textsOf(language: keyof typeof dictionaries) {
  const find = (key: string) => key.split(".").reduce<string | Tree | undefined>((d, k) => (typeof d === "object" ? d[k] : undefined), dictionaries[language] as Tree);
  return ((key: string, fallback?: string) => { const text = find(key); return typeof text === "string" ? text : fallback ?? key; }) as {
    (key: string): string; (key: string, fallback: string): string;
  };
}

const printer = (over: Partial<PrinterRow>) => ({
  id: "p1", name: "Voron 2.4", brand: "Voron", model: "2.4 R2", power_w: 400, status: "maintenance", total_print_hours: 1234.5,
  nozzle_diameter_mm: 0.6, nozzle_material: "hardened_steel", location: "Garaż", serial_number: "SN-0042", ...over,
}) as PrinterRow;

const columns = (s: { sql: string; params: unknown[] }) =>
  Object.fromEntries(s.sql.match(/\(([^)]*)\)/)![1].split(", ").map((c, i) => [c, s.params[i]]));

describe("the printers export read back", () => {
  it.each([
    ["pl", printer({})],
    ["en", printer({ status: "busy", nozzle_material: "tungsten" })],
    ["de", printer({ status: "free", nozzle_material: "resin_vat", location: null, serial_number: null })],
  ] as const)("keeps every column (%s)", (language, stored) => {
    const [row] = printerSheetRows([stored], textsOf(language));
    expect(Object.keys(row)).toHaveLength(9);
    const out = mapRecords(printersImportSchema, [{ rowNumber: 2, record: row as SheetRecord }]);
    expect(out.errors).toEqual([]);
    const { id: _id, user_id: _user, notes: _notes, ...back } = columns(insertStatement("printers", out.rows[0], "p2", "u1"));
    expect(back).toEqual({
      name: stored.name, brand: stored.brand, model: stored.model, power_w: stored.power_w, status: stored.status,
      total_print_hours: stored.total_print_hours, nozzle_diameter_mm: stored.nozzle_diameter_mm, nozzle_material: stored.nozzle_material,
      location: stored.location, serial_number: stored.serial_number,
    });
  });
});
