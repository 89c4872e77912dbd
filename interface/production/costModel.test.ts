import { afterEach, describe, expect, it, vi } from "vitest";
import {
  calculateJobCost, copiesOf, defaultCostSettings, estimatePrintTime, estimateQuoteCost, forCopies,
  isUsableMarginPercent, percentOf, priceForMargin, round2, safeDivide, type JobCostBreakdown,
} from "./costModel";

// Every rate zero, so a case can switch on one component alone.
const zero: Record<string, number> = Object.fromEntries(Object.keys(defaultCostSettings).map((k) => [k, 0]));

const allFinite = (b: JobCostBreakdown) => Object.values(b).every((v) => Number.isFinite(v));

afterEach(() => vi.restoreAllMocks());

describe("calculateJobCost", () => {
  it("prices the reference job with the default settings", () => {
    // 60 min, 100 g x 0.08, 200 W, q 1: filament 8, power 0.2 kW x 1 h x 1 = 0.2,
    // labour 1 h x 35, wear 1 h x 2.5 -> total 45.7; 45.7/0.7 = 65.2857; 45.7/0.9 = 50.777;
    // 45.7/0.4 = 114.25; markup 19.5857/45.7 = 42.857 %; VAT of the stated net 65.29 x 0.23 = 15.0167 -> 15.02,
    // gross 65.29 + 15.02 = 80.31 (as a document line of that price comes to)
    const b = calculateJobCost(
      { durationMinutes: 60, filamentUsedG: 100, filamentPricePerGram: 0.08, printerPowerW: 200, quantity: 1 },
      defaultCostSettings,
    );
    expect(b).toMatchObject({
      filament_cost: 8, electricity_cost: 0.2, labor_cost: 35, depreciation_cost: 2.5,
      total_production_cost: 45.7, total_cost: 45.7, unit_cost: 45.7,
      suggested_unit_price: 65.29, suggested_price: 65.29, min_unit_price: 50.78, catalog_unit_price: 114.25,
      margin_percent: 30, markup_percent: 42.86, unit_net_price: 65.29, unit_vat: 15.02, unit_gross_price: 80.31,
      break_even_units: 0, marketplace_fee_amount: 0, final_marketplace_price: 65.29,
    });
    expect(Object.keys(b)).toHaveLength(30);
  });

  it.each<[string, object, Record<string, number>, Partial<JobCostBreakdown>]>([
    // material: 250 g x 0.1 = 25
    ["filament", { filamentUsedG: 250, filamentPricePerGram: 0.1 }, {}, { filament_cost: 25, total_cost: 25 }],
    // resin wins when both given: 40 ml x 0.15 = 6 (the 100 g filament is ignored)
    ["resin", { resinUsedMl: 40, resinCostPerMl: 0.15, filamentUsedG: 100, filamentPricePerGram: 1 }, {}, { filament_cost: 6 }],
    // energy: 300 W = 0.3 kW x 1.5 h x 0.8 = 0.36
    ["energy", { printerPowerW: 300, durationMinutes: 90 }, { electricity_price_per_kwh: 0.8 }, { electricity_cost: 0.36, total_cost: 0.36 }],
    // machine, printer's own rate: 0.5 h x 4 = 2 (the setting 3 is not used)
    ["machine (printer)", { durationMinutes: 30, printerDepreciationPerHour: 4 }, { depreciation_per_hour: 3 }, { depreciation_cost: 2 }],
    // machine, setting: 0.5 h x 3 = 1.5
    ["machine (setting)", { durationMinutes: 30 }, { depreciation_per_hour: 3 }, { depreciation_cost: 1.5 }],
    // labour: 0.75 h x 40 = 30
    ["labour", { durationMinutes: 45 }, { labor_rate_per_hour: 40 }, { labor_cost: 30, total_cost: 30 }],
    // overhead per job from settings: 2 + 1 + 0.5 + 0.25 + 0.75 = 4.5
    ["overhead", {}, { setup_cost_per_job: 2, default_extra_cost: 1, default_nozzle_wear_cost: 0.5, default_build_plate_cost: 0.25, default_drying_cost: 0.75 },
      { setup_cost: 2, extra_cost: 1, nozzle_wear_cost: 0.5, build_plate_cost: 0.25, drying_cost: 0.75, total_production_cost: 4.5 }],
    // per unit x 4: post 1.5 x 4 = 6, qc 0.5 x 4 = 2, packaging 1 x 4 = 4; total 12, unit 3
    ["per unit", { quantity: 4 }, { postprocessing_cost_per_unit: 1.5, qc_cost_per_unit: 0.5, default_packaging_cost: 1 },
      { postprocessing_cost: 6, qc_cost: 2, packaging_cost: 4, total_production_cost: 0, total_cost: 12, unit_cost: 3 }],
    // wash 10 + cure 20 = 0.5 h x 30 = 15 per unit, + post 1 -> 16 x 2 = 32
    ["wash and cure", { washTimeMin: 10, cureTimeMin: 20, postprocessingCost: 1, quantity: 2 }, { labor_rate_per_hour: 30 },
      { postprocessing_cost: 32, labor_cost: 0 }],
    // VAT: net 100 at margin 0, 23 % -> 23, gross 123
    ["VAT", { extraCost: 100 }, { vat_rate: 23 }, { unit_net_price: 100, unit_vat: 23, unit_gross_price: 123 }],
    // marketplace 10 %: 90 / 0.9 = 100, fee 10
    ["marketplace fee", { extraCost: 90, marketplaceFeePct: 10 }, {}, { suggested_price: 90, final_marketplace_price: 100, marketplace_fee_amount: 10 }],
    // fee from the setting: 95 / 0.95 = 100 over q 2 -> 50 a unit
    ["marketplace setting", { extraCost: 95, quantity: 2 }, { default_marketplace_fee_pct: 5 },
      { final_marketplace_price: 100, marketplace_fee_amount: 5, final_marketplace_unit_price: 50 }],
    // fee 0: final equals the suggested price
    ["marketplace 0", { extraCost: 90, marketplaceFeePct: 0 }, { default_marketplace_fee_pct: 7 }, { final_marketplace_price: 90, marketplace_fee_amount: 0 }],
    // break-even: cost 45.71 at 30 % -> profit 45.71 x 3/7 = 19.59; 1000 / 19.59 = 51.05 -> 52
    ["break-even", { extraCost: 45.71 }, { default_margin_percent: 30, monthly_fixed_costs: 1000 }, { break_even_units: 52 }],
    // a given 0 overrides the setting; an absent value does not
    ["given zero", { setupCost: 0, qcCost: 0 }, { setup_cost_per_job: 5, qc_cost_per_unit: 2 }, { setup_cost: 0, qc_cost: 0 }],
    // each job amount beats its own setting (settings 9 everywhere): 1 + 2 + 3 + 4 = 10 per job;
    // per unit 0.5 + 0.25 + 0 = 0.75 x 2 = 1.5 -> total 11.5
    ["job amounts", { extraCost: 1, nozzleWearCost: 2, buildPlateCost: 3, dryingCost: 4, postprocessingCost: 0.5, packagingCost: 0.25, qcCost: 0, quantity: 2 },
      { default_extra_cost: 9, default_nozzle_wear_cost: 9, default_build_plate_cost: 9, default_drying_cost: 9,
        postprocessing_cost_per_unit: 9, default_packaging_cost: 9, qc_cost_per_unit: 9 },
      { extra_cost: 1, nozzle_wear_cost: 2, build_plate_cost: 3, drying_cost: 4, total_production_cost: 10,
        postprocessing_cost: 1, packaging_cost: 0.5, qc_cost: 0, total_cost: 11.5, unit_cost: 5.75 }],
    // resin needs both its amount and its price; with one of them the filament counts: 20 g x 0.05 = 1
    ["resin half given", { resinUsedMl: 40, filamentUsedG: 20, filamentPricePerGram: 0.05 }, {}, { filament_cost: 1 }],
    // price levels for 2 copies of unit cost 26 / 2 = 13: min 13 / 0.9 = 14.444 -> 14.44, whole 2 x 14.44 = 28.88
    // (what two copies at the stated price come to); catalogue 13 / 0.4 = 32.5, whole 65; suggested 13 / 0.65 = 20, whole 40
    ["price levels", { extraCost: 26, quantity: 2 }, { min_margin_percent: 10, catalog_margin_percent: 60, default_margin_percent: 35 },
      { unit_cost: 13, min_unit_price: 14.44, min_price: 28.88, catalog_unit_price: 32.5, catalog_price: 65,
        suggested_unit_price: 20, suggested_price: 40 }],
    ["absent", { setupCost: null }, { setup_cost_per_job: 5, qc_cost_per_unit: 2 }, { setup_cost: 5, qc_cost: 2 }],
    // quantity 0 counts as 1; no duration gives no time-based cost
    ["quantity 0", { quantity: 0, printerPowerW: 500, extraCost: 3 }, { labor_rate_per_hour: 35, electricity_price_per_kwh: 1 },
      { unit_cost: 3, electricity_cost: 0, labor_cost: 0 }],
    // halves of a cent on the decimal value: 1 g x 1.005 -> 1.01, 2.675 -> 2.68
    ["half cent", { filamentUsedG: 1, filamentPricePerGram: 1.005, extraCost: 2.675 }, {}, { filament_cost: 1.01, extra_cost: 2.68 }],
  ])("%s", (_name, input, settings, expected) => {
    const b = calculateJobCost(input, { ...zero, ...settings });
    expect(b).toMatchObject(expected);
    expect(allFinite(b)).toBe(true);
  });

  it.each([
    // cost 13: margin 0 -> 13; 35 % -> 13 / 0.65 = 20; 100 % -> clamped to 13 x 10 = 130,
    // whose margin is (130 - 13) / 130 = 90 % and markup 117 / 13 = 900 %
    [0, 13, 0, 0],
    [35, 20, 35, 53.85], // markup 7 / 13 = 53.846 %
    [100, 130, 90, 900],
    [150, 130, 90, 900],
    [-30, 10, -30, -23.08], // 13 / 1.3 = 10; margin -3 / 10; markup -3 / 13 = -23.077 %
  ])("margin %s %% on a cost of 13", (margin, price, marginPct, markupPct) => {
    const b = calculateJobCost({ extraCost: 13 }, { ...zero, default_margin_percent: margin });
    expect(b).toMatchObject({ suggested_unit_price: price, margin_percent: marginPct, markup_percent: markupPct });
    expect(allFinite(b)).toBe(true);
  });

  it.each([
    // unit cost 9.5049 shows as 9.50: 30 % gives 9.50 / 0.7 = 13.571 -> 13.57, never 9.5049 / 0.7 = 13.578 -> 13.58
    [9.5049, 1, 30, { unit_cost: 9.5, suggested_unit_price: 13.57, suggested_price: 13.57, unit_vat: 3.12, unit_gross_price: 16.69 }],
    // 24.1951 shows as 24.20: 24.20 / 0.7 = 34.571 -> 34.57 (not 24.1951 / 0.7 = 34.564 -> 34.56); 3 copies 103.71
    [72.5853, 3, 30, { unit_cost: 24.2, suggested_unit_price: 34.57, suggested_price: 103.71, min_unit_price: 26.89, min_price: 80.67 }],
    // 2.594 shows as 2.59: 2.59 / 0.75 = 3.4533 -> 3.45; ten copies 34.50, the invoice of ten at 3.45
    [25.94, 10, 25, { unit_cost: 2.59, suggested_unit_price: 3.45, suggested_price: 34.5, unit_vat: 0.79, unit_gross_price: 4.24 }],
  ])("a job of %s over %s copies at %s %% has the one price its unit cost gives", (cost, copies, margin, expected) => {
    const b = calculateJobCost({ extraCost: cost, quantity: copies }, { ...zero, default_margin_percent: margin, min_margin_percent: 10, vat_rate: 23 });
    expect(b).toMatchObject(expected);
    expect(b.suggested_unit_price).toBe(priceForMargin(b.unit_cost, margin));
    expect(b.unit_gross_price).toBe(round2(b.unit_net_price + percentOf(b.unit_net_price, 23)));
  });

  it("warns and clamps a marketplace fee of 100 % or more", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const b = calculateJobCost({ extraCost: 90, marketplaceFeePct: 100 }, zero);
    // 90 x 10 = 900, fee amount 810
    expect(b).toMatchObject({ final_marketplace_price: 900, marketplace_fee_amount: 810 });
    expect(warn.mock.calls[0][0]).toMatch(/^priceWithMarketplaceFee: invalid feePct=100%, using safety clamp price\*10/);
  });

  it("treats numbers that do not parse as absent and never yields NaN", () => {
    const b = calculateJobCost(
      { durationMinutes: NaN, quantity: Infinity, filamentUsedG: 10, filamentPricePerGram: 0.5 },
      { ...zero, labor_rate_per_hour: "abc", default_margin_percent: "20" },
    );
    // 10 g x 0.5 = 5; margin read from text 20 -> 5 / 0.8 = 6.25
    expect(b).toMatchObject({ filament_cost: 5, labor_cost: 0, unit_cost: 5, suggested_unit_price: 6.25 });
    expect(allFinite(b)).toBe(true);
    expect(allFinite(calculateJobCost({}, {}))).toBe(true);
  });
});

