// The printers register's reads and writes, all within the signed-in account.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction, type SqlValue } from "../../shell/data/db";
import { saveEditedRowWith, type ColumnLabel, type EditedRowSave } from "../../shell/data/editedRow";
import { logAudit } from "../../shell/audit";
import { changedFields } from "../../shell/components/changedFields";
import { clearBedGcodeStatement, getAutoPrintConfig } from "../../planning/autoPrint";
import { amountField, lifetimeField, numberField } from "./printerRules";
import { FieldError } from "../../shell/components/fieldError";

export type PrinterRow = {
  id: string;
  user_id: string;
  name: string;
  brand: string | null;
  model: string | null;
  power_w: number;
  status: string;
  notes: string | null;
  nozzle_diameter_mm: number;
  nozzle_material: string;
  bed_type: string | null;
  firmware: string | null;
  purchase_date: string | null;
  purchase_price: number;
  expected_lifetime_h: number | null;
  serial_number: string | null;
  location: string | null;
  build_volume: string | null;
  total_print_hours: number;
  image_path: string | null;
  vat_volume_ml?: number | null;
  default_exposure_s?: number | null;
};

export type EndpointSummary = {
  printer_id: string;
  cloud_account_id: string | null;
  host: string | null;
  platform: string | null;
  obico_printer_id: string | null;
};

export function listPrinters(userId: string): Promise<PrinterRow[]> {
  return query<PrinterRow>("SELECT * FROM printers WHERE user_id = ? ORDER BY name COLLATE NOCASE, id", [userId]);
}

/** Each printer's first endpoint (by creation, then id) with its cloud platform. */
export async function listEndpointSummaries(userId: string): Promise<Map<string, EndpointSummary>> {
  const rows = await query<EndpointSummary>(
    `SELECT e.printer_id, e.cloud_account_id, e.host, c.platform, e.obico_printer_id
       FROM printer_endpoints e LEFT JOIN cloud_accounts c ON c.id = e.cloud_account_id
      WHERE e.user_id = ? ORDER BY e.created_at, e.id`,
    [userId],
  );
  const byPrinter = new Map<string, EndpointSummary>();
  for (const row of rows) if (!byPrinter.has(row.printer_id)) byPrinter.set(row.printer_id, row);
  return byPrinter;
}

/** What the dialog shows beside the printer row; a failed read leaves a field empty. */
export async function printerExtras(userId: string, printerId: string): Promise<{ defaultSlicer: string; clearBedGcode: string }> {
  const [slicer, config] = await Promise.all([
    query<{ default_slicer: string | null }>(
      "SELECT default_slicer FROM printer_endpoints WHERE printer_id = ? AND user_id = ? ORDER BY created_at, id LIMIT 1",
      [printerId, userId],
    ).catch(() => []),
    getAutoPrintConfig(userId, printerId).catch(() => null),
  ]);
  return { defaultSlicer: slicer[0]?.default_slicer ?? "", clearBedGcode: config?.clear_bed_gcode ?? "" };
}

export interface PrinterForm {
  name: string;
  brand: string;
  model: string;
  power_w: string;
  build_volume: string;
  nozzle_diameter_mm: string;
  nozzle_material: string;
  bed_type: string;
  firmware: string;
  location: string;
  serial_number: string;
  purchase_date: string;
  purchase_price: string;
  expected_lifetime_h: string;
  status: string;
  default_slicer: string;
  clear_bed_gcode: string;
  notes: string;
  /** A resin printer's vat (ml) and layer exposure (s); empty for a filament printer. */
  vat_volume_ml: string;
  default_exposure_s: string;
}

export const NEW_PRINTER_FORM: PrinterForm = {
  name: "", brand: "", model: "", power_w: "250", build_volume: "", nozzle_diameter_mm: "0.4", nozzle_material: "brass", bed_type: "",
  firmware: "", location: "", serial_number: "", purchase_date: "", purchase_price: "0", expected_lifetime_h: "", status: "free",
  default_slicer: "", clear_bed_gcode: "", notes: "", vat_volume_ml: "", default_exposure_s: "",
};

const text = (value: SqlValue | undefined) => (value === null || value === undefined ? "" : String(value));

export function printerFormOf(row: PrinterRow, extras: { defaultSlicer: string; clearBedGcode: string }): PrinterForm {
  const form = { ...NEW_PRINTER_FORM };
  for (const key of Object.keys(form) as (keyof PrinterForm)[]) if (key in row) form[key] = text(row[key as keyof PrinterRow]);
  return { ...form, default_slicer: extras.defaultSlicer, clear_bed_gcode: extras.clearBedGcode };
}

export class PrinterNameRequired extends FieldError {
  constructor() {
    super("name", "printers.errors.nameRequired");
    this.name = "PrinterNameRequired";
  }
}

/** A default slicer chosen for a printer without a connection: it is kept in the connection's row, so there is nowhere to keep it. */
export class SlicerNeedsConnection extends FieldError {
  constructor() {
    super("default_slicer", "printers.errors.slicerNeedsConnection");
    this.name = "SlicerNeedsConnection";
  }
}

const AUDITED = [
  "name", "brand", "model", "power_w", "status", "notes", "nozzle_diameter_mm", "nozzle_material", "bed_type", "firmware",
  "purchase_date", "purchase_price", "serial_number", "location", "build_volume", "vat_volume_ml", "default_exposure_s",
] as const;

