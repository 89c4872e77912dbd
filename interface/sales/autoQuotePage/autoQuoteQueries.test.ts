// The auto-quote page's reads and its save on a real database.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { costSettingsOf, getQuoteFilament, loadAutoQuoteData, saveAutoQuote, searchQuoteFilaments } from "./autoQuoteQueries";
import { priceItems, quantityOf } from "./autoQuoteItems";
import type { StlAnalysis } from "../stlAnalysis";

const analysis: StlAnalysis = {
  volumeCm3: 10, surfaceAreaCm2: 30, triangleCount: 12, complexityScore: 20, supportRatio: 0.2,
  boundingBox: { x: 10, y: 10, z: 10, minX: 0, minY: 0, minZ: 0, maxX: 10, maxY: 10, maxZ: 10 },
};

describe("auto-quote inputs", () => {
  it.each([["3", 3], ["0", 1], ["-2", 1], ["2.5", 1], ["", 1], ["abc", 1]])("quantity %j counts %d", (text, n) => {
    expect(quantityOf(text)).toBe(n);
  });
  it("takes every settings column as a number and one that is none as 0", () => {
    const s = costSettingsOf({ user_id: "u", labor_rate_per_hour: 0, vat_rate: "x", default_margin_percent: 40 });
    expect([s.labor_rate_per_hour, s.vat_rate, s.default_margin_percent, s.electricity_price_per_kwh]).toEqual([0, 0, 40, 0]);
    expect(costSettingsOf(null).labor_rate_per_hour).toBe(35);
  });
});

describe.skipIf(!hostAvailable())(`auto-quote page data (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  }, 60_000);
  afterAll(async () => host?.stop());

  it("prices filaments without a weight at 80 per kg and without a density at 1.24, and leaves out retired printers", async () => {
    const u = await insertUser("aq-data");
    await execute("INSERT INTO filaments (id, user_id, name, material, purchase_price, weight_initial_g, density_g_cm3) VALUES ('aq-a', ?, 'A', 'PLA', 100, 0, NULL), ('aq-b', ?, 'B', 'PETG', 60, 500, 1.27)", [u, u]);
    await execute("INSERT INTO printers (id, user_id, name, power_w, status) VALUES ('aq-p1', ?, 'Old', 100, 'retired'), ('aq-p2', ?, 'New', 250, 'idle')", [u, u]);
    const data = await loadAutoQuoteData(u);
    const priced = await Promise.all(["aq-a", "aq-b"].map((id) => getQuoteFilament(u, id)));
    expect(priced.map((f) => [f?.id, f?.density, f?.pricePerKg])).toEqual([["aq-a", 1.24, 80], ["aq-b", 1.27, 120]]);
    // The page opens on the first filament by name and searches the others.
    expect(data.firstFilament).toEqual(priced[0]);
    expect(await searchQuoteFilaments(u, "pet")).toEqual([]);
    expect(await searchQuoteFilaments(u, "b")).toEqual([{ id: "aq-b", name: "B (PETG)" }]);
    expect(await getQuoteFilament(await insertUser("aq-other"), "aq-a")).toBeNull();
    expect(data.printers.map((p) => [p.id, p.powerW])).toEqual([["aq-p2", 250]]);
  });

  it("stores the minutes the file was priced with for the whole quantity, also at a labour rate of 0", async () => {
    const u = await insertUser("aq-save");
    const settings = { ...costSettingsOf(null), labor_rate_per_hour: 0 };
    const [item] = priceItems([{ id: "q", fileName: "part.stl", stlBuffer: new ArrayBuffer(0), analysis }], {
      filament: { id: "f", name: "F", material: "PLA", density: 1.24, pricePerKg: 80 },
      printer: { id: "p", name: "P", powerW: 200, purchasePrice: null, expectedLifetimeH: null },
      settings, layerHeight: 0.2, quantity: 3, gcodeMinutes: 95,
    });
    expect(item.priced?.minutes).toBe(285);
    await execute("INSERT INTO printers (id, user_id, name) VALUES ('p', ?, 'P')", [u]);
    await execute("INSERT INTO filaments (id, user_id, name) VALUES ('f', ?, 'F')", [u]);
    await saveAutoQuote(u, "part.stl", analysis, item.priced!);
    expect(await query("SELECT estimated_time_min, printer_id, filament_id, source FROM auto_quotes WHERE user_id = ?", [u]))
      .toEqual([{ estimated_time_min: 285, printer_id: "p", filament_id: "f", source: "app" }]);
  });

  it("refuses a view-level account's save", async () => {
    const u = await insertUser("aq-viewer", "viewer");
    const [item] = priceItems([{ id: "q", fileName: "v.stl", stlBuffer: new ArrayBuffer(0), analysis }], {
      filament: { id: "f", name: "F", material: null, density: 1.24, pricePerKg: 80 },
      printer: { id: "p", name: "P", powerW: 200, purchasePrice: null, expectedLifetimeH: null },
      settings: costSettingsOf(null), layerHeight: 0.2, quantity: 1, gcodeMinutes: null,
    });
    await expect(saveAutoQuote(u, "v.stl", analysis, item.priced!)).rejects.toThrow("common.notAllowed");
    expect(await query("SELECT 1 FROM auto_quotes WHERE user_id = ?", [u])).toEqual([]);
  });
});
