// The calculator's reads, all of the signed-in account (the presets are shared).
import { query, type Row } from "../../shell/data";
import type { CalculatorFilament, CalculatorPrinter } from "./calculatorModel";
import { readSettingsRow } from "../settings/settingsRow";
import { holdsNeedle, searchNeedle } from "../../shell/data/textSearch";

export interface CalculatorListing {
  id: string;
  title: string;
  platform: string;
  fee_override: number | null;
}

export interface CalculatorData {
  printers: CalculatorPrinter[];
  /** Whether the account has filaments: they are many, so the page searches them rather than reading them all. */
  hasFilaments: boolean;
  settings: Row | null;
  listings: CalculatorListing[];
}

export async function loadCalculatorData(userId: string): Promise<CalculatorData> {
  const [printers, filaments, settings, listings] = await Promise.all([
    query<CalculatorPrinter & Row>(
      "SELECT id, name, power_w, purchase_price, expected_lifetime_h FROM printers WHERE user_id = ? ORDER BY name",
      [userId],
    ),
    query<{ any: number }>("SELECT EXISTS (SELECT 1 FROM filaments WHERE user_id = ?) AS any", [userId]),
    readSettingsRow(userId),
    query<CalculatorListing & Row>(
      `SELECT id, title, platform, fee_override FROM marketplace_listings
        WHERE user_id = ? AND status IS NOT 'draft' ORDER BY title`,
      [userId],
    ),
  ]);
  return { printers, hasFilaments: Number(filaments[0]?.any ?? 0) === 1, settings, listings };
}

/** The first filaments of the account by name whose name contains the text. */
export function searchCalculatorFilaments(userId: string, text: string): Promise<{ id: string; name: string }[]> {
  const needle = searchNeedle(text);
  return query<{ id: string; name: string }>(
    `SELECT id, name FROM filaments WHERE user_id = ?${needle ? ` AND ${holdsNeedle("name")}` : ""} ORDER BY name LIMIT 50`,
    needle ? [userId, needle] : [userId],
  );
}

/** The account's filament with what the costs read of it; null when there is none. */
export async function getCalculatorFilament(userId: string, id: string): Promise<CalculatorFilament | null> {
  if (!id) return null;
  const [row] = await query<CalculatorFilament & Row>(
    "SELECT id, name, purchase_price, weight_initial_g, weight_current_g, is_abrasive, requires_drying FROM filaments WHERE user_id = ? AND id = ?",
    [userId, id]);
  return row ?? null;
}