const PRINTER_LABELS: Record<string, ColumnLabel> = {
  name: "printers.name", brand: "printers.brand", model: "printers.model", power_w: "printers.power", status: "common.status",
  notes: "common.notes", nozzle_diameter_mm: "printers.nozzleDiameter", nozzle_material: "printers.nozzleMaterial", bed_type: "printers.bedType",
  firmware: "printers.firmware", purchase_date: "printers.purchaseDate", purchase_price: "printers.purchasePrice",
  expected_lifetime_h: "printers.expectedLifetime", serial_number: "printers.serialNumber", location: "printers.location",
  build_volume: "printers.buildVolume", vat_volume_ml: "printers.vatVolume", default_exposure_s: "printers.exposure",
};

/** A measure that only some printers have: empty is none, anything else a number above zero. */
function optionalAmount(field: string, text: string): number | null {
  const value = numberField(field, text, null);
  if (value !== null && !(value > 0)) throw new FieldError(field, "printers.errors.numberNotPositive");
  return value;
}

/** The printer row's columns from the form; empty texts as null, numbers checked. */
export function printerColumns(form: PrinterForm): Record<string, SqlValue> {
  if (!form.name.trim()) throw new PrinterNameRequired();
  const orNull = (v: string) => (v.trim() === "" ? null : v.trim());
  return {
    name: form.name.trim(), brand: orNull(form.brand), model: orNull(form.model),
    power_w: amountField("power_w", form.power_w, 250), status: form.status || "free", notes: orNull(form.notes),
    nozzle_diameter_mm: amountField("nozzle_diameter_mm", form.nozzle_diameter_mm, 0.4), nozzle_material: form.nozzle_material || "brass",
    bed_type: orNull(form.bed_type), firmware: orNull(form.firmware), purchase_date: orNull(form.purchase_date),
    purchase_price: amountField("purchase_price", form.purchase_price, 0), expected_lifetime_h: lifetimeField(form.expected_lifetime_h),
    serial_number: orNull(form.serial_number), location: orNull(form.location), build_volume: orNull(form.build_volume),
    vat_volume_ml: optionalAmount("vat_volume_ml", form.vat_volume_ml), default_exposure_s: optionalAmount("default_exposure_s", form.default_exposure_s),
  };
}

/**
 * Saves the dialog in one transaction: a new printer is inserted with its clear-bed G-code;
 * an existing one is updated with its endpoint's default slicer and its clear-bed G-code, then
 * its audit entry queued. A slicer chosen where no endpoint keeps it is refused, and nothing is written.
 */
export async function savePrinter(userId: string, existing: PrinterRow | null, form: PrinterForm): Promise<string> {
  const columns = printerColumns(form);
  const slicer = form.default_slicer || null;
  if (!existing) {
    if (slicer) throw new SlicerNeedsConnection();
    const id = uuidv4();
    const keys = Object.keys(columns);
    await transaction([
      { sql: `INSERT INTO printers (id, user_id, ${keys.join(", ")}) VALUES (?, ?, ${keys.map(() => "?").join(", ")})`, params: [id, userId, ...Object.values(columns)] },
      // A new printer gets a configuration only for a G-code typed: none is what it had before.
      ...(form.clear_bed_gcode.trim() ? [clearBedGcodeStatement(userId, id, form.clear_bed_gcode)] : []),
    ]);
    void logAudit({ userId, module: "printers", recordId: id, operation: "create" });
    return id;
  }
  // Only what the form changed is written, and only over what its dialog read (the status a
  // print changed meanwhile stays, unless this form changes it too).
  const save: EditedRowSave = {
    table: "printers", id: existing.id, accountId: userId, read: existing, next: columns, stamp: "updated_at",
    gone: `Printer not found: ${existing.id}`, labels: PRINTER_LABELS,
  };
  const endpoint = { sql: "UPDATE printer_endpoints SET default_slicer = ? WHERE printer_id = ? AND user_id = ?", params: [slicer, existing.id, userId] };
  await saveEditedRowWith(save, {
    after: [endpoint, clearBedGcodeStatement(userId, existing.id, form.clear_bed_gcode)],
    // Thrown inside the transaction, so the printer's update is undone with it.
    check: (statement, result) => {
      if (statement === endpoint && slicer && result.rowsAffected === 0) throw new SlicerNeedsConnection();
    },
  });
  const pick = (r: Record<string, unknown>) => Object.fromEntries(AUDITED.map((k) => [k, r[k] ?? null]));
  void logAudit({ userId, module: "printers", recordId: existing.id, operation: "update", changedFields: changedFields(pick(existing), pick(columns)) });
  return existing.id;
}

export async function deletePrinter(userId: string, printerId: string): Promise<void> {
  const result = await execute("DELETE FROM printers WHERE id = ? AND user_id = ?", [printerId, userId]);
  if (result.rowsAffected === 0) throw new Error(`Printer not found: ${printerId}`);
  void logAudit({ userId, module: "printers", recordId: printerId, operation: "delete" });
}

export async function setPrinterImage(userId: string, printerId: string, path: string | null): Promise<void> {
  const result = await execute("UPDATE printers SET image_path = ?, updated_at = datetime('now') WHERE id = ? AND user_id = ?", [path, printerId, userId]);
  if (result.rowsAffected === 0) throw new Error(`Printer not found: ${printerId}`);
}
