// The orders page's export read back by its import, in each interface language:
// every column the import keeps comes back as it was.
import { describe, expect, it } from "vitest";
import { dictionaries } from "../../shell/i18n/allDictionaries";
import { mapRecords } from "../../shell/spreadsheet/importRows";
import { ordersImportSchema } from "../../shell/spreadsheet/schemas";
import type { SheetRecord } from "../../shell/spreadsheet/types";
import type { OrderRow } from "../orders";
import { orderSheetRows } from "./ordersExport";

type Tree = { [key: string]: string | Tree };
const textsOf = (language: keyof typeof dictionaries) => (key: string) =>
  String(key.split(".").reduce<string | Tree | undefined>((d, k) => (typeof d === "object" ? d[k] : undefined), dictionaries[language] as Tree) ?? key);

const order = (status: string, priority: string) => ({
  id: "o1", order_number: "ZAM/007/2026", customer_name: "Złota Firma", customer_contact: "biuro@zlota.pl", status, priority,
  total_amount: 1234.5, vip_discount_applied: 10, due_date: "2026-06-30", notes: "pilne, odbiór osobisty",
}) as unknown as OrderRow;

// Every status and every priority, each in every language.
const cases = (["pl", "en", "de"] as const).flatMap((language) => [
  [language, "new", "low"], [language, "in_progress", "normal"], [language, "ready", "high"],
  [language, "delivered", "urgent"], [language, "cancelled", "normal"],
] as const);

describe("the orders export read back", () => {
  it.each(cases)("keeps every imported column (%s, %s, %s)", (language, status, priority) => {
    const [row] = orderSheetRows([order(status, priority)], textsOf(language));
    const out = mapRecords(ordersImportSchema, [{ rowNumber: 2, record: row as SheetRecord }]);
    expect(out.errors).toEqual([]);
    expect(out.rows[0].values).toEqual({
      order_number: "ZAM/007/2026", customer_name: "Złota Firma", customer_contact: "biuro@zlota.pl", status, priority,
      total_amount: 1234.5, due_date: "2026-06-30", notes: "pilne, odbiór osobisty",
    });
  });
});
