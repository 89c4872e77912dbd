// A printer's continuous-printing configuration, its printer-level switch and
// settings, and the sending of clear-bed G-code.
import { execute, query, transaction, type TransactionStatement } from "../../shell/data";
import { invoke } from "../../shell/host";
import { parseClockTime } from "../localTime";
import type { AutoPrintConfig, PrinterAutoPrintSettings } from "./autoPrintTypes";
import { requireOwnedPrinter } from "./ownedPrinter";

export interface ConfigRow {
  printer_id: string;
  enabled: number | null;
  max_consecutive_prints: number | null;
  cooldown_minutes: number | null;
  require_bed_check: number | null;
  clear_bed_gcode: string | null;
  power_schedule_enabled: number | null;
  power_on_time: string | null;
  power_off_time: string | null;
  safety_max_hours_per_day: number | null;
  updated_at: string | null;
}

export function configFromRow(row: ConfigRow): AutoPrintConfig {
  return {
    printer_id: row.printer_id,
    enabled: Number(row.enabled) === 1,
    max_consecutive_prints: Number(row.max_consecutive_prints ?? 0),
    cooldown_minutes: Number(row.cooldown_minutes ?? 0),
    require_bed_check: Number(row.require_bed_check) === 1,
    clear_bed_gcode: row.clear_bed_gcode,
    power_schedule_enabled: Number(row.power_schedule_enabled) === 1,
    power_on_time: row.power_on_time,
    power_off_time: row.power_off_time,
    safety_max_hours_per_day: Number(row.safety_max_hours_per_day ?? 0),
    updated_at: row.updated_at,
  };
}

/** A printer's configuration before anything was stored: off, 10 prints in a row, 5 minutes cooldown, at most 20 hours a day. */
export const defaultAutoPrintConfig = (printerId: string): AutoPrintConfig => ({
  printer_id: printerId, enabled: false, max_consecutive_prints: 10, cooldown_minutes: 5, require_bed_check: false, clear_bed_gcode: null,
  power_schedule_enabled: false, power_on_time: null, power_off_time: null, safety_max_hours_per_day: 20,
});

export async function getAutoPrintConfig(userId: string, printerId: string): Promise<AutoPrintConfig | null> {
  const rows = await query<ConfigRow & Record<string, unknown>>(
    `SELECT c.* FROM autoprint_config c JOIN printers p ON p.id = c.printer_id
      WHERE c.printer_id = ? AND p.user_id = ?`,
    [printerId, userId],
  );
  return rows[0] ? configFromRow(rows[0]) : null;
}

function wholeNumber(value: unknown, label: string, min: number): number {
  const n = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  if (typeof n !== "number" || !Number.isInteger(n) || n < min) throw new Error(`${label} must be a whole number of at least ${min}`);
  return n;
}

function clockOrNull(value: unknown, label: string): string | null {
  if (value === null || value === undefined || String(value).trim() === "") return null;
  const text = String(value).trim();
  if (parseClockTime(text) === null) throw new Error(`${label} must be a time of day as HH:MM`);
  return text;
}

/** The configuration as it will be stored, or an error naming the first bad field. */
export function validateAutoPrintConfig(config: AutoPrintConfig): AutoPrintConfig {
  const hours = typeof config.safety_max_hours_per_day === "string" ? Number(config.safety_max_hours_per_day) : config.safety_max_hours_per_day;
  if (typeof hours !== "number" || !Number.isFinite(hours) || hours <= 0 || hours > 24) {
    throw new Error("Safety limit must be more than 0 and at most 24 hours a day");
  }
  const gcode = config.clear_bed_gcode === null || config.clear_bed_gcode === undefined ? null : String(config.clear_bed_gcode);
  return {
    printer_id: String(config.printer_id ?? "").trim(),
    enabled: Boolean(config.enabled),
    max_consecutive_prints: wholeNumber(config.max_consecutive_prints, "Maximum consecutive prints", 1),
    cooldown_minutes: wholeNumber(config.cooldown_minutes, "Cooldown", 0),
    require_bed_check: Boolean(config.require_bed_check),
    clear_bed_gcode: gcode !== null && gcode.trim() === "" ? null : gcode,
    power_schedule_enabled: Boolean(config.power_schedule_enabled),
    power_on_time: clockOrNull(config.power_on_time, "Power-on time"),
    power_off_time: clockOrNull(config.power_off_time, "Power-off time"),
    safety_max_hours_per_day: hours,
  };
}

/** Inserts the printer's configuration or replaces every column of the existing one. */
export async function saveAutoPrintConfig(userId: string, config: AutoPrintConfig, now: Date = new Date()): Promise<AutoPrintConfig> {
  const valid = validateAutoPrintConfig(config);
  await requireOwnedPrinter(userId, valid.printer_id);
  const at = now.toISOString();
  const flag = (b: boolean) => (b ? 1 : 0);
  await execute(
    `INSERT INTO autoprint_config (printer_id, enabled, max_consecutive_prints, cooldown_minutes, require_bed_check,
            clear_bed_gcode, power_schedule_enabled, power_on_time, power_off_time, safety_max_hours_per_day, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
     ON CONFLICT(printer_id) DO UPDATE SET
            enabled = excluded.enabled, max_consecutive_prints = excluded.max_consecutive_prints,
            cooldown_minutes = excluded.cooldown_minutes, require_bed_check = excluded.require_bed_check,
            clear_bed_gcode = excluded.clear_bed_gcode, power_schedule_enabled = excluded.power_schedule_enabled,
            power_on_time = excluded.power_on_time, power_off_time = excluded.power_off_time,
            safety_max_hours_per_day = excluded.safety_max_hours_per_day, updated_at = excluded.updated_at`,
    [
      valid.printer_id, flag(valid.enabled), valid.max_consecutive_prints, valid.cooldown_minutes, flag(valid.require_bed_check),
      valid.clear_bed_gcode, flag(valid.power_schedule_enabled), valid.power_on_time, valid.power_off_time,
      valid.safety_max_hours_per_day, at,
    ],
  );
  return { ...valid, updated_at: at };
}

