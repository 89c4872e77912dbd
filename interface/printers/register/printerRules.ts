// Rules of the printers register that need no database: lifetimes and colours
// by brand, where a printer is reached from, filtering and order, and the
// checks of the dialog's numbers.

import { FieldError } from "../../shell/components/fieldError";
import { choicesWithStored } from "../../shell/components/storedChoices";

export const NOZZLE_MATERIALS = ["brass", "hardened_steel", "stainless", "ruby", "tungsten"] as const;
/** What a resin printer has where a filament printer has its nozzle. */
export const RESIN_VAT = "resin_vat";
/** The material choices of the printer dialog: the nozzles, then the resin vat. */
export const PRINTER_MATERIALS = [...NOZZLE_MATERIALS, RESIN_VAT] as const;

/** The dictionary key of a stored nozzle material; a word written with blanks ("hardened steel") shares its underscored form's key. */
export const nozzleMaterialKey = (word: string): string => `printers.material.${word.trim().toLowerCase().replace(/\s+/g, "_")}`;

/**
 * The material field's choices for a printer: a stored word naming a known material in
 * another spelling takes that material's place, any other stored word is added.
 */
export function nozzleMaterialChoices(stored: string | null | undefined): string[] {
  const same = stored ? PRINTER_MATERIALS.findIndex((m) => nozzleMaterialKey(m) === nozzleMaterialKey(stored)) : -1;
  return same < 0 ? choicesWithStored(PRINTER_MATERIALS, stored) : PRINTER_MATERIALS.map((m, i) => (i === same ? String(stored) : m));
}

/** A stored nozzle material in words: its dictionary text, or the word itself when no text names it. */
export const nozzleMaterialText = (word: string, t: (key: string, fallback: string) => string): string => t(nozzleMaterialKey(word), word);
export const PRINTER_STATUSES = ["free", "busy", "maintenance"] as const;
export const SLICERS = [
  ["orcaslicer", "OrcaSlicer"],
  ["prusaslicer", "PrusaSlicer"],
  ["bambustudio", "Bambu Studio"],
] as const;
export const BED_TYPES = ["PEI", "Glass", "BuildTak", "Spring Steel", "Textured PEI"];

const LIFETIMES: [string, number][] = [
  ["Bambu", 5000], ["Bambu Lab", 5000], ["Prusa", 6000], ["Creality", 4000], ["Voron", 8000], ["Anycubic", 4000], ["Elegoo", 3000], ["Formlabs", 6000],
];

/** Expected lifetime in hours for a brand: exact key, else the first key the lower-cased brand begins with. */
export function brandLifetimeHours(brand: string | null | undefined): number | null {
  const trimmed = (brand ?? "").trim();
  if (!trimmed) return null;
  const exact = LIFETIMES.find(([key]) => key === trimmed);
  if (exact) return exact[1];
  const lower = trimmed.toLowerCase();
  return LIFETIMES.find(([key]) => lower.startsWith(key.toLowerCase()))?.[1] ?? null;
}

const COLOURS: [string, string][] = [
  ["Bambu Lab", "#00ae42"], ["Bambu", "#00ae42"], ["Prusa", "#fa6831"], ["Prusa Research", "#fa6831"], ["Creality", "#1e88e5"],
  ["Anycubic", "#00bcd4"], ["Voron", "#e53935"], ["Elegoo", "#7b1fa2"], ["FlashForge", "#ff6f00"],
];
export const DEFAULT_BRAND_COLOUR = "#546e7a";

/** The card colour of a brand: the first key the lower-cased brand contains. */
export function brandColor(brand: string | null | undefined): string {
  const lower = (brand ?? "").toLowerCase();
  if (!lower) return DEFAULT_BRAND_COLOUR;
  return COLOURS.find(([key]) => lower.includes(key.toLowerCase()))?.[1] ?? DEFAULT_BRAND_COLOUR;
}

