import { describe, expect, it } from "vitest";
import { defaultCostSettings } from "../../production/costModel";
import { computeResult, costInputs, initialInputs, materialCosts, prefillFromSettings, printerRate, usageTiles, copyText, type CalculatorFilament } from "./calculatorModel";
import { latestFeeResolver } from "./feeResolution";
import type { FeeLookups } from "../marketplaceFees";

const spool: CalculatorFilament = { id: "f", name: "PLA", purchase_price: 80, weight_initial_g: 1000, weight_current_g: 0, is_abrasive: 0, requires_drying: 0 };
const settings = { ...defaultCostSettings, default_nozzle_wear_cost: 2.5, default_drying_cost: 1.5, setup_cost_per_job: 4, default_margin_percent: 0 };

describe("calculator inputs", () => {
  it("prefills the per-job defaults and falls back to a 30% margin", () => {
    const i = prefillFromSettings({ ...initialInputs(), extra_cost: 9 }, settings);
    expect([i.setup_cost, i.extra_cost, i.build_plate_cost, i.custom_margin]).toEqual([4, 0, 0, 30]);
  });

  it.each([
    ["abrasive", { is_abrasive: 1 }, { nozzle_wear_cost: 2.5, drying_cost: 0 }, ["nozzle_wear_cost"]],
    ["needs drying", { requires_drying: 1 }, { nozzle_wear_cost: 0, drying_cost: 1.5 }, ["drying_cost"]],
    ["neither", {}, { nozzle_wear_cost: 0, drying_cost: 0 }, []],
  ])("a filament that is %s fills the material costs", (_name, flags, values, filled) => {
    const r = materialCosts({ ...spool, ...flags }, settings);
    expect(r.values).toEqual(values);
    expect([...r.filled]).toEqual(filled);
  });

  it.each([
    [{ purchase_price: 3000, expected_lifetime_h: 1500 }, 2],
    [{ purchase_price: 0, expected_lifetime_h: 1500 }, undefined],
    [{ purchase_price: 3000, expected_lifetime_h: null }, undefined],
  ])("printer %o has the own rate %s", (p, rate) => {
    expect(printerRate({ id: "p", name: "P", power_w: 200, ...p })).toBe(rate);
  });

  it("turns a setup cost of 10 EUR at 4.30 into 43.00 PLN", () => {
    const input = costInputs({ ...initialInputs(), setup_cost: 10, filament_used_g: 0, duration_minutes: 0 }, undefined, undefined, 4.3);
    expect(computeResult(input, defaultCostSettings, 30).breakdown.setup_cost).toBe(43);
  });

  it("prices a custom margin of 100 at ten times the unit cost and −20 at cost / 1.2", () => {
    const input = costInputs({ ...initialInputs(), setup_cost: 12, filament_used_g: 0, duration_minutes: 0 }, undefined, undefined, 1);
    expect(computeResult(input, defaultCostSettings, 100).customUnitPrice).toBe(120);
    expect(computeResult(input, defaultCostSettings, -20).customUnitPrice).toBe(10);
  });

  it.each([
    // one hook of 33 min without a printer: labour 0.55 h x 35 = 19.25, wear 0.55 x 2.5 = 1.375 -> 20.625 a copy
    [1, { labor_cost: 19.25, total_cost: 20.63, unit_cost: 20.63 }],
    // ten hooks print ten times as long: 192.5 + 13.75 = 206.25, still 20.63 a piece (never 2.06)
    [10, { labor_cost: 192.5, depreciation_cost: 13.75, total_cost: 206.25, unit_cost: 20.63 }],
  ])("prices %s copies of the one whose figures the form holds", (quantity, expected) => {
    const inputs = { ...initialInputs(), filament_used_g: 6.02, duration_minutes: 33, quantity };
    const r = computeResult(costInputs(inputs, undefined, undefined, 1), defaultCostSettings, 30);
    expect(r.breakdown).toMatchObject(expected);
    // the form's own margin gives the price the cost model suggests for the same margin
    expect(r.customUnitPrice).toBe(r.breakdown.suggested_unit_price);
  });

  it("counts an empty spool at its initial weight and copies with a point and two decimals", () => {
    const r = computeResult(costInputs(initialInputs(), undefined, spool, 1), defaultCostSettings, 30);
    const tiles = usageTiles(spool, 30, 120, r.breakdown);
    expect(tiles).toMatchObject({ stock: 1000, printsFromCurrent: 33, printsFromFull: 33, daysUntilEmpty: 8 });
    expect(usageTiles(spool, 0, 120, r.breakdown)).toBeNull();
    expect([copyText(12.34), copyText(1234.5), copyText(0.1 + 0.2)]).toEqual(["12.34", "1234.50", "0.30"]);
  });
});

describe("commission resolution", () => {
  // lookups whose preset answers wait until released, to finish out of order
  function slowLookups() {
    const waiting: Array<() => void> = [];
    const lookups: FeeLookups = {
      listingFeeOverride: async () => null,
      accountDefaultFeePct: async () => null,
      presetFeePct: (marketplace) => new Promise((resolve) => waiting.push(() => resolve(marketplace === "allegro" ? 10 : 12.5))),
    };
    return { lookups, release: (i: number) => waiting[i]() };
  }
  const options = (marketplaceId: string) => ({ marketplaceId, today: "2026-12-15", userId: "u" });

  it.each([
    ["the newer answers last", [0, 1], [null, 12.5]],
    ["the newer answers first", [1, 0], [null, 12.5]],
  ])("drops a result that arrives after a newer change (%s)", async (_name, order, expected) => {
    const { lookups, release } = slowLookups();
    const resolver = latestFeeResolver(lookups);
    const first = resolver.resolve(options("allegro"));
    const second = resolver.resolve(options("ebay"));
    await Promise.resolve();
    for (const i of order) release(i);
    expect([await first, await second]).toEqual(expected);
  });

  it("drops a pending result once a mode that needs no lookup is chosen", async () => {
    const { lookups, release } = slowLookups();
    const resolver = latestFeeResolver(lookups);
    const pending = resolver.resolve(options("allegro"));
    resolver.supersede();
    await Promise.resolve();
    release(0);
    expect(await pending).toBeNull();
  });
});
