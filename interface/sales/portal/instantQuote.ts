// The portal's instant quote: an analysed STL priced with the account's cost
// settings, its filament and first printer, marked up by the portal's percent;
// the quote row and the order request it can become.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction } from "../../shell/data";
import { requireModuleLevel } from "../../shell/permissions";
import { roundMoney } from "../../shell/money";
import { defaultCostSettings, estimatePrintTime, estimateQuoteCost, type JobCostBreakdown } from "../../production/costModel";
import type { StlAnalysis } from "../stlAnalysis";
import { holdsNeedle, searchNeedle } from "../../shell/data/textSearch";
import { readSettingsRow } from "../settings/settingsRow";

export const PORTAL_KEY = "customer_portal";
export type PortalQuality = "draft" | "standard" | "high";
export const portalLayerHeights: Record<PortalQuality, number> = { draft: 0.3, standard: 0.2, high: 0.15 };

/** The lower bound of delivery in days: whole 8-hour days of printing plus two. */
export const deliveryLowerBound = (minutes: number) => Math.ceil(minutes / 480) + 2;
export const portalPrice = (unitPrice: number, markupPct: number) => roundMoney(unitPrice * (1 + markupPct / 100));

export interface StockedFilament {
  id: string;
  name: string;
  material: string | null;
  color: string | null;
}

/** The account's filaments with stock, by material then name. */
/** A stocked filament as the material choice names it. */
export const stockedFilamentLabel = (f: StockedFilament) => `${f.material ?? ""} — ${f.name}${f.color ? ` (${f.color})` : ""}`;

/** The first stocked filaments, by material and name, whose label contains the text (a farm has thousands). */
export async function searchStockedFilaments(userId: string, text: string, limit = 50): Promise<{ id: string; name: string }[]> {
  const needle = searchNeedle(text);
  const label = "COALESCE(material, '') || ' — ' || name || CASE WHEN color IS NOT NULL AND color <> '' THEN ' (' || color || ')' ELSE '' END";
  const rows = await query<StockedFilament & Record<string, unknown>>(
    `SELECT id, name, material, color FROM filaments WHERE user_id = ? AND weight_current_g > 0${needle ? ` AND ${holdsNeedle(label)}` : ""}
      ORDER BY material, name LIMIT ?`,
    needle ? [userId, needle, limit] : [userId, limit]);
  return rows.map((f) => ({ id: f.id, name: stockedFilamentLabel(f) }));
}

export interface InstantQuote {
  result: JobCostBreakdown;
  price: number;
  minPrice: number;
  minutes: number;
  deliveryFrom: number;
}

/** Prices the analysis; reads only the account's own settings, filament and printers. */
export async function priceInstantQuote(
  userId: string, analysis: StlAnalysis, quality: PortalQuality, filamentId: string | null, markupPct: number,
): Promise<InstantQuote> {
  const layerHeight = portalLayerHeights[quality];
  const settings = (await readSettingsRow(userId)) ?? defaultCostSettings;
  const material = { densityGPerCm3: 1.24, pricePerKg: 89 };
  if (filamentId) {
    const [f] = await query("SELECT density_g_cm3, purchase_price, weight_initial_g FROM filaments WHERE id = ? AND user_id = ?", [filamentId, userId]);
    if (f) {
      const weight = Number(f.weight_initial_g) || 0;
      material.densityGPerCm3 = typeof f.density_g_cm3 === "number" ? f.density_g_cm3 : 1.24;
      material.pricePerKg = weight > 0 ? (Number(f.purchase_price) / weight) * 1000 : 89;
    }
  }
  // the first active printer by name, so the same file gives the same price
  const [p] = await query(
    "SELECT power_w, purchase_price, expected_lifetime_h FROM printers WHERE user_id = ? AND status IS NOT 'retired' ORDER BY name LIMIT 1",
    [userId],
  );
  const printer: { powerW: number; purchasePrice?: number; expectedLifetimeH?: number } = { powerW: 200 };
  if (p) {
    printer.powerW = typeof p.power_w === "number" ? p.power_w : 200;
    if (Number(p.purchase_price)) printer.purchasePrice = Number(p.purchase_price);
    if (Number(p.expected_lifetime_h)) printer.expectedLifetimeH = Number(p.expected_lifetime_h);
  }
  const result = estimateQuoteCost({
    volumeCm3: analysis.volumeCm3, surfaceAreaCm2: analysis.surfaceAreaCm2, boundingBox: analysis.boundingBox,
    complexityScore: analysis.complexityScore, supportRatio: analysis.supportRatio, material, printer, settings, layerHeight, quantity: 1,
  });
  const minutes = result.suggested_price > 0
    ? estimatePrintTime({
        volumeCm3: analysis.volumeCm3, heightMm: analysis.boundingBox.z, layerHeightMm: layerHeight, printSpeedMmS: 50,
        supportEstimatePercent: analysis.supportRatio * 100, complexityScore: analysis.complexityScore,
      }).totalMinutes
    : 0;
  return {
    result,
    price: portalPrice(result.suggested_unit_price, markupPct),
    minPrice: portalPrice(result.min_unit_price, markupPct),
    minutes,
    deliveryFrom: deliveryLowerBound(minutes),
  };
}

export async function saveInstantQuote(userId: string, fileName: string, analysis: StlAnalysis, quote: InstantQuote, filamentId: string | null): Promise<string> {
  await requireModuleLevel(userId, PORTAL_KEY, "edit");
  const id = uuidv4();
  await execute(
    `INSERT INTO auto_quotes (id, user_id, stl_filename, volume_cm3, surface_area_cm2, triangle_count, complexity_score, support_ratio,
        bounding_box_json, estimated_time_min, estimated_cost, suggested_price, filament_id, source, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'portal', ?)`,
    [id, userId, fileName, analysis.volumeCm3, analysis.surfaceAreaCm2, analysis.triangleCount, analysis.complexityScore,
      analysis.supportRatio, JSON.stringify(analysis.boundingBox), quote.minutes, quote.result.total_cost, quote.price, filamentId,
      new Date().toISOString()],
  );
  return id;
}

/** An order with status "quote_requested" and its one line, in one transaction. */
export async function requestPortalOrder(
  userId: string, fileName: string, price: number, texts: { customerName: string; notesPrefix: string }, now: Date = new Date(),
): Promise<string> {
  await requireModuleLevel(userId, PORTAL_KEY, "edit");
  const id = uuidv4();
  const at = now.toISOString();
  await transaction([
    {
      sql: `INSERT INTO orders (id, user_id, order_number, customer_name, status, priority, total_amount, notes, created_at, updated_at)
            VALUES (?, ?, ?, ?, 'quote_requested', 'normal', ?, ?, ?, ?)`,
      params: [id, userId, `PQ-${now.getTime().toString(36).toUpperCase()}`, texts.customerName, price, `${texts.notesPrefix}: ${fileName}`, at, at],
    },
    {
      sql: "INSERT INTO order_items (id, order_id, description, quantity, unit_price, line_total, position) VALUES (?, ?, ?, 1, ?, ?, 1)",
      params: [uuidv4(), id, fileName, price, price],
    },
  ]);
  return id;
}
