// The calculator's form and what follows from it: the prefill from the
// settings, the costs a filament fills in, the printer's own rate and the
// inputs of the cost model. Pure: the page holds the state.
import { calculateJobCost, forCopies, priceForMargin, safeDivide, type JobCostBreakdown, type JobCostInput, type PricingSettings } from "../../production/costModel";

export type MarketplaceMode = "none" | "preset" | "listing" | "custom";

export const MANUAL_COSTS = [
  "setup_cost", "postprocessing_cost", "qc_cost", "packaging_cost", "extra_cost", "nozzle_wear_cost", "build_plate_cost", "drying_cost",
] as const;
export type ManualCost = (typeof MANUAL_COSTS)[number];
export type AutoFilled = "nozzle_wear_cost" | "drying_cost";

export interface CalculatorInputs extends Record<ManualCost, number> {
  printer_id: string;
  filament_id: string;
  /** Filament and printing time of one copy; `quantity` copies are priced. */
  filament_used_g: number;
  duration_minutes: number;
  quantity: number;
  custom_margin: number;
  marketplace_mode: MarketplaceMode;
  marketplace_id: string;
  marketplace_listing_id: string;
  marketplace_fee_pct: number;
  cost_currency: string;
}

export interface CalculatorPrinter {
  id: string;
  name: string;
  power_w: number | null;
  purchase_price: number | null;
  expected_lifetime_h: number | null;
}

export interface CalculatorFilament {
  id: string;
  name: string;
  purchase_price: number | null;
  weight_initial_g: number | null;
  weight_current_g: number | null;
  is_abrasive: number | null;
  requires_drying: number | null;
}

export function initialInputs(): CalculatorInputs {
  return {
    printer_id: "", filament_id: "", filament_used_g: 30, duration_minutes: 120, quantity: 1,
    setup_cost: 0, postprocessing_cost: 0, qc_cost: 0, packaging_cost: 0, extra_cost: 0, nozzle_wear_cost: 0,
    build_plate_cost: 0, drying_cost: 0, custom_margin: 30, marketplace_mode: "none", marketplace_id: "",
    marketplace_listing_id: "", marketplace_fee_pct: 0, cost_currency: "PLN",
  };
}

const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** The per-job and per-unit defaults of the settings, and their default margin (30 when 0 or missing). */
export function prefillFromSettings(inputs: CalculatorInputs, settings: PricingSettings): CalculatorInputs {
  return {
    ...inputs,
    setup_cost: num(settings.setup_cost_per_job),
    postprocessing_cost: num(settings.postprocessing_cost_per_unit),
    qc_cost: num(settings.qc_cost_per_unit),
    packaging_cost: num(settings.default_packaging_cost),
    extra_cost: 0,
    build_plate_cost: 0,
    custom_margin: num(settings.default_margin_percent) || 30,
  };
}

/** Nozzle wear for an abrasive filament and drying for one that needs it, from the settings; 0 otherwise. */
export function materialCosts(filament: CalculatorFilament, settings: PricingSettings) {
  const values = {
    nozzle_wear_cost: filament.is_abrasive === 1 ? num(settings.default_nozzle_wear_cost) : 0,
    drying_cost: filament.requires_drying === 1 ? num(settings.default_drying_cost) : 0,
  };
  const filled = new Set<AutoFilled>();
  if (filament.is_abrasive === 1) filled.add("nozzle_wear_cost");
  if (filament.requires_drying === 1) filled.add("drying_cost");
  return { values, filled };
}

/** The printer's own depreciation per hour, or undefined when the settings' rate applies. */
export function printerRate(printer: CalculatorPrinter | undefined): number | undefined {
  if (!printer) return undefined;
  const price = num(printer.purchase_price);
  const hours = num(printer.expected_lifetime_h);
  return price !== 0 && hours > 0 ? price / hours : undefined;
}

/**
 * The cost model's inputs for one copy (without a quantity): the manual costs multiplied into
 * PLN by `factor`. `forCopies` counts them for a number of copies.
 */
export function copyInputs(
  inputs: CalculatorInputs,
  printer: CalculatorPrinter | undefined,
  filament: CalculatorFilament | undefined,
  factor: number,
): JobCostInput {
  const converted = (key: ManualCost) => num(inputs[key]) * factor;
  return {
    filamentUsedG: num(inputs.filament_used_g),
    filamentPricePerGram: filament ? safeDivide(filament.purchase_price, filament.weight_initial_g) : 0,
    durationMinutes: num(inputs.duration_minutes),
    printerPowerW: printer ? num(printer.power_w) : 0,
    setupCost: converted("setup_cost"),
    postprocessingCost: converted("postprocessing_cost"),
    qcCost: converted("qc_cost"),
    packagingCost: converted("packaging_cost"),
    extraCost: converted("extra_cost"),
    nozzleWearCost: converted("nozzle_wear_cost"),
    buildPlateCost: converted("build_plate_cost"),
    dryingCost: converted("drying_cost"),
    marketplaceFeePct: num(inputs.marketplace_fee_pct),
    printerDepreciationPerHour: printerRate(printer),
  };
}

/** The cost model's inputs for the form's quantity of copies. */
export function costInputs(
  inputs: CalculatorInputs,
  printer: CalculatorPrinter | undefined,
  filament: CalculatorFilament | undefined,
  factor: number,
): JobCostInput {
  return forCopies(copyInputs(inputs, printer, filament, factor), num(inputs.quantity));
}

export interface CalculatorResult {
  breakdown: JobCostBreakdown;
  customUnitPrice: number;
}

export function computeResult(input: JobCostInput, settings: PricingSettings, customMargin: number): CalculatorResult {
  const breakdown = calculateJobCost(input, settings);
  return { breakdown, customUnitPrice: priceForMargin(breakdown.unit_cost, customMargin) };
}

export interface UsageTiles {
  stock: number;
  full: number;
  printsFromCurrent: number;
  printsFromFull: number;
  costPerSpool: number;
  revenuePerSpool: number;
  profitPerSpool: number;
  daysUntilEmpty: number;
}

/** What one spool of the filament yields at `used` grams per job; null without a filament or usage. */
export function usageTiles(filament: CalculatorFilament | undefined, used: number, durationMinutes: number, breakdown: JobCostBreakdown): UsageTiles | null {
  if (!filament || !(used > 0)) return null;
  const initial = num(filament.weight_initial_g);
  const stock = num(filament.weight_current_g) || initial || 1000;
  const full = initial || 1000;
  const fromStock = Math.floor(stock / used);
  const n = Math.floor(full / used);
  const cost = n * breakdown.unit_cost;
  const revenue = n * breakdown.suggested_unit_price;
  return {
    stock: Math.round(stock),
    full,
    printsFromCurrent: fromStock,
    printsFromFull: n,
    costPerSpool: cost,
    revenuePerSpool: revenue,
    profitPerSpool: revenue - cost,
    daysUntilEmpty: Math.round((fromStock * num(durationMinutes)) / 60 / 8),
  };
}

/** The amount as the clipboard gets it: two decimals, a point, no grouping. */
export const copyText = (amount: number): string => amount.toFixed(2);