/**
 * The statement that stores a printer's clear-bed G-code (blank as none) within a transaction:
 * a printer without a configuration gets the defaults with it, a stored one keeps every other value.
 * It names the account's printer, so a printer inserted earlier in the same transaction qualifies.
 */
export function clearBedGcodeStatement(userId: string, printerId: string, gcode: string, now: Date = new Date()): TransactionStatement {
  const d = defaultAutoPrintConfig(printerId);
  return {
    sql: `INSERT INTO autoprint_config (printer_id, enabled, max_consecutive_prints, cooldown_minutes, require_bed_check,
                 clear_bed_gcode, power_schedule_enabled, safety_max_hours_per_day, updated_at)
          SELECT id, 0, ?, ?, 0, ?, 0, ?, ? FROM printers WHERE id = ? AND user_id = ?
          ON CONFLICT(printer_id) DO UPDATE SET clear_bed_gcode = excluded.clear_bed_gcode, updated_at = excluded.updated_at`,
    params: [d.max_consecutive_prints, d.cooldown_minutes, gcode.trim() ? gcode : null, d.safety_max_hours_per_day, now.toISOString(), printerId, userId],
  };
}

export interface SettingsRow {
  id: string;
  autoprint_enabled: number | null;
  autoprint_max_consecutive: number | null;
  clear_bed_gcode: string | null;
}

export interface QuietHours {
  quiet_hours_start: string | null;
  quiet_hours_end: string | null;
}

export const SETTINGS_COLUMNS = "id, autoprint_enabled, autoprint_max_consecutive, clear_bed_gcode";

/** The farm's quiet hours (the first power management row), or none. */
export async function readQuietHours(): Promise<QuietHours | null> {
  const rows = await query<QuietHours & Record<string, unknown>>("SELECT quiet_hours_start, quiet_hours_end FROM power_management ORDER BY rowid LIMIT 1");
  return rows[0] ?? null;
}

export function settingsFromRow(printer: SettingsRow, power: QuietHours | null): PrinterAutoPrintSettings {
  return {
    printer_id: printer.id,
    enabled: Number(printer.autoprint_enabled) === 1,
    clear_bed_gcode: printer.clear_bed_gcode,
    bed_check_method: "none",
    cool_down_temp: 30,
    max_consecutive_prints: Number(printer.autoprint_max_consecutive ?? 10),
    timeout_minutes: 30,
    quiet_hours_start: power?.quiet_hours_start ?? null,
    quiet_hours_end: power?.quiet_hours_end ?? null,
  };
}

export async function getPrinterAutoPrintSettings(userId: string, printerId: string): Promise<PrinterAutoPrintSettings | null> {
  const [printers, power] = await Promise.all([
    query<SettingsRow & Record<string, unknown>>(`SELECT ${SETTINGS_COLUMNS} FROM printers WHERE id = ? AND user_id = ?`, [printerId, userId]),
    readQuietHours(),
  ]);
  return printers[0] ? settingsFromRow(printers[0], power) : null;
}

/**
 * Switches AutoPrint for a printer. The configuration's flag is the one the
 * eligibility check and the figures read, so the switch writes it (making the
 * configuration from the defaults and the printer's clear-bed G-code when there
 * is none yet) and keeps the printer's own flag equal to it, in one transaction.
 */
export async function setPrinterAutoPrintEnabled(userId: string, printerId: string, enabled: boolean, now: Date = new Date()): Promise<void> {
  const flag = enabled ? 1 : 0;
  const d = defaultAutoPrintConfig(printerId);
  await transaction(
    [
      { sql: "UPDATE printers SET autoprint_enabled = ? WHERE id = ? AND user_id = ?", params: [flag, printerId, userId] },
      {
        sql: `INSERT INTO autoprint_config (printer_id, enabled, max_consecutive_prints, cooldown_minutes, require_bed_check,
                     clear_bed_gcode, power_schedule_enabled, safety_max_hours_per_day, updated_at)
              SELECT id, ?, ?, ?, 0, clear_bed_gcode, 0, ?, ? FROM printers WHERE id = ? AND user_id = ?
              ON CONFLICT(printer_id) DO UPDATE SET enabled = excluded.enabled, updated_at = excluded.updated_at`,
        params: [flag, d.max_consecutive_prints, d.cooldown_minutes, d.safety_max_hours_per_day, now.toISOString(), printerId, userId],
      },
    ],
    (index, result) => {
      if (index === 0 && result.rowsAffected === 0) throw new Error(`Printer not found: ${printerId}`);
    },
  );
}

/**
 * Hands G-code to a printer through the core. The core has no command for it
 * yet, so the call is refused and the answer is false; it never throws.
 */
export async function sendPrinterGcode(userId: string, printerId: string, gcode: string): Promise<boolean> {
  try {
    await requireOwnedPrinter(userId, printerId);
    await invoke("send_printer_gcode", { printerId, gcode });
    return true;
  } catch (error) {
    console.error(`[AutoPrint] Failed to send G-code to printer ${printerId}:`, error);
    return false;
  }
}