export type PrinterSource = { kind: "cloud"; platform: string } | { kind: "lan" } | { kind: "manual" };

const PLATFORM_NAMES: Record<string, string> = { bambu_lab: "Bambu", prusa_connect: "Prusa", anycubic_cloud: "Anycubic" };

export function sourceOf(endpoint: { cloud_account_id: string | null; host: string | null; platform?: string | null } | undefined): PrinterSource {
  if (!endpoint) return { kind: "manual" };
  if (endpoint.cloud_account_id) return { kind: "cloud", platform: PLATFORM_NAMES[endpoint.platform ?? ""] ?? endpoint.platform ?? "" };
  if (/^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}/.test(endpoint.host ?? "")) return { kind: "lan" };
  return { kind: "manual" };
}

export interface RegisterPrinter {
  id: string;
  name: string;
  brand: string | null;
  model: string | null;
  location: string | null;
  status: string;
  total_print_hours: number;
}

export type PrinterSort = "name" | "status" | "hours";

export function filterPrinters<T extends RegisterPrinter>(
  printers: T[],
  filters: { status?: string; brand?: string; location?: string; search?: string },
  sort: PrinterSort,
  locale?: string,
): T[] {
  const text = (filters.search ?? "").trim().toLowerCase();
  const kept = printers.filter(
    (p) =>
      (!filters.status || p.status === filters.status) &&
      (!filters.brand || p.brand === filters.brand) &&
      (!filters.location || p.location === filters.location) &&
      (!text || [p.name, p.brand, p.model, p.location].some((v) => (v ?? "").toLowerCase().includes(text))),
  );
  const byText = (a: string, b: string) => a.localeCompare(b, locale);
  const order: Record<PrinterSort, (a: T, b: T) => number> = {
    name: (a, b) => byText(a.name, b.name),
    status: (a, b) => byText(a.status, b.status),
    hours: (a, b) => (b.total_print_hours ?? 0) - (a.total_print_hours ?? 0),
  };
  return [...kept].sort(order[sort]);
}

export const STATUS_DOT: Record<string, string> = { free: "#4caf50", busy: "#ffc107", maintenance: "#f44336" };

/** The card's status look: "free" and "busy" as they are, any other word as maintenance. */
export const statusLook = (status: string): "free" | "busy" | "maintenance" => (status === "free" || status === "busy" ? status : "maintenance");

/** A number field of the dialog (named `field`): empty gives the fallback, anything else must be a number. */
export function numberField(field: string, text: string, fallback: number | null): number | null {
  const trimmed = text.trim().replace(",", ".");
  if (trimmed === "") return fallback;
  const value = Number(trimmed);
  if (!Number.isFinite(value)) throw new FieldError(field, "printers.errors.numberInvalid");
  return value;
}

/** A power, size or price: a number field that is never below zero. */
export function amountField(field: string, text: string, fallback: number): number {
  const value = numberField(field, text, fallback) as number;
  if (value < 0) throw new FieldError(field, "printers.errors.numberNegative");
  return value;
}

/** The expected lifetime: empty means none, a negative value becomes 0, whole hours. */
export function lifetimeField(text: string): number | null {
  const value = numberField("expected_lifetime_h", text, null);
  return value === null ? null : Math.max(0, Math.round(value));
}

export const CLEAR_BED_TEMPLATES: Record<string, string> = {
  "continuousPrinting.clearBedTemplateSpringSteel": ["G28", "M140 S0", "G4 S60", "G1 X0 Y220 F3000", "; flex plate to release"].join("\n"),
  "continuousPrinting.clearBedTemplatePei": ["M140 S0", "M109 R25", "G28", "G1 X0 Y220 F3000", "G1 Z5", "; push off"].join("\n"),
  "continuousPrinting.clearBedTemplateBelt": ["G28 X", "G1 X0 F1000", "M400", "G92 E0", "G1 E-2 F300", "; advance belt"].join("\n"),
};
