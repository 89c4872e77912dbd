// Whether a printer cures resin rather than melting filament, read from its own record, so that
// no planner proposes a vat for a spool's work (or a nozzle for a resin print).

/** The printer columns that tell its technology. */
export interface PrinterTechnologyFields {
  nozzle_material?: string | null;
  vat_volume_ml?: number | null;
  default_exposure_s?: number | null;
}

/** The material a resin printer takes when its history names none. */
export const RESIN_MATERIAL = "RESIN";

/** A material label or name that speaks of resin ("Resin", "Standard Resin Grey", "żywica"). */
export const namesResin = (text: string | null | undefined): boolean => /resin|żywic/i.test(text ?? "");

/**
 * A resin printer has a vat where a filament printer has a nozzle ("resin vat"), and only resin
 * printers keep a vat volume or a layer exposure.
 */
export function printsResin(printer: PrinterTechnologyFields): boolean {
  const nozzle = printer.nozzle_material ?? "";
  return namesResin(nozzle) || /\bvat\b/i.test(nozzle) || Number(printer.vat_volume_ml) > 0 || Number(printer.default_exposure_s) > 0;
}
