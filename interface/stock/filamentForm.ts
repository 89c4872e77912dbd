// The filament editor's form: what a new filament starts with and the checks
// that turn typed text into stored values (a number that does not parse is an
// error, never NaN).
import { parseDecimal, textOrNull } from "../shell/input";
import { FieldError } from "../shell/components/fieldError";
import { roundMoney } from "../shell/money";
import { MATERIAL_FORMS, RESIN_TYPES, isHexColour, type ColourMode } from "./filamentRules";
import type { FilamentRow } from "./filaments";

export interface FilamentForm {
  name: string;
  brand: string;
  material: string;
  color: string;
  weight_initial_g: string;
  weight_current_g: string;
  purchase_price: string;
  purchase_date: string;
  notes: string;
  color_mode: ColourMode;
  color_primary: string;
  color_secondary: string | null;
  color_tertiary: string | null;
  is_abrasive: boolean;
  requires_drying: boolean;
  requires_chamber: boolean;
  density_g_cm3: string;
  diameter_mm: string;
  material_form: string;
  currency: string;
  reorder_point_g: string;
  cost_per_ml: string;
  volume_ml: string;
  volume_remaining_ml: string;
  resin_type: string;
  wash_time_min: string;
  cure_time_min: string;
  fep_lifetime_ml: string;
}

export const NEW_FILAMENT_FORM: FilamentForm = {
  name: "", brand: "", material: "PLA", color: "", weight_initial_g: "1000", weight_current_g: "1000", purchase_price: "0",
  purchase_date: "", notes: "", color_mode: "solid", color_primary: "#f2b84a", color_secondary: null, color_tertiary: null,
  is_abrasive: false, requires_drying: false, requires_chamber: false, density_g_cm3: "", diameter_mm: "1.75",
  material_form: "filament", currency: "PLN", reorder_point_g: "", cost_per_ml: "", volume_ml: "", volume_remaining_ml: "",
  resin_type: "", wash_time_min: "", cure_time_min: "", fep_lifetime_ml: "",
};

const text = (v: unknown) => (v === null || v === undefined ? "" : String(v));

export function filamentFormOf(row: FilamentRow): FilamentForm {
  return {
    name: row.name, brand: text(row.brand), material: row.material, color: text(row.color),
    weight_initial_g: text(row.weight_initial_g), weight_current_g: text(row.weight_current_g), purchase_price: text(row.purchase_price),
    purchase_date: text(row.purchase_date), notes: text(row.notes), color_mode: (row.color_mode as ColourMode) || "solid",
    color_primary: row.color_primary || "#f2b84a", color_secondary: row.color_secondary, color_tertiary: row.color_tertiary,
    is_abrasive: row.is_abrasive === 1, requires_drying: row.requires_drying === 1, requires_chamber: row.requires_chamber === 1,
    density_g_cm3: text(row.density_g_cm3), diameter_mm: text(row.diameter_mm), material_form: row.material_form || "filament",
    currency: row.currency || "PLN", reorder_point_g: text(row.reorder_point_g), cost_per_ml: text(row.cost_per_ml),
    volume_ml: text(row.volume_ml), volume_remaining_ml: text(row.volume_remaining_ml), resin_type: text(row.resin_type),
    wash_time_min: text(row.wash_time_min), cure_time_min: text(row.cure_time_min), fep_lifetime_ml: text(row.fep_lifetime_ml),
  };
}

type NumberField = { [K in keyof FilamentForm]: FilamentForm[K] extends string ? K : never }[keyof FilamentForm];

// An empty optional field is null; anything typed must be a number from 0.
function optional(form: FilamentForm, field: NumberField, key: string): number | null {
  if (form[field].trim() === "") return null;
  return required(form, field, key);
}
function required(form: FilamentForm, field: NumberField, key: string): number {
  let n: number;
  try {
    n = parseDecimal(form[field], key);
  } catch {
    throw new FieldError(field, key);
  }
  if (n < 0) throw new FieldError(field, key);
  return n;
}
const flag = (on: boolean) => (on ? 1 : 0);

/** The stored values of the form; refusals carry a dictionary key. */
export function checkedFilamentForm(form: FilamentForm) {
  const name = form.name.trim();
  if (name === "") throw new FieldError("name", "filaments.errors.nameRequired");
  const material = form.material.trim();
  if (material === "") throw new FieldError("material", "filaments.errors.materialRequired");
  if (!(MATERIAL_FORMS as readonly string[]).includes(form.material_form)) throw new FieldError("material_form", "filaments.errors.formInvalid");
  const resin = textOrNull(form.resin_type);
  if (resin !== null && !(RESIN_TYPES as readonly string[]).includes(resin)) throw new FieldError("resin_type", "filaments.errors.resinTypeInvalid");
  const colours = [form.color_primary, form.color_secondary, form.color_tertiary];
  if (!isHexColour(form.color_primary) || colours.slice(1).some((c) => c !== null && c !== "" && !isHexColour(c))) {
    throw new Error("filaments.errors.colourInvalid");
  }
  if (form.purchase_date && !/^\d{4}-\d{2}-\d{2}$/.test(form.purchase_date)) throw new FieldError("purchase_date", "filaments.errors.dateInvalid");
  const weightInitial = required(form, "weight_initial_g", "filaments.errors.weightInvalid");
  const weightCurrent = required(form, "weight_current_g", "filaments.errors.weightInvalid");
  // A spool never holds more than it came with.
  if (weightCurrent > weightInitial) throw new FieldError("weight_current_g", "filaments.errors.currentAboveInitial");
  const volume = optional(form, "volume_ml", "filaments.errors.numberInvalid");
  const volumeRemaining = optional(form, "volume_remaining_ml", "filaments.errors.numberInvalid");
  if (volume !== null && volumeRemaining !== null && volumeRemaining > volume) {
    throw new FieldError("volume_remaining_ml", "filaments.errors.remainingAboveVolume");
  }
  return {
    name, brand: textOrNull(form.brand), material, color: textOrNull(form.color),
    weight_initial_g: weightInitial,
    weight_current_g: weightCurrent,
    purchase_price: roundMoney(required(form, "purchase_price", "filaments.errors.priceInvalid")),
    purchase_date: textOrNull(form.purchase_date), notes: textOrNull(form.notes),
    color_mode: form.color_mode, color_primary: form.color_primary.toLowerCase(),
    color_secondary: form.color_secondary ? form.color_secondary.toLowerCase() : null,
    color_tertiary: form.color_tertiary ? form.color_tertiary.toLowerCase() : null,
    is_abrasive: flag(form.is_abrasive), requires_drying: flag(form.requires_drying), requires_chamber: flag(form.requires_chamber),
    density_g_cm3: optional(form, "density_g_cm3", "filaments.errors.densityInvalid"),
    diameter_mm: required(form, "diameter_mm", "filaments.errors.diameterInvalid"),
    material_form: form.material_form, currency: form.currency || "PLN",
    reorder_point_g: optional(form, "reorder_point_g", "filaments.errors.weightInvalid"),
    cost_per_ml: optional(form, "cost_per_ml", "filaments.errors.numberInvalid"),
    volume_ml: volume,
    volume_remaining_ml: volumeRemaining,
    resin_type: resin,
    wash_time_min: optional(form, "wash_time_min", "filaments.errors.numberInvalid"),
    cure_time_min: optional(form, "cure_time_min", "filaments.errors.numberInvalid"),
    fep_lifetime_ml: optional(form, "fep_lifetime_ml", "filaments.errors.numberInvalid"),
  };
}
