// Cost model: turns a job's quantities and the account's cost settings into a
// cost breakdown, three price levels, VAT, break-even and a marketplace price.
// Pure functions: no storage, no clock, never throw. Every price in the
// application goes through here so that all pages agree.
import { roundMoney } from "../shell/money";

/** The account's `settings` row, keyed by column name. */
export type PricingSettings = Record<string, unknown>;

export const defaultCostSettings: Readonly<Record<string, number>> = Object.freeze({
  electricity_price_per_kwh: 1,
  labor_rate_per_hour: 35,
  depreciation_per_hour: 2.5,
  default_extra_cost: 0,
  default_margin_percent: 30,
  min_margin_percent: 10,
  catalog_margin_percent: 60,
  vat_rate: 23,
  monthly_fixed_costs: 0,
  default_packaging_cost: 0,
  default_shipping_cost: 0,
  setup_cost_per_job: 0,
  postprocessing_cost_per_unit: 0,
  qc_cost_per_unit: 0,
  default_nozzle_wear_cost: 0,
  default_build_plate_cost: 0,
  default_drying_cost: 0,
  default_marketplace_fee_pct: 0,
});

type Num = number | null | undefined;

export interface JobCostInput {
  durationMinutes?: Num;
  quantity?: Num;
  filamentUsedG?: Num;
  filamentPricePerGram?: Num;
  resinUsedMl?: Num;
  resinCostPerMl?: Num;
  printerPowerW?: Num;
  printerDepreciationPerHour?: Num;
  setupCost?: Num;
  extraCost?: Num;
  nozzleWearCost?: Num;
  buildPlateCost?: Num;
  dryingCost?: Num;
  postprocessingCost?: Num;
  qcCost?: Num;
  packagingCost?: Num;
  washTimeMin?: Num;
  cureTimeMin?: Num;
  marketplaceFeePct?: Num;
}

export interface JobCostBreakdown {
  filament_cost: number;
  electricity_cost: number;
  labor_cost: number;
  depreciation_cost: number;
  setup_cost: number;
  extra_cost: number;
  postprocessing_cost: number;
  qc_cost: number;
  packaging_cost: number;
  total_production_cost: number;
  total_cost: number;
  unit_cost: number;
  min_price: number;
  min_unit_price: number;
  catalog_price: number;
  catalog_unit_price: number;
  suggested_price: number;
  suggested_unit_price: number;
  margin_percent: number;
  markup_percent: number;
  unit_net_price: number;
  unit_vat: number;
  unit_gross_price: number;
  break_even_units: number;
  nozzle_wear_cost: number;
  build_plate_cost: number;
  drying_cost: number;
  marketplace_fee_amount: number;
  final_marketplace_price: number;
  final_marketplace_unit_price: number;
}

/** A finite number, or undefined for absent, null, text that does not parse, NaN or Infinity. */
function given(value: unknown): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : undefined;
  if (typeof value === "string" && value.trim() !== "") {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : undefined;
  }
  return undefined;
}

function setting(settings: PricingSettings, key: string): number | undefined {
  return given(settings?.[key]);
}

/** Two-decimal rounding of every money and percent field. */
export function round2(value: number): number {
  return Number.isFinite(value) ? roundMoney(value) : 0;
}

/** value × percent / 100, rounded to two decimals. */
export function percentOf(value: number, percent: number): number {
  return round2((given(value) ?? 0) * (given(percent) ?? 0) / 100);
}

/** numerator / denominator, or 0 when the denominator is 0 or absent. */
export function safeDivide(numerator: Num, denominator: Num): number {
  const n = given(numerator) ?? 0;
  const d = given(denominator);
  if (!d) return 0;
  return n / d;
}

/** A margin below 100 % is the only one that gives a finite price; forms use this to refuse others. */
export function isUsableMarginPercent(percent: unknown): boolean {
  const p = given(percent);
  return p !== undefined && p < 100;
}

// Margin on the price, not on the cost: 30 % turns a cost of 7 into 10.
// At 100 % or more the divisor is zero or negative, so the price is clamped to
// ten times the cost, as the percentage functions below do.
function unroundedPriceForMargin(cost: number, marginPercent: number): number {
  if (marginPercent >= 100) return cost * 10;
  return cost / (1 - marginPercent / 100);
}

