// The filaments as a spreadsheet.
import { safeDivide } from "../production/costModel";
import { dateCell } from "../shell/spreadsheet/dateCells";
import type { SheetRow } from "../shell/spreadsheet/exportWorkbook";
import type { FilamentRow } from "./filaments";

export const FILAMENT_EXPORT_WIDTHS = [25, 18, 12, 14, 12, 14, 14, 14, 14, 14, 30];

/** Price of one gram of the spool as bought (0 for a spool without weight). */
export const pricePerGram = (f: Pick<FilamentRow, "purchase_price" | "weight_initial_g">) => safeDivide(f.purchase_price, f.weight_initial_g);

export function filamentSheetRows(rows: readonly FilamentRow[], t: (key: string) => string): SheetRow[] {
  return rows.map((f) => ({
    [t("filaments.name")]: f.name,
    [t("filaments.brand")]: f.brand ?? "",
    [t("filaments.material")]: f.material,
    [t("filaments.colorName")]: f.color ?? "",
    [t("filaments.colorPrimary")]: f.color_primary ?? "",
    [t("filaments.weightInitial")]: f.weight_initial_g,
    [t("filaments.weightCurrent")]: f.weight_current_g,
    [t("filaments.price")]: f.purchase_price,
    [t("filaments.pricePerGram")]: Math.round(pricePerGram(f) * 10_000) / 10_000,
    [t("filaments.purchaseDate")]: dateCell(f.purchase_date),
    [t("common.notes")]: f.notes ?? "",
  }));
}
