// What a filament's material implies, how its colours are written and shown,
// and the figures the filaments page derives; no database here.

export const BASE_MATERIALS = ["PLA", "PETG", "ABS", "ASA", "TPU", "PA", "PC", "HIPS", "PLA+", "PVA", "SILK"];
export const DRYING_MATERIALS = ["PA", "PA-CF", "PA-GF", "Nylon", "PETG-CF", "PC", "PEI", "PEEK"];
export const CHAMBER_MATERIALS = ["ABS", "ASA", "PC", "PA", "PEI", "PEEK"];
export const MATERIAL_DENSITIES: Record<string, number> = {
  PLA: 1.24, PETG: 1.27, ABS: 1.04, ASA: 1.07, TPU: 1.21, PA: 1.14, Nylon: 1.14, PC: 1.2, PEI: 1.27, PEEK: 1.32, PVA: 1.23, HIPS: 1.04, BVOH: 1.22,
};
export const COLOUR_SWATCHES = [
  "#000000", "#ffffff", "#1a1f2e", "#5b6473", "#e74c3c", "#ff7a8d", "#ff9d63", "#ffc26b",
  "#f2b84a", "#ffd37a", "#6ddc91", "#5bc7c2", "#3498db", "#7ba8ff", "#8ec9ff", "#c7a7ff",
];
export const RESIN_TYPES = ["standard", "tough", "flexible", "castable", "dental", "high-detail", "water-washable", "plant-based"] as const;
export const MATERIAL_FORMS = ["filament", "resin", "powder"] as const;

/** The stored materials merged into the usual ones, once each, sorted. */
export function materialSuggestions(stored: readonly (string | null)[]): string[] {
  const all = new Set([...BASE_MATERIALS, ...stored.filter((m): m is string => !!m && m.trim() !== "").map((m) => m.trim())]);
  return [...all].sort((a, b) => a.localeCompare(b));
}

export interface MaterialDefaults {
  is_abrasive: boolean;
  requires_drying: boolean;
  requires_chamber: boolean;
  /** The density to fill in, or null to keep what is there. */
  density: number | null;
}

/** The handling flags a material implies, and its density when none was entered yet. */
export function materialDefaults(material: string, enteredDensity: number | string | null | undefined): MaterialDefaults {
  const upper = material.toUpperCase();
  const hasDensity = enteredDensity !== null && enteredDensity !== undefined && String(enteredDensity).trim() !== "";
  return {
    is_abrasive: upper.includes("CF") || upper.includes("GF"),
    requires_drying: DRYING_MATERIALS.includes(material),
    requires_chamber: CHAMBER_MATERIALS.includes(material),
    density: hasDensity ? null : MATERIAL_DENSITIES[material] ?? null,
  };
}

export type ColourMode = "solid" | "gradient_2" | "gradient_3";
export interface ColourValue {
  mode: ColourMode;
  primary: string;
  secondary: string | null;
  tertiary: string | null;
}

/** What a colour field holds once typed: trimmed, with its "#", lower case when it is hexadecimal. */
export function normaliseColourText(text: string): string {
  const trimmed = text.trim();
  const withHash = (trimmed.startsWith("#") ? trimmed : `#${trimmed}`).slice(0, 7);
  return /^#[0-9a-fA-F]{0,6}$/.test(withHash) ? withHash.toLowerCase() : withHash;
}

export const isHexColour = (value: string | null | undefined): value is string => !!value && /^#[0-9a-f]{6}$/i.test(value);

/** A switch of mode: solid drops the other colours, gradients fill theirs when empty. */
export function withMode(value: ColourValue, mode: ColourMode): ColourValue {
  if (mode === "solid") return { ...value, mode, secondary: null, tertiary: null };
  if (mode === "gradient_2") return { ...value, mode, secondary: value.secondary || "#5bc7c2", tertiary: null };
  return { ...value, mode, secondary: value.secondary || "#5bc7c2", tertiary: value.tertiary || "#7ba8ff" };
}

/** The CSS background of a colour swatch. */
export function colourPreview(value: Pick<ColourValue, "mode" | "primary" | "secondary" | "tertiary">): string {
  const primary = value.primary || "#f2b84a";
  if (value.mode === "gradient_2") return `linear-gradient(135deg, ${primary}, ${value.secondary || primary})`;
  if (value.mode === "gradient_3") return `linear-gradient(135deg, ${primary}, ${value.secondary || primary}, ${value.tertiary || primary})`;
  return primary;
}

/** Fill of a spool in percent of its initial weight, and the colour band it falls in. */
export function fillLevel(current: number, initial: number): { percent: number; tone: "good" | "low" | "critical" } {
  const percent = initial > 0 ? Math.max(0, Math.min(100, (current / initial) * 100)) : 0;
  return { percent, tone: percent > 50 ? "good" : percent > 20 ? "low" : "critical" };
}

/** The band of the days left before a filament runs out. */
export function stockoutTone(days: number): "critical" | "warning" | "soon" | "ok" {
  return days <= 3 ? "critical" : days <= 7 ? "warning" : days <= 14 ? "soon" : "ok";
}

/** Refusal of a weighing as a dictionary key, or null: numbers from 0, the after weight not above the before. */
export function weighingError(before: number, after: number): string | null {
  if (!Number.isFinite(before) || !Number.isFinite(after) || before < 0 || after < 0) return "filamentWeight.errors.invalid";
  if (after > before) return "filamentWeight.errors.afterAboveBefore";
  return null;
}

/** Grams used by a weighing, to one decimal. */
export const consumedGrams = (before: number, after: number) => Math.round(Math.max(0, before - after) * 10) / 10;

export interface MeasurementRow {
  id: string;
  weight_g: number;
  /** What the spool weighed before this weighing; absent for weighings that did not say. */
  weight_before_g?: number | null;
  measured_at: string;
  notes: string | null;
  [column: string]: unknown;
}

export interface WeighingHistoryRow {
  id: string;
  measuredAt: string;
  before: number;
  after: number;
  consumed: number;
  batch: string | null;
}

/**
 * History rows from measurements newest first: each one's before is the next older measurement;
 * the oldest has none, so it shows the weight it was weighed from (its own when not kept).
 */
export function weighingHistory(newestFirst: readonly MeasurementRow[]): WeighingHistoryRow[] {
  return newestFirst.map((m, i) => {
    const older = newestFirst[i + 1];
    const before = older ? older.weight_g : (m.weight_before_g ?? m.weight_g);
    const batch = m.notes?.startsWith("batch:") ? m.notes.slice("batch:".length).trim().slice(0, 8) : null;
    return { id: m.id, measuredAt: m.measured_at, before, after: m.weight_g, consumed: consumedGrams(before, m.weight_g), batch };
  });
}
