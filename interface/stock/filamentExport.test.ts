// The filaments page's export read back by its import, in each interface language:
// every column the import keeps comes back as it was.
import { describe, expect, it } from "vitest";
import { dictionaries } from "../shell/i18n/allDictionaries";
import { mapRecords } from "../shell/spreadsheet/importRows";
import { filamentsImportSchema } from "../shell/spreadsheet/schemas";
import type { SheetRecord } from "../shell/spreadsheet/types";
import { filamentSheetRows } from "./filamentExport";
import type { FilamentRow } from "./filaments";

type Tree = { [key: string]: string | Tree };
const textsOf = (language: keyof typeof dictionaries) => (key: string) =>
  String(key.split(".").reduce<string | Tree | undefined>((d, k) => (typeof d === "object" ? d[k] : undefined), dictionaries[language] as Tree) ?? key);

const spool = {
  id: "f1", name: "PLA Czarny", brand: "Prusament", material: "PLA", color: "Czarny głęboki", color_primary: "#101010",
  weight_initial_g: 1000, weight_current_g: 812.5, purchase_price: 99.9, purchase_date: "2026-01-15", notes: "szuflada 3",
} as unknown as FilamentRow;

describe("the filaments export read back", () => {
  it.each(["pl", "en", "de"] as const)("keeps every imported column (%s), the purchase date as a date cell", (language) => {
    const [row] = filamentSheetRows([spool], textsOf(language));
    expect(Object.values(row).find((v) => v instanceof Date)).toEqual(new Date(Date.UTC(2026, 0, 15)));
    const out = mapRecords(filamentsImportSchema, [{ rowNumber: 2, record: row as SheetRecord }]);
    expect(out.errors).toEqual([]);
    expect(out.rows[0].values).toEqual({
      name: "PLA Czarny", brand: "Prusament", material: "PLA", color: "Czarny głęboki", weight_initial_g: 1000, weight_current_g: 812.5,
      purchase_price: 99.9, purchase_date: "2026-01-15", color_primary: "#101010", notes: "szuflada 3",
    });
  });
});
