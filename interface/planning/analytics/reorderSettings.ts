// The writers of the consumption analysis: a filament's reorder settings and
// its weighings. Both touch only filaments of the signed-in account.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction } from "../../shell/data/db";
import { num } from "./analyticsSql";
import type { ReorderSettings } from "./types";

const DEFAULT_SAFETY_G = 200;
const DEFAULT_LEAD_DAYS = 7;

function notFound(filamentId: string): Error {
  return new Error(`Filament not found: ${filamentId}`);
}

export async function getReorderSettings(userId: string, filamentId: string): Promise<ReorderSettings | null> {
  const rows = await query<{ reorder_point_g: number | null; safety_stock_g: number | null; lead_time_days: number | null; preferred_supplier_id: string | null }>(
    "SELECT reorder_point_g, safety_stock_g, lead_time_days, preferred_supplier_id FROM filaments WHERE id = ? AND user_id = ?",
    [filamentId, userId],
  );
  if (rows.length === 0) throw notFound(filamentId);
  const r = rows[0];
  if (r.reorder_point_g === null) return null;
  return {
    min_weight_g: r.safety_stock_g === null ? DEFAULT_SAFETY_G : num(r.safety_stock_g),
    reorder_weight_g: num(r.reorder_point_g),
    lead_time_days: r.lead_time_days === null ? DEFAULT_LEAD_DAYS : num(r.lead_time_days),
    preferred_supplier_id: r.preferred_supplier_id ?? null,
  };
}

function grams(name: string, value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0) {
    throw new Error(`${name} must be a number of 0 or more, got ${String(value)}`);
  }
  return value;
}

/** Why the settings cannot be saved, or null when they can. */
export function reorderSettingsError(s: ReorderSettings): string | null {
  if (!s || typeof s !== "object") return "Reorder settings are missing";
  try {
    grams("min_weight_g", s.min_weight_g);
    grams("reorder_weight_g", s.reorder_weight_g);
  } catch (e) {
    return (e as Error).message;
  }
  if (!Number.isInteger(s.lead_time_days) || s.lead_time_days < 1 || s.lead_time_days > 365) {
    return `lead_time_days must be a whole number from 1 to 365, got ${String(s.lead_time_days)}`;
  }
  return null;
}

export async function saveReorderSettings(userId: string, filamentId: string, settings: ReorderSettings, now: Date = new Date()): Promise<void> {
  const error = reorderSettingsError(settings);
  if (error) throw new Error(error);
  const supplier = settings.preferred_supplier_id || null;
  if (supplier) {
    const found = await query("SELECT 1 FROM contacts WHERE id = ? AND user_id = ?", [supplier, userId]);
    if (found.length === 0) throw new Error(`Supplier not found: ${supplier}`);
  }
  const result = await execute(
    `UPDATE filaments SET reorder_point_g = ?, safety_stock_g = ?, lead_time_days = ?, preferred_supplier_id = ?, updated_at = ?
      WHERE id = ? AND user_id = ?`,
    [settings.reorder_weight_g, settings.min_weight_g, settings.lead_time_days, supplier, now.toISOString(), filamentId, userId],
  );
  if (result.rowsAffected !== 1) throw notFound(filamentId);
}

export interface WeightMeasurement {
  id: string;
  measuredAt: string;
}

/** `weightBeforeG`: what the spool weighed before, when the weighing says so. */
export async function recordWeightMeasurement(
  userId: string, filamentId: string, weightG: number, source = "manual", now: Date = new Date(), weightBeforeG: number | null = null,
): Promise<WeightMeasurement> {
  grams("weightG", weightG);
  if (weightBeforeG !== null) grams("weightBeforeG", weightBeforeG);
  const id = uuidv4();
  const at = now.toISOString();
  // The row is inserted only for the account's own filament, and the weight
  // changes with it in one transaction: never a weighing without its weight.
  const [inserted] = await transaction([
    {
      sql: `INSERT INTO weight_measurements (id, filament_id, user_id, weight_g, measured_at, source, weight_before_g)
            SELECT ?, id, user_id, ?, ?, ?, ? FROM filaments WHERE id = ? AND user_id = ?`,
      params: [id, weightG, at, source || "manual", weightBeforeG, filamentId, userId],
    },
    { sql: "UPDATE filaments SET weight_current_g = ?, updated_at = ? WHERE id = ? AND user_id = ?", params: [weightG, at, filamentId, userId] },
  ]);
  if (inserted.rowsAffected !== 1) throw notFound(filamentId);
  return { id, measuredAt: at };
}
