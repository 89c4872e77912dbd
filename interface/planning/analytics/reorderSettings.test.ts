import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { query } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { seed } from "./analyticsSeed";
import { getReorderSettings, recordWeightMeasurement, saveReorderSettings } from "./reorderSettings";

const NOW = new Date("2026-03-15T10:30:00.000Z");
const valid = { min_weight_g: 150, reorder_weight_g: 400, lead_time_days: 5, preferred_supplier_id: null };

describe.skipIf(!hostAvailable())(`reorder settings and weighings (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let user: string;
  let other: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    user = await insertUser("stock");
    other = await insertUser("stock-neighbour");
  }, 60_000);
  afterAll(async () => host?.stop());

  const filamentRow = async (id: string) =>
    (await query("SELECT weight_current_g, reorder_point_g, safety_stock_g, lead_time_days, preferred_supplier_id, updated_at FROM filaments WHERE id = ?", [id]))[0];

  it("stores reorder settings and reads them back, with defaults for unset parts", async () => {
    const f = await seed.filament(user, { weight_current_g: 500 });
    const supplier = await seed.contact(user);
    expect(await getReorderSettings(user, f)).toBeNull(); // no reorder point yet
    await saveReorderSettings(user, f, { ...valid, preferred_supplier_id: supplier }, NOW);
    expect(await getReorderSettings(user, f)).toEqual({ min_weight_g: 150, reorder_weight_g: 400, lead_time_days: 5, preferred_supplier_id: supplier });
    expect(await filamentRow(f)).toMatchObject({ updated_at: "2026-03-15T10:30:00.000Z" });

    const bare = await seed.filament(user, { reorder_point_g: 250 });
    expect(await getReorderSettings(user, bare)).toEqual({ min_weight_g: 200, reorder_weight_g: 250, lead_time_days: 7, preferred_supplier_id: null });
  });

  it.each([
    ["a negative safety stock", { ...valid, min_weight_g: -1 }, /min_weight_g must be/],
    ["a reorder weight that is no number", { ...valid, reorder_weight_g: Number.NaN }, /reorder_weight_g must be/],
    ["a lead time of 0 days", { ...valid, lead_time_days: 0 }, /lead_time_days must be/],
    ["a lead time of 2.5 days", { ...valid, lead_time_days: 2.5 }, /lead_time_days must be/],
  ])("refuses %s and changes nothing", async (_name, settings, message) => {
    const f = await seed.filament(user, { reorder_point_g: 300 });
    const before = await filamentRow(f);
    await expect(saveReorderSettings(user, f, settings, NOW)).rejects.toThrow(message);
    expect(await filamentRow(f)).toEqual(before);
  });

  it("touches neither another account's filament nor takes its supplier", async () => {
    const theirs = await seed.filament(other, { reorder_point_g: 300 });
    const theirSupplier = await seed.contact(other);
    const mine = await seed.filament(user, {});
    const before = await filamentRow(theirs);
    await expect(saveReorderSettings(user, theirs, valid, NOW)).rejects.toThrow(/Filament not found/);
    await expect(getReorderSettings(user, theirs)).rejects.toThrow(/Filament not found/);
    await expect(saveReorderSettings(user, mine, { ...valid, preferred_supplier_id: theirSupplier }, NOW)).rejects.toThrow(/Supplier not found/);
    await expect(recordWeightMeasurement(user, theirs, 10, "manual", NOW)).rejects.toThrow(/Filament not found/);
    expect(await filamentRow(theirs)).toEqual(before);
    expect(await query("SELECT 1 FROM weight_measurements WHERE filament_id = ?", [theirs])).toEqual([]);
    expect(await getReorderSettings(user, mine)).toBeNull();
  });

  it("records a weighing and sets the spool's weight to it at the same instant", async () => {
    const f = await seed.filament(user, { weight_current_g: 800 });
    const m = await recordWeightMeasurement(user, f, 612.5, undefined, NOW);
    expect(await query("SELECT id, filament_id, user_id, weight_g, measured_at, source FROM weight_measurements WHERE filament_id = ?", [f])).toEqual([
      { id: m.id, filament_id: f, user_id: user, weight_g: 612.5, measured_at: "2026-03-15T10:30:00.000Z", source: "manual" },
    ]);
    expect(await filamentRow(f)).toMatchObject({ weight_current_g: 612.5, updated_at: "2026-03-15T10:30:00.000Z" });
    await recordWeightMeasurement(user, f, 600, "scale", NOW);
    expect(await query("SELECT source FROM weight_measurements WHERE filament_id = ? ORDER BY weight_g", [f])).toEqual([{ source: "scale" }, { source: "manual" }]);
    await expect(recordWeightMeasurement(user, f, Number.NaN, "manual", NOW)).rejects.toThrow(/weightG must be/);
    expect(await filamentRow(f)).toMatchObject({ weight_current_g: 600 });
  });
});