/** The price that leaves `marginPercent` of itself over `cost`. */
export function priceForMargin(cost: number, marginPercent: number): number {
  const c = given(cost) ?? 0;
  const m = given(marginPercent) ?? 0;
  if (m >= 100) return c * 10;
  return round2(unroundedPriceForMargin(c, m));
}

// The commission is taken from the final price: with 10 %, 90 becomes 100.
function priceWithMarketplaceFee(price: number, feePct: number): number {
  if (feePct <= 0) return price;
  if (feePct >= 100) {
    console.warn(`priceWithMarketplaceFee: invalid feePct=${feePct}%, using safety clamp price*10`);
    return price * 10;
  }
  return round2(price / (1 - feePct / 100));
}

/** The number of copies a quantity stands for: at least 1 (absent, 0 or not a number is 1). */
export function copiesOf(quantity: unknown): number {
  return Math.max(1, given(quantity) ?? 1);
}

/**
 * One copy's figures counted for `quantity` copies: the material and the printing time (and
 * with it energy, labour and wear) are each copy's, the per-job amounts (setup, extra, wear of
 * nozzle and plate, drying) are the job's once. Every page that prices copies from one copy's
 * figures goes through here.
 */
export function forCopies(perCopy: JobCostInput, quantity: unknown): JobCostInput {
  const copies = copiesOf(quantity);
  const times = (value: Num) => {
    const n = given(value);
    return n === undefined ? undefined : n * copies;
  };
  return {
    ...perCopy,
    quantity: copies,
    filamentUsedG: times(perCopy.filamentUsedG),
    resinUsedMl: times(perCopy.resinUsedMl),
    durationMinutes: times(perCopy.durationMinutes),
  };
}