describe("small helpers", () => {
  it.each([
    [10, 100, 100], [10, 50, 20], [7, 30, 10], [10, 0, 10], [10, -25, 8], [10, 120, 100],
  ])("priceForMargin(%s, %s) = %s", (cost, margin, price) => expect(priceForMargin(cost, margin)).toBe(price));

  it("percentOf and safeDivide", () => {
    expect(percentOf(100.5, 1)).toBe(1.01); // 1.005 rounds up on the decimal value
    expect(percentOf(200, 23)).toBe(46);
    expect(safeDivide(5, 0)).toBe(0);
    expect(safeDivide(5, null)).toBe(0);
    expect(safeDivide(80, 1000)).toBe(0.08);
  });

  it.each([[99.99, true], [100, false], [250, false], [-10, true], ["x", false]])(
    "isUsableMarginPercent(%s) = %s", (p, ok) => expect(isUsableMarginPercent(p)).toBe(ok));
});

describe("copies from one copy's figures", () => {
  // One hook: 6.02 g at 0.1 a gram, 33 min on 200 W; setup 5 a job, packaging 0.5 a piece.
  const hook = { filamentUsedG: 6.02, filamentPricePerGram: 0.1, durationMinutes: 33, printerPowerW: 200, setupCost: 5, packagingCost: 0.5 };
  it.each([
    // one copy: material 0.602, energy 0.2 x 0.55 h = 0.11, labour 0.55 x 35 = 19.25, wear 0.55 x 2.5 = 1.375,
    // setup 5, packaging 0.5 -> 26.837
    [1, { filament_cost: 0.6, electricity_cost: 0.11, labor_cost: 19.25, depreciation_cost: 1.38, setup_cost: 5, packaging_cost: 0.5, total_cost: 26.84, unit_cost: 26.84 }],
    // ten copies: every per-copy amount ten times (6.02, 1.1, 192.5, 13.75, packaging 5), setup once: 223.37, a piece 22.34
    [10, { filament_cost: 6.02, electricity_cost: 1.1, labor_cost: 192.5, depreciation_cost: 13.75, setup_cost: 5, packaging_cost: 5, total_cost: 223.37, unit_cost: 22.34 }],
    // 0 or no quantity is one copy
    [0, { total_cost: 26.84, unit_cost: 26.84 }],
  ])("%s copies", (copies, expected) => {
    const input = forCopies(hook, copies);
    expect(input).toMatchObject({ quantity: copiesOf(copies), filamentUsedG: 6.02 * copiesOf(copies), durationMinutes: 33 * copiesOf(copies) });
    expect(calculateJobCost(input, defaultCostSettings)).toMatchObject(expected);
  });
});

