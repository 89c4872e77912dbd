// The auto-quote page's reads and its one write, all of the signed-in account.
import { execute, query, type Row } from "../../shell/data";
import { requireModuleLevel } from "../../shell/permissions";
import { defaultCostSettings, type JobCostBreakdown } from "../../production/costModel";
import type { StlAnalysis } from "../stlAnalysis";
import { readSettingsRow } from "../settings/settingsRow";
import { holdsNeedle, searchNeedle } from "../../shell/data/textSearch";

export const AUTO_QUOTING_KEY = "auto_quoting";

export interface QuoteFilament {
  id: string;
  name: string;
  material: string | null;
  density: number;
  pricePerKg: number;
}

export interface QuotePrinter {
  id: string;
  name: string;
  powerW: number;
  purchasePrice: number | null;
  expectedLifetimeH: number | null;
}

const finiteOr = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

/** The cost settings: the defaults with every column of the account's row taken as a number (0 when it is none). */
export function costSettingsOf(row: Row | null): Record<string, number> {
  const settings: Record<string, number> = { ...defaultCostSettings };
  if (!row) return settings;
  for (const key of Object.keys(settings)) {
    const n = Number(row[key]);
    settings[key] = Number.isFinite(n) ? n : 0;
  }
  return settings;
}

const FILAMENT_COLUMNS = "SELECT id, name, material, density_g_cm3, purchase_price, weight_initial_g FROM filaments WHERE user_id = ?";

function quoteFilamentOf(f: Row): QuoteFilament {
  const weight = finiteOr(f.weight_initial_g, 0);
  const price = typeof f.purchase_price === "number" ? f.purchase_price : null;
  return {
    id: String(f.id), name: String(f.name), material: (f.material as string | null) ?? null,
    density: finiteOr(f.density_g_cm3, 1.24),
    pricePerKg: price !== null && weight > 0 ? price / (weight / 1000) : 80,
  };
}

/** The account's filament as the quote prices it; null when there is none. */
export async function getQuoteFilament(userId: string, id: string): Promise<QuoteFilament | null> {
  if (!id) return null;
  const [row] = await query(`${FILAMENT_COLUMNS} AND id = ?`, [userId, id]);
  return row ? quoteFilamentOf(row) : null;
}

/** The first filaments of the account by name whose name contains the text, named with their material. */
export async function searchQuoteFilaments(userId: string, text: string): Promise<{ id: string; name: string }[]> {
  const needle = searchNeedle(text);
  const rows = await query<{ id: string; name: string; material: string | null }>(
    `SELECT id, name, material FROM filaments WHERE user_id = ?${needle ? ` AND ${holdsNeedle("name")}` : ""} ORDER BY name LIMIT 50`,
    needle ? [userId, needle] : [userId]);
  return rows.map((f) => ({ id: f.id, name: `${f.name} (${f.material ?? ""})` }));
}

/** What the page opens with: the first filament by name (others are searched), the printers and the cost settings. */
export async function loadAutoQuoteData(userId: string) {
  const [first, printers] = await Promise.all([
    query(`${FILAMENT_COLUMNS} ORDER BY name LIMIT 1`, [userId]),
    query(
      "SELECT id, name, power_w, purchase_price, expected_lifetime_h FROM printers WHERE user_id = ? AND status IS NOT 'retired' ORDER BY name",
      [userId],
    ),
  ]);
  const settings = costSettingsOf(await readSettingsRow(userId));
  return {
    firstFilament: first[0] ? quoteFilamentOf(first[0]) : null,
    printers: printers.map((p): QuotePrinter => ({
      id: String(p.id), name: String(p.name), powerW: finiteOr(p.power_w, 200),
      purchasePrice: (p.purchase_price as number | null) ?? null, expectedLifetimeH: (p.expected_lifetime_h as number | null) ?? null,
    })),
    settings,
  };
}

export interface PricedQuote {
  breakdown: JobCostBreakdown;
  /** Printing minutes of the whole quantity the breakdown was priced with. */
  minutes: number;
  printerId: string;
  filamentId: string;
}

function quoteId(now: number): string {
  return `aq_${now}_${Math.random().toString(36).slice(2, 8)}`;
}

/** One `auto_quotes` row of the priced file, with the printer, filament and minutes it was priced with. */
export async function saveAutoQuote(userId: string, fileName: string, analysis: StlAnalysis, priced: PricedQuote): Promise<string> {
  await requireModuleLevel(userId, AUTO_QUOTING_KEY, "edit");
  const id = quoteId(Date.now());
  await execute(
    `INSERT INTO auto_quotes (id, user_id, stl_filename, volume_cm3, surface_area_cm2, triangle_count, complexity_score, support_ratio,
        bounding_box_json, estimated_time_min, estimated_cost, suggested_price, printer_id, filament_id, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, datetime('now'))`,
    [id, userId, fileName, analysis.volumeCm3, analysis.surfaceAreaCm2, analysis.triangleCount, analysis.complexityScore,
      analysis.supportRatio, JSON.stringify(analysis.boundingBox), priced.minutes, priced.breakdown.total_cost,
      priced.breakdown.suggested_price, priced.printerId, priced.filamentId],
  );
  return id;
}
