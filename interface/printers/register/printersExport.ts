// The printers sheet: every printer of the account, whatever the list shows.
import type { SheetRow } from "../../shell/spreadsheet/exportWorkbook";
import { nozzleMaterialText, statusLook } from "./printerRules";
import type { PrinterRow } from "./printersQueries";

export function printerSheetRows(rows: PrinterRow[], t: { (key: string): string; (key: string, fallback: string): string }): SheetRow[] {
  return rows.map((p) => ({
    [t("printers.name")]: p.name,
    [t("printers.brand")]: p.brand ?? "",
    [t("printers.model")]: p.model ?? "",
    [t("printers.power")]: p.power_w,
    [t("common.status")]: t(`printers.statusWord.${statusLook(p.status)}`),
    [t("printers.printHours")]: p.total_print_hours,
    [t("printers.nozzle")]: `${p.nozzle_diameter_mm}mm ${nozzleMaterialText(p.nozzle_material, t)}`,
    [t("printers.location")]: p.location ?? "",
    [t("printers.serialNumber")]: p.serial_number ?? "",
  }));
}