describe("estimatePrintTime", () => {
  it.each([
    // 10 cm3, 20 mm at 0.2 -> 100 layers; flow 50 x 0.2 x 0.4 = 4 mm3/s; 10000/100/4 = 25 s a layer;
    // x1.25 -> 3125 s = 52.08 min; support 100 x 25 x 0.2 x 0.7 = 350 s = 5.83; total 52.08+5.83+5
    [{ volumeCm3: 10, heightMm: 20, layerHeightMm: 0.2, printSpeedMmS: 50, supportEstimatePercent: 20, complexityScore: 50 },
      { printMinutes: 52.08, supportMinutes: 5.83, totalMinutes: 62.91, breakdown: { layers: 100, timePerLayerSeconds: 25, complexityMultiplier: 1.25 } }],
    // volume 0: nothing to print, only the 5 setup minutes
    [{ volumeCm3: 0, heightMm: 10 }, { printMinutes: 0, supportMinutes: 0, totalMinutes: 5 }],
    // height 0 -> one layer of 1000 mm3 / 4 = 250 s = 4.17 min
    [{ volumeCm3: 1, heightMm: 0 }, { printMinutes: 4.17, totalMinutes: 9.17, breakdown: { layers: 1, timePerLayerSeconds: 250, complexityMultiplier: 1 } }],
    // complexity 150 counts as 100 (x1.5), support -10 as 0: 250 x 1.5 = 375 s = 6.25
    [{ volumeCm3: 1, complexityScore: 150, supportEstimatePercent: -10 },
      { printMinutes: 6.25, supportMinutes: 0, breakdown: { layers: 1, timePerLayerSeconds: 250, complexityMultiplier: 1.5 } }],
    // 1.08 / 0.12 is 9.000000000000002 in floating point, still 9 layers; flow 50 x 0.12 x 0.4 = 2.4;
    // 1080 mm3 / 9 = 120 mm3 / 2.4 = 50 s a layer; 450 s = 7.5 min + 5
    [{ volumeCm3: 1.08, heightMm: 1.08, layerHeightMm: 0.12 },
      { printMinutes: 7.5, totalMinutes: 12.5, breakdown: { layers: 9, timePerLayerSeconds: 50, complexityMultiplier: 1 } }],
    // a height far below one layer is still one layer: 1000 / 4 = 250 s
    [{ volumeCm3: 1, heightMm: 1e-12 }, { printMinutes: 4.17, breakdown: { layers: 1, timePerLayerSeconds: 250, complexityMultiplier: 1 } }],
  ])("%o", (input, expected) => expect(estimatePrintTime(input)).toMatchObject({ setupMinutes: 5, ...expected }));
});

