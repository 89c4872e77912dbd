// The register's rules with the values worked out by hand.
import { describe, expect, it } from "vitest";
import {
  amountField, brandColor, brandLifetimeHours, filterPrinters, lifetimeField, nozzleMaterialChoices, nozzleMaterialKey, numberField, sourceOf, statusLook,
  type RegisterPrinter,
} from "./printerRules";

describe("printers register rules", () => {
  it.each([
    ["Bambu", 5000, "#00ae42"],
    ["bambu lab x1", 5000, "#00ae42"],
    ["  Prusa  ", 6000, "#fa6831"],
    ["Prusa Research", 6000, "#fa6831"],
    ["voron 2.4", 8000, "#e53935"],
    ["My Creality clone", null, "#1e88e5"],
    ["FlashForge", null, "#ff6f00"],
    ["", null, "#546e7a"],
    ["Unknown Co", null, "#546e7a"],
  ])("brand %j: lifetime %s, colour %s", (brand, hours, colour) => {
    expect(brandLifetimeHours(brand)).toBe(hours);
    expect(brandColor(brand)).toBe(colour);
  });

  it.each([
    [undefined, { kind: "manual" }],
    [{ cloud_account_id: "a", host: "", platform: "bambu_lab" }, { kind: "cloud", platform: "Bambu" }],
    [{ cloud_account_id: "a", host: "", platform: "future_cloud" }, { kind: "cloud", platform: "future_cloud" }],
    [{ cloud_account_id: null, host: "192.168.1.40:7125" }, { kind: "lan" }],
    [{ cloud_account_id: null, host: "voron.local" }, { kind: "manual" }],
  ])("endpoint %j is reached as %j", (endpoint, source) => {
    expect(sourceOf(endpoint)).toEqual(source);
  });

  it.each([
    ["free", "free"],
    ["busy", "busy"],
    ["maintenance", "maintenance"],
    ["broken", "maintenance"],
  ])("status %s shows as %s", (word, look) => expect(statusLook(word)).toBe(look));

  it("filters by exact choices and searched text, and sorts by name, status or hours", () => {
    const p = (id: string, name: string, status: string, hours: number, brand: string | null = null, location: string | null = null): RegisterPrinter =>
      ({ id, name, brand, model: null, location, status, total_print_hours: hours });
    const all = [p("1", "Żuraw", "free", 5, "Prusa", "Biuro"), p("2", "Alfa", "busy", 50, "Bambu Lab"), p("3", "beta", "maintenance", 20, "Prusa", "Garaż")];
    expect(filterPrinters(all, {}, "name", "pl").map((x) => x.id)).toEqual(["2", "3", "1"]);
    expect(filterPrinters(all, {}, "hours").map((x) => x.id)).toEqual(["2", "3", "1"]);
    expect(filterPrinters(all, {}, "status").map((x) => x.id)).toEqual(["2", "1", "3"]);
    expect(filterPrinters(all, { brand: "Prusa" }, "name").map((x) => x.id)).toEqual(["3", "1"]);
    expect(filterPrinters(all, { search: "GARA" }, "name").map((x) => x.id)).toEqual(["3"]);
    expect(filterPrinters(all, { status: "busy", search: "lab" }, "name").map((x) => x.id)).toEqual(["2"]);
  });

  it.each([
    ["-50", 0],
    ["", null],
    ["  ", null],
    ["1234.6", 1235],
    ["5000", 5000],
  ])("expected lifetime typed %j is stored as %s", (typed, stored) => expect(lifetimeField(typed)).toBe(stored));

  it("refuses a number field that is not a number, or an amount below zero, naming the field; takes a decimal comma", () => {
    expect(() => numberField("power_w", "dużo", 250)).toThrow(expect.objectContaining({ field: "power_w", message: "printers.errors.numberInvalid" }));
    expect(() => lifetimeField("abc")).toThrow(expect.objectContaining({ field: "expected_lifetime_h" }));
    expect(() => amountField("purchase_price", "-1", 0)).toThrow(expect.objectContaining({ field: "purchase_price", message: "printers.errors.numberNegative" }));
    expect(numberField("purchase_price", "12,5", 0)).toBe(12.5);
    expect(amountField("power_w", "", 250)).toBe(250);
  });

  // The dialog keeps the stored word selected, so a printer opened and saved unchanged keeps its material.
  it.each([
    ["brass", "printers.material.brass", ["brass", "hardened_steel", "stainless", "ruby", "tungsten", "resin_vat"]],
    ["hardened steel", "printers.material.hardened_steel", ["brass", "hardened steel", "stainless", "ruby", "tungsten", "resin_vat"]],
    ["stainless steel", "printers.material.stainless_steel", ["brass", "hardened_steel", "stainless", "ruby", "tungsten", "resin_vat", "stainless steel"]],
    ["resin vat", "printers.material.resin_vat", ["brass", "hardened_steel", "stainless", "ruby", "tungsten", "resin vat"]],
    ["", "printers.material.", ["brass", "hardened_steel", "stainless", "ruby", "tungsten", "resin_vat"]],
  ])("a stored nozzle material %j is named by %s and offered among %j", (stored, key, choices) => {
    expect(nozzleMaterialKey(stored)).toBe(key);
    expect(nozzleMaterialChoices(stored)).toEqual(choices);
  });
});
