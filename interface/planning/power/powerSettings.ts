// The farm's power limits, kept in one farm-wide row ("global") that only an
// account with the settings' edit level changes, and the heating registry the status line reads.
import { query, transaction, type TransactionStatement } from "../../shell/data";
import { requireModuleLevel } from "../../shell/permissions/permissions";
import { parseClockTime } from "../localTime";

export interface PowerConfig {
  max_simultaneous_heating: number;
  power_budget_w: number;
  per_printer_peak_w: number;
  heating_time_min: number;
}

export type StartPriority = "queue_position" | "deadline" | "printer_idle_time";

export interface StaggeredStartConfig {
  enabled: boolean;
  delay_between_starts_min: number;
  max_simultaneous_starts: number;
  priority_order: StartPriority;
}

export const defaultPowerConfig: Readonly<PowerConfig> = Object.freeze({
  max_simultaneous_heating: 3, power_budget_w: 5000, per_printer_peak_w: 350, heating_time_min: 3,
});

/** The ranges the section clamps to. */
export const POWER_LIMITS = {
  max_simultaneous_heating: [1, 20],
  power_budget_w: [500, 50_000],
  per_printer_peak_w: [50, 2_000],
  heating_time_min: [1, 15],
} as const;

/** A typed value held within its range; a value that is no number is refused. */
export function clampPowerValue(field: keyof typeof POWER_LIMITS, value: number | string): number {
  const n = typeof value === "string" ? Number(value.trim().replace(/\s/g, "").replace(",", ".")) : value;
  if (typeof n !== "number" || !Number.isFinite(n) || (typeof value === "string" && value.trim() === "")) {
    throw new Error(`Not a number: ${String(value)}`);
  }
  const [min, max] = POWER_LIMITS[field];
  return Math.min(max, Math.max(min, Math.round(n)));
}

interface PowerRow {
  max_simultaneous_heating: number | null;
  power_budget_watts: number | null;
  per_printer_peak_w: number | null;
  heating_time_min: number | null;
  quiet_hours_start: string | null;
  quiet_hours_end: string | null;
}

async function globalRow(): Promise<PowerRow | null> {
  const rows = await query<PowerRow & Record<string, unknown>>(
    `SELECT max_simultaneous_heating, power_budget_watts, per_printer_peak_w, heating_time_min, quiet_hours_start, quiet_hours_end
       FROM power_management WHERE id = 'global'`,
  );
  return rows[0] ?? null;
}

export async function loadPowerConfig(): Promise<PowerConfig> {
  const row = await globalRow();
  if (!row) return { ...defaultPowerConfig };
  return {
    max_simultaneous_heating: Number(row.max_simultaneous_heating ?? defaultPowerConfig.max_simultaneous_heating),
    power_budget_w: Number(row.power_budget_watts ?? defaultPowerConfig.power_budget_w),
    per_printer_peak_w: Number(row.per_printer_peak_w || defaultPowerConfig.per_printer_peak_w),
    heating_time_min: Number(row.heating_time_min || defaultPowerConfig.heating_time_min),
  };
}

export async function loadStaggeredStartConfig(): Promise<StaggeredStartConfig> {
  const row = await globalRow();
  return { enabled: true, delay_between_starts_min: 3, max_simultaneous_starts: Number(row?.max_simultaneous_heating ?? 3), priority_order: "queue_position" };
}

export async function loadQuietHours(): Promise<{ start: string; end: string }> {
  const row = await globalRow();
  return { start: row?.quiet_hours_start ?? "", end: row?.quiet_hours_end ?? "" };
}

function staggeredStatement(config: StaggeredStartConfig, at: string): TransactionStatement {
  return {
    sql: `INSERT INTO power_management (id, max_simultaneous_heating, power_budget_watts, quiet_hours_start, quiet_hours_end, updated_at)
          VALUES ('global', ?, 5000, NULL, NULL, ?)
          ON CONFLICT(id) DO UPDATE SET max_simultaneous_heating = excluded.max_simultaneous_heating, updated_at = excluded.updated_at`,
    params: [clampPowerValue("max_simultaneous_heating", config.max_simultaneous_starts), at],
  };
}

function powerStatement(config: PowerConfig, at: string): TransactionStatement {
  return {
    sql: `INSERT INTO power_management (id, max_simultaneous_heating, power_budget_watts, per_printer_peak_w, heating_time_min, updated_at)
          VALUES ('global', ?, ?, ?, ?, ?)
          ON CONFLICT(id) DO UPDATE SET max_simultaneous_heating = excluded.max_simultaneous_heating,
            power_budget_watts = excluded.power_budget_watts, per_printer_peak_w = excluded.per_printer_peak_w,
            heating_time_min = excluded.heating_time_min, updated_at = excluded.updated_at`,
    params: [
      clampPowerValue("max_simultaneous_heating", config.max_simultaneous_heating),
      clampPowerValue("power_budget_w", config.power_budget_w),
      clampPowerValue("per_printer_peak_w", config.per_printer_peak_w),
      clampPowerValue("heating_time_min", config.heating_time_min),
      at,
    ],
  };
}

export async function saveStaggeredStartConfig(userId: string, config: StaggeredStartConfig, now: Date = new Date()): Promise<void> {
  await requireModuleLevel(userId, "settings", "edit");
  await transaction([staggeredStatement(config, now.toISOString())]);
}

export async function savePowerConfig(userId: string, config: PowerConfig, now: Date = new Date()): Promise<void> {
  await requireModuleLevel(userId, "settings", "edit");
  await transaction([powerStatement(config, now.toISOString())]);
}

function quietTime(value: string | null | undefined, label: string): string | null {
  const text = String(value ?? "").trim();
  if (!text) return null;
  if (parseClockTime(text) === null) throw new Error(`${label} must be a time of day as HH:MM`);
  return text;
}

/** The section's save: the start limit, the four power values and the quiet hours, all or nothing. */
export async function savePowerSection(
  userId: string,
  staggered: StaggeredStartConfig,
  power: PowerConfig,
  quiet: { start: string | null; end: string | null },
  now: Date = new Date(),
): Promise<void> {
  const at = now.toISOString();
  const start = quietTime(quiet.start, "Quiet hours start");
  const end = quietTime(quiet.end, "Quiet hours end");
  await requireModuleLevel(userId, "settings", "edit");
  await transaction([
    staggeredStatement(staggered, at),
    powerStatement(power, at),
    { sql: "UPDATE power_management SET quiet_hours_start = ?, quiet_hours_end = ?, updated_at = ? WHERE id = 'global'", params: [start, end, at] },
  ]);
}

export interface PowerStatus {
  printers_heating: number;
  max_heating: number;
  current_power_w: number;
  budget_w: number;
  queue: string[];
}

// Nothing heats printers within these limits yet; the registry stays as the status line reads it.
const heating = new Map<string, { peakPowerW: number }>();
const startQueue: string[] = [];

export async function getPowerStatus(): Promise<PowerStatus> {
  const config = await loadPowerConfig();
  let current = 0;
  for (const entry of heating.values()) current += entry.peakPowerW;
  return { printers_heating: heating.size, max_heating: config.max_simultaneous_heating, current_power_w: current, budget_w: config.power_budget_w, queue: [...startQueue] };
}
