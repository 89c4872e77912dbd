// The calculator's reads, all of the signed-in account (the presets are shared).
import { query, type Row } from "../../shell/data";
import type { CalculatorFilament, CalculatorPrinter } from "./calculatorModel";
import { readSettingsRow } from "../settings/settingsRow";

export interface CalculatorListing {
  id: string;
  title: string;
  platform: string;
  fee_override: number | null;
}

export interface CalculatorData {
  printers: CalculatorPrinter[];
  filaments: CalculatorFilament[];
  settings: Row | null;
  listings: CalculatorListing[];
}

export async function loadCalculatorData(userId: string): Promise<CalculatorData> {
  const [printers, filaments, settings, listings] = await Promise.all([
    query<CalculatorPrinter & Row>(
      "SELECT id, name, power_w, purchase_price, expected_lifetime_h FROM printers WHERE user_id = ? ORDER BY name",
      [userId],
    ),
    query<CalculatorFilament & Row>(
      `SELECT id, name, purchase_price, weight_initial_g, weight_current_g, is_abrasive, requires_drying
         FROM filaments WHERE user_id = ? ORDER BY name`,
      [userId],
    ),
    readSettingsRow(userId),
    query<CalculatorListing & Row>(
      `SELECT id, title, platform, fee_override FROM marketplace_listings
        WHERE user_id = ? AND status IS NOT 'draft' ORDER BY title`,
      [userId],
    ),
  ]);
  return { printers, filaments, settings, listings };
}