export function calculateJobCost(input: JobCostInput, settings: PricingSettings): JobCostBreakdown {
  const inp = input ?? {};
  const hours = (given(inp.durationMinutes) ?? 0) / 60;
  const q = copiesOf(inp.quantity);
  const rate = (key: string) => setting(settings, key) ?? 0;
  const jobOr = (value: Num, key: string) => given(value) ?? setting(settings, key) ?? 0;

  const resinMl = given(inp.resinUsedMl);
  const resinPrice = given(inp.resinCostPerMl);
  const material = resinMl !== undefined && resinPrice !== undefined
    ? resinMl * resinPrice
    : (given(inp.filamentUsedG) ?? 0) * (given(inp.filamentPricePerGram) ?? 0);

  const labourRate = rate("labor_rate_per_hour");
  const electricity = (given(inp.printerPowerW) ?? 0) / 1000 * hours * rate("electricity_price_per_kwh");
  const labour = hours * labourRate;
  const depreciationRate = given(inp.printerDepreciationPerHour) ?? setting(settings, "depreciation_per_hour") ?? 0;
  const depreciation = hours * depreciationRate;

  const setup = jobOr(inp.setupCost, "setup_cost_per_job");
  const extra = jobOr(inp.extraCost, "default_extra_cost");
  const nozzle = jobOr(inp.nozzleWearCost, "default_nozzle_wear_cost");
  const plate = jobOr(inp.buildPlateCost, "default_build_plate_cost");
  const drying = jobOr(inp.dryingCost, "default_drying_cost");

  const wash = given(inp.washTimeMin) ?? 0;
  const cure = given(inp.cureTimeMin) ?? 0;
  const washCure = wash > 0 || cure > 0 ? (wash + cure) / 60 * labourRate : 0;

  const postprocessing = (jobOr(inp.postprocessingCost, "postprocessing_cost_per_unit") + washCure) * q;
  const qc = jobOr(inp.qcCost, "qc_cost_per_unit") * q;
  const packaging = jobOr(inp.packagingCost, "default_packaging_cost") * q;

  const production = material + electricity + labour + depreciation + setup + extra + nozzle + plate + drying;
  const total = production + postprocessing + qc + packaging;
  const u = total / q;

  // Every price is the one `priceForMargin` gives for the unit cost as shown, so a margin
  // typed anywhere else gives the same price; whole prices are the unit price times the copies,
  // as a document line of that many copies comes to, and the VAT is the line's.
  const unitCost = round2(u);
  const unitPriceFor = (key: string) => priceForMargin(unitCost, rate(key));
  const minUnit = unitPriceFor("min_margin_percent");
  const catalogUnit = unitPriceFor("catalog_margin_percent");
  const suggestedUnit = unitPriceFor("default_margin_percent");
  const suggested = round2(round2(suggestedUnit) * q);

  // The margin and mark-up describe the margin setting itself, so they come from the exact figures.
  const exactSuggested = unroundedPriceForMargin(u, rate("default_margin_percent"));
  const exactProfit = exactSuggested - u;
  const marginPct = exactSuggested > 0 ? exactProfit / exactSuggested * 100 : 0;
  const markupPct = u > 0 ? exactProfit / u * 100 : 0;
  const net = round2(suggestedUnit);
  const vat = percentOf(net, rate("vat_rate"));
  const profit = net - unitCost;
  const fixed = rate("monthly_fixed_costs");
  const breakEven = profit > 0 && fixed > 0 ? Math.ceil(fixed / profit) : 0;

  const feePct = given(inp.marketplaceFeePct) ?? setting(settings, "default_marketplace_fee_pct") ?? 0;
  const finalMarket = priceWithMarketplaceFee(suggested, feePct);

  return {
    filament_cost: round2(material),
    electricity_cost: round2(electricity),
    labor_cost: round2(labour),
    depreciation_cost: round2(depreciation),
    setup_cost: round2(setup),
    extra_cost: round2(extra),
    postprocessing_cost: round2(postprocessing),
    qc_cost: round2(qc),
    packaging_cost: round2(packaging),
    total_production_cost: round2(production),
    total_cost: round2(total),
    unit_cost: unitCost,
    min_price: round2(round2(minUnit) * q),
    min_unit_price: round2(minUnit),
    catalog_price: round2(round2(catalogUnit) * q),
    catalog_unit_price: round2(catalogUnit),
    suggested_price: suggested,
    suggested_unit_price: net,
    margin_percent: round2(marginPct),
    markup_percent: round2(markupPct),
    unit_net_price: net,
    unit_vat: vat,
    unit_gross_price: round2(net + vat),
    break_even_units: Number.isFinite(breakEven) ? breakEven : 0,
    nozzle_wear_cost: round2(nozzle),
    build_plate_cost: round2(plate),
    drying_cost: round2(drying),
    marketplace_fee_amount: round2(finalMarket - suggested),
    final_marketplace_price: round2(finalMarket),
    final_marketplace_unit_price: round2(finalMarket / q),
  };
}

export interface PrintTimeInput {
  volumeCm3?: Num;
  heightMm?: Num;
  layerHeightMm?: Num;
  printSpeedMmS?: Num;
  supportEstimatePercent?: Num;
  complexityScore?: Num;
  [other: string]: unknown;
}

export interface PrintTimeEstimate {
  totalMinutes: number;
  printMinutes: number;
  supportMinutes: number;
  setupMinutes: number;
  breakdown: { layers: number; timePerLayerSeconds: number; complexityMultiplier: number };
}

const SETUP_MINUTES = 5;
const EXTRUSION_WIDTH_MM = 0.4;
const DEFAULT_LAYER_HEIGHT_MM = 0.2;
const DEFAULT_PRINT_SPEED_MM_S = 50;
const SUPPORT_TIME_FACTOR = 0.7;
const SUPPORT_MATERIAL_FACTOR = 0.3;
const COMPLEXITY_DIVISOR = 200;

const positiveOr = (value: Num, fallback: number) => {
  const v = given(value);
  return v !== undefined && v > 0 ? v : fallback;
};
const clampPercent = (value: Num) => Math.min(100, Math.max(0, given(value) ?? 0));

