import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertRow, insertUser } from "../../shell/testing/testDb";
import { getPrinterAutoPrintSettings } from "../autoPrint";
import {
  clampPowerValue, getPowerStatus, loadPowerConfig, loadQuietHours, loadStaggeredStartConfig, savePowerSection, saveStaggeredStartConfig,
  type StaggeredStartConfig,
} from "./powerSettings";

const staggered = (max: number): StaggeredStartConfig => ({ enabled: true, delay_between_starts_min: 3, max_simultaneous_starts: max, priority_order: "queue_position" });

describe("clamping the typed power values", () => {
  it.each<[Parameters<typeof clampPowerValue>[0], number | string, number]>([
    ["max_simultaneous_heating", 0, 1],
    ["max_simultaneous_heating", 21, 20],
    ["power_budget_w", "60 000", 50_000],
    ["power_budget_w", 499, 500],
    ["per_printer_peak_w", "2,5", 50],
    ["heating_time_min", 7.4, 7],
  ])("%s %s stores %d", (field, typed, stored) => expect(clampPowerValue(field, typed)).toBe(stored));

  it.each(["", "abc", Number.NaN])("refuses %s", (typed) => expect(() => clampPowerValue("power_budget_w", typed)).toThrow("Not a number"));
});

describe.skipIf(!hostAvailable())(`the farm's power row (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let admin: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    admin = await insertUser("power-admin");
  }, 60_000);
  afterAll(async () => host?.stop());

  it("starts from the defaults, saves the section as one row, and clears quiet hours to none", async () => {
    expect(await loadPowerConfig()).toEqual({ max_simultaneous_heating: 3, power_budget_w: 5000, per_printer_peak_w: 350, heating_time_min: 3 });
    expect(await loadQuietHours()).toEqual({ start: "", end: "" });
    await savePowerSection(admin, staggered(0), { max_simultaneous_heating: 0, power_budget_w: 60_000, per_printer_peak_w: 400, heating_time_min: 5 },
      { start: "22:00", end: "06:00" }, new Date("2026-03-02T08:00:00.000Z"));
    expect(await query("SELECT * FROM power_management")).toEqual([{
      id: "global", max_simultaneous_heating: 1, power_budget_watts: 50_000, per_printer_peak_w: 400, heating_time_min: 5,
      quiet_hours_start: "22:00", quiet_hours_end: "06:00", updated_at: "2026-03-02T08:00:00.000Z",
    }]);
    const u = await insertUser("power-a");
    await insertRow("printers", { id: "pw-p", user_id: u, name: "P" });
    expect(await getPrinterAutoPrintSettings(u, "pw-p")).toMatchObject({ quiet_hours_start: "22:00", quiet_hours_end: "06:00" });

    // the section takes both limits from its one heating field
    await savePowerSection(admin, staggered(4), { ...(await loadPowerConfig()), max_simultaneous_heating: 4 }, { start: "", end: null });
    expect(await loadQuietHours()).toEqual({ start: "", end: "" });
    expect(await getPrinterAutoPrintSettings(u, "pw-p")).toMatchObject({ quiet_hours_start: null, quiet_hours_end: null });
    expect((await loadStaggeredStartConfig()).max_simultaneous_starts).toBe(4);
    // the start limit alone changes only its column
    await saveStaggeredStartConfig(admin, staggered(9));
    expect(await loadPowerConfig()).toEqual({ max_simultaneous_heating: 9, power_budget_w: 50_000, per_printer_peak_w: 400, heating_time_min: 5 });
    expect(await getPowerStatus()).toEqual({ printers_heating: 0, max_heating: 9, current_power_w: 0, budget_w: 50_000, queue: [] });
  });

  it("a bad quiet hour or value saves nothing at all", async () => {
    const before = await query("SELECT * FROM power_management");
    await expect(savePowerSection(admin, staggered(2), await loadPowerConfig(), { start: "25:00", end: "" })).rejects.toThrow("Quiet hours start");
    await expect(savePowerSection(admin, staggered(2), { ...(await loadPowerConfig()), power_budget_w: Number.NaN }, { start: "", end: "" })).rejects.toThrow("Not a number");
    expect(await query("SELECT * FROM power_management")).toEqual(before);
  });

  it("refuses the save to an account without the settings' edit level", async () => {
    const before = await query("SELECT * FROM power_management");
    const viewer = await insertUser("power-viewer", "viewer");
    await expect(savePowerSection(viewer, staggered(7), await loadPowerConfig(), { start: "", end: "" })).rejects.toThrow("common.notAllowed");
    await expect(saveStaggeredStartConfig(viewer, staggered(7))).rejects.toThrow("common.notAllowed");
    expect(await query("SELECT * FROM power_management")).toEqual(before);
  });

  it("an empty peak or heating time reads as its default", async () => {
    await execute("UPDATE power_management SET per_printer_peak_w = 0, heating_time_min = 0 WHERE id = 'global'");
    expect(await loadPowerConfig()).toMatchObject({ per_printer_peak_w: 350, heating_time_min: 3 });
  });
});