describe("estimateQuoteCost", () => {
  const base = {
    volumeCm3: 10, material: { densityGPerCm3: 1.24, pricePerKg: 100 },
    printer: { powerW: 100, purchasePrice: 1000, expectedLifetimeH: 5000 },
    settings: { ...defaultCostSettings, default_packaging_cost: 0.5 }, gcodeTimeMinutes: 120,
  };
  // one copy: 12.4 g x 0.1 = 1.24; 2 h: power 0.1 x 2 = 0.2, labour 70, wear 2 x (1000/5000) = 0.4
  // -> production 71.84; + packaging 0.5 = 72.34; 72.34 / 0.7 = 103.3428
  it("prices one piece", () => {
    expect(estimateQuoteCost({ ...base, quantity: 1 })).toMatchObject({
      filament_cost: 1.24, depreciation_cost: 0.4, total_production_cost: 71.84, total_cost: 72.34,
      unit_cost: 72.34, suggested_unit_price: 103.34, suggested_price: 103.34,
    });
  });
  // ten copies print ten times the material and time: 124 g x 0.1 = 12.4; 20 h: power 0.1 x 20 = 2, labour 700,
  // wear 20 x 0.2 = 4 -> production 718.4; + packaging 10 x 0.5 = 723.4, unit 72.34; 72.34 / 0.7 = 103.34, whole 10 x 103.34
  it("prices ten pieces as ten copies", () => {
    expect(estimateQuoteCost({ ...base, quantity: 10 })).toMatchObject({
      filament_cost: 12.4, electricity_cost: 2, labor_cost: 700, depreciation_cost: 4, total_production_cost: 718.4,
      packaging_cost: 5, total_cost: 723.4, unit_cost: 72.34, suggested_unit_price: 103.34, suggested_price: 1033.4,
    });
  });
  // no G-code time: the estimate of 62.91 min (case above, support 0.2 -> 20 %) at 35 an hour = 36.6975;
  // grams 10 x 1.24 x (1 + 0.2 x 0.3) = 13.144 x 0.1 = 1.3144; no lifetime -> the 2.5 setting: 62.91/60 x 2.5 = 2.62
  it("never throws on a missing input and yields only finite numbers", () => {
    expect(allFinite(estimateQuoteCost(null as never))).toBe(true);
    expect(allFinite(estimateQuoteCost({ material: {}, printer: {}, settings: {} }))).toBe(true);
  });
  it("estimates the time when no G-code time is given", () => {
    const b = estimateQuoteCost({
      ...base, gcodeTimeMinutes: 0, boundingBox: { x: 5, y: 5, z: 20 }, supportRatio: 0.2, complexityScore: 50,
      printer: { powerW: 0 },
    });
    expect(b).toMatchObject({ labor_cost: 36.7, filament_cost: 1.31, depreciation_cost: 2.62, electricity_cost: 0 });
  });
});