export function estimatePrintTime(input: PrintTimeInput): PrintTimeEstimate {
  const inp = input ?? {};
  const layerHeight = positiveOr(inp.layerHeightMm, DEFAULT_LAYER_HEIGHT_MM);
  const height = positiveOr(inp.heightMm, layerHeight);
  const speed = positiveOr(inp.printSpeedMmS, DEFAULT_PRINT_SPEED_MM_S);
  const volume = positiveOr(inp.volumeCm3, 0);

  // H / L in binary floating point can land just above a whole number
  // (1.08 / 0.12 = 9.000000000000002); that is 9 layers, not 10.
  const layers = Math.max(1, Math.ceil(height / layerHeight - 1e-9));
  const flow = speed * layerHeight * EXTRUSION_WIDTH_MM;
  const secondsPerLayer = flow > 0 ? volume * 1000 / layers / flow : 0;
  const multiplier = 1 + clampPercent(inp.complexityScore) / COMPLEXITY_DIVISOR;
  const support = clampPercent(inp.supportEstimatePercent);

  const printMinutes = round2(layers * secondsPerLayer * multiplier / 60);
  const supportMinutes = round2(layers * secondsPerLayer * (support / 100) * SUPPORT_TIME_FACTOR / 60);
  return {
    totalMinutes: round2(printMinutes + supportMinutes + SETUP_MINUTES),
    printMinutes,
    supportMinutes,
    setupMinutes: SETUP_MINUTES,
    breakdown: {
      layers,
      timePerLayerSeconds: round2(secondsPerLayer),
      complexityMultiplier: round2(multiplier),
    },
  };
}

export interface QuoteCostInput {
  volumeCm3?: Num;
  boundingBox?: { x?: Num; y?: Num; z?: Num } | null;
  complexityScore?: Num;
  supportRatio?: Num;
  material: { densityGPerCm3?: Num; pricePerKg?: Num };
  printer: { powerW?: Num; purchasePrice?: Num; expectedLifetimeH?: Num };
  settings: PricingSettings;
  layerHeight?: Num;
  quantity?: Num;
  gcodeTimeMinutes?: Num;
  [other: string]: unknown;
}

/** Printing minutes of one copy in a quote: the slicer's time when one is given, else the estimate. */
export function quoteMinutesPerPiece(input: QuoteCostInput): number {
  const gcodeMinutes = given(input.gcodeTimeMinutes);
  if (gcodeMinutes !== undefined && gcodeMinutes > 0) return gcodeMinutes;
  const supportRatio = given(input.supportRatio) ?? 0;
  return estimatePrintTime({
    volumeCm3: given(input.volumeCm3) ?? 0,
    heightMm: input.boundingBox?.z,
    layerHeightMm: positiveOr(input.layerHeight, DEFAULT_LAYER_HEIGHT_MM),
    printSpeedMmS: DEFAULT_PRINT_SPEED_MM_S,
    supportEstimatePercent: supportRatio * 100,
    complexityScore: input.complexityScore,
  }).totalMinutes;
}

// Material and time are estimated for one copy of the model, then counted for
// every piece quoted; the total is divided back into the unit cost.
export function estimateQuoteCost(input: QuoteCostInput): JobCostBreakdown {
  input = input ?? ({ material: {}, printer: {}, settings: defaultCostSettings } as QuoteCostInput);
  const volume = given(input.volumeCm3) ?? 0;
  const supportRatio = given(input.supportRatio) ?? 0;
  const grams = volume * (given(input.material?.densityGPerCm3) ?? 0) * (1 + supportRatio * SUPPORT_MATERIAL_FACTOR);
  const pricePerGram = (given(input.material?.pricePerKg) ?? 0) / 1000;

  const minutes = quoteMinutesPerPiece(input);

  const purchase = given(input.printer?.purchasePrice);
  const lifetime = given(input.printer?.expectedLifetimeH);
  const depreciation = purchase && lifetime ? purchase / lifetime : undefined;

  return calculateJobCost(
    forCopies(
      { filamentUsedG: grams, filamentPricePerGram: pricePerGram, durationMinutes: minutes, printerPowerW: input.printer?.powerW, printerDepreciationPerHour: depreciation },
      input.quantity,
    ),
    input.settings ?? defaultCostSettings,
  );
}
