import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { countRows, insertRow, insertUser } from "../../shell/testing/testDb";
import { query } from "../../shell/data/db";
import { invoke } from "../../shell/host";
import { parseCfgProfile, parseIniProfile, parseJsonProfile, parsePrinterProfile, distinctPrinters, profileValue } from "./profileParsers";
import { WIZARD_SLICERS, fallbackSearch, knownFolders, coreFinds, manualPathProblem } from "./slicerSearch";
import {
  accountStepMode, administratorExists, backupInterval, createFirstPrinter, loadCostDefaults, saveCompanyStep,
  saveCostDefaults, saveWarehouseStep, seedReferenceLists, type CompanyStepData,
} from "./wizardQueries";
import { importSlicerProfiles, type SlicerProfileProvider } from "./profileImport";
import { loadPricingSettings } from "../../sales/settings/pricingSettings";
import { readSettingsRow } from "../../sales/settings/settingsRow";
import { calculateJobCost } from "../../production/costModel";

describe("profile texts", () => {
  it.each([
    ["1", true], ["true", true], ["0", false], ["false", false], ["0.4", 0.4], ["-2.5", -2.5], ["abc", "abc"], ["", ""], ["0.4mm", "0.4mm"],
  ])("value %j reads as %j", (text, value) => {
    expect(profileValue(text)).toBe(value);
  });

  it("reads INI, CFG sections and nested JSON", () => {
    expect(parseIniProfile("# c\n[printer]\nlayer_height = 0.2\nwipe = 1\n=skip\nname = My PLA\n")).toEqual({ layer_height: 0.2, wipe: true, name: "My PLA" });
    expect(parseCfgProfile("[general]\nversion = 4\n; note\n[metadata]\ntype = quality\n")).toEqual({ "general.version": 4, "metadata.type": "quality" });
    expect(parseJsonProfile('{"a":{"b":1,"c":[1,2]},"d":null,"e":"x","f":true}')).toEqual({ "a.b": 1, "a.c": "1;2", e: "x", f: true });
    expect(parseJsonProfile("{not json")).toEqual({});
  });

  it.each([
    {
      name: "a Bambu machine with a 256 mm square",
      path: "X1C.json",
      text: JSON.stringify({ type: "machine", name: "Bambu Lab X1 Carbon 0.4 nozzle", printer_model: "Bambu Lab X1 Carbon", nozzle_diameter: ["0.4"], printable_area: ["0x0", "256x0", "256x256", "0x256"], printable_height: "250" }),
      record: { model: "Bambu Lab X1 Carbon", nozzleDiameter: 0.4, bedSizeX: 256, bedSizeY: 256, maxHeight: 250 },
    },
    { name: "a template", path: "t.json", text: JSON.stringify({ type: "machine", name: "fdm_machine_template", printable_area: ["0x0", "1x0", "200x200"] }), record: null },
    { name: "a filament profile", path: "f.json", text: JSON.stringify({ type: "filament", name: "PLA" }), record: null },
    {
      name: "a PrusaSlicer INI",
      path: "MK4.ini",
      text: "printer_settings_id = Original Prusa MK4\nprinter_model = MK4\nnozzle_diameter = 0.6,0.6\nbed_shape = 0x0,250x0,250x210,0x210\nmax_print_height = 220\n",
      record: { name: "Original Prusa MK4", model: "MK4", nozzleDiameter: 0.6, bedSizeX: 250, bedSizeY: 210, maxHeight: 220 },
    },
    { name: "an INI without a bed", path: "x.ini", text: "printer_model = Y\n", record: null },
  ])("printer profile: $name", ({ path, text, record }) => {
    const parsed = parsePrinterProfile(path, text, "BambuStudio");
    expect(parsed).toEqual(record ? expect.objectContaining(record) : null);
  });

  it("offers the first record of each model and nozzle", () => {
    const base = { name: "n", model: "M", nozzleDiameter: 0.4, bedSizeX: 1, bedSizeY: 1, maxHeight: 0, slicerName: "s", profilePath: "p" };
    const list = distinctPrinters([base, { ...base, profilePath: "q" }, { ...base, nozzleDiameter: 0.6 }]);
    expect(list.map((r) => [r.profilePath, r.nozzleDiameter])).toEqual([["p", 0.4], ["p", 0.6]]);
  });
});

describe("slicer search", () => {
  const folders = knownFolders("C:\\Users\\ann\\", { LOCALAPPDATA: "D:\\Local" });

  it("builds the folders from the home and the variables that are set", () => {
    expect(folders).toEqual({
      home: "C:\\Users\\ann", programFiles: "C:\\Program Files", programFilesX86: "C:\\Program Files (x86)",
      localData: "D:\\Local", roamingData: "C:\\Users\\ann\\AppData\\Roaming",
    });
    expect(knownFolders(null, {}).home).toBe("C:\\Users\\Default");
  });

  it("finds PrusaSlicer in Prusa3D\\PrusaSlicer of the program files, the first hit per slicer, failures as absent", async () => {
    const present = new Set(["C:\\Program Files\\Prusa3D\\PrusaSlicer\\prusa-slicer.exe", "C:\\Program Files\\Prusa3D\\prusa-slicer.exe", "D:\\Local\\Programs\\OrcaSlicer\\OrcaSlicer.exe"]);
    const asked: string[] = [];
    const exists = async (p: string) => {
      asked.push(p);
      if (p.includes("Bambu")) throw new Error("denied");
      return present.has(p);
    };
    const found = await fallbackSearch(folders, exists);
    expect(found).toEqual([
      { name: "PrusaSlicer", path: "C:\\Program Files\\Prusa3D\\PrusaSlicer\\prusa-slicer.exe", profileFolder: "C:\\Users\\ann\\AppData\\Roaming\\PrusaSlicer" },
      { name: "OrcaSlicer", path: "D:\\Local\\Programs\\OrcaSlicer\\OrcaSlicer.exe", profileFolder: "C:\\Users\\ann\\AppData\\Roaming\\OrcaSlicer" },
    ]);
    expect(asked.filter((p) => p.includes("Prusa"))).toHaveLength(1);
  });

  it("keeps the core's first find per name", () => {
    expect(coreFinds([{ name: "OrcaSlicer", exe_path: "/a" }, { name: "OrcaSlicer", exe_path: "/b" }, { exe_path: "/c" }], folders)).toEqual([
      { name: "OrcaSlicer", path: "/a", profileFolder: "C:\\Users\\ann\\AppData\\Roaming\\OrcaSlicer" },
    ]);
  });

  it.each([
    ["/opt/prusa/prusa-slicer", null],
    ["D:\\Portable\\PrusaSlicer\\PRUSA-SLICER.EXE", null],
    ["/usr/bin/orca-slicer", { file: "orca-slicer", slicer: "PrusaSlicer", names: "prusa-slicer.exe, prusa-slicer-console.exe, PrusaSlicer.exe" }],
  ])("a hand-picked %s for PrusaSlicer: %j", (path, problem) => {
    expect(manualPathProblem(WIZARD_SLICERS[0], path)).toEqual(problem);
  });
});

let host: HeadlessHost;
let admin: string;
let other: string;
beforeAll(async () => {
  host = await startHeadlessHost();
  admin = await insertUser("wizard-admin", "admin");
  other = await insertUser("wizard-second", "operator");
}, 30_000);
afterAll(async () => host?.stop());

const company = (nip: string): CompanyStepData => ({
  company_name: "Farma", nip, street: "Polna 1", city: "Łódź", postal_code: "90-001", email: "a@b.pl", phone: "1", bank_account: "",
});

describe("wizard steps", () => {
  it.each([
    { nip: "123", problem: "NIP: nip_length", stored: null },
    { nip: "526-000-12-45", problem: "NIP: nip_checksum_mismatch", stored: null },
    { nip: "", problem: null, stored: "" },
    { nip: "PL 526-025-09-95", problem: null, stored: "5260250995" },
  ])("company step with tax id $nip", async ({ nip, problem, stored }) => {
    await query("DELETE FROM company_info WHERE user_id = ?", [admin]);
    expect(await saveCompanyStep(admin, company(nip))).toBe(problem);
    const rows = await query<{ nip: string }>("SELECT nip FROM company_info WHERE user_id = ?", [admin]);
    expect(rows.map((r) => r.nip)).toEqual(stored === null ? [] : [stored]);
  });

  it("company step without a signed-in user", async () => {
    expect(await saveCompanyStep(null, company(""))).toMatch(/^No active user/);
  });

  it.each([
    { labour: "-5", margin: "35", problem: "cost_negative" },
    { labour: "abc", margin: "35", problem: "cost_not_a_number" },
    { labour: "", margin: "35", problem: "cost_not_a_number" },
    { labour: "40", margin: "100", problem: "margin_too_high" },
    { labour: "45,5", margin: "35", problem: null },
  ])("cost step with labour $labour and margin $margin", async ({ labour, margin, problem }) => {
    const before = [await loadCostDefaults(), await loadPricingSettings(admin)];
    expect(await saveCostDefaults(admin, { electricity_cost_kwh: "1.1", labor_cost_hour: labour, default_margin_pct: margin, default_vat_rate: "8" })).toBe(problem);
    const after = [await loadCostDefaults(), await loadPricingSettings(admin)];
    if (problem) return expect(after).toEqual(before);
    expect(after[0]).toEqual({ electricity_cost_kwh: "1.1", labor_cost_hour: "45.5", default_margin_pct: "35", default_vat_rate: "8" });
    // The settings page and every cost read the account's settings: the wizard's values are there.
    expect(after[1]).toMatchObject({ electricity_price_per_kwh: "1.1", labor_rate_per_hour: "45.5", default_margin_percent: "35", vat_rate: "8" });
    const cost = calculateJobCost({ durationMinutes: 60, printerPowerW: 1000 }, (await readSettingsRow(admin)) ?? {});
    expect([cost.electricity_cost, cost.labor_cost]).toEqual([1.1, 45.5]);
  });

  it("the warehouse step twice gives two warehouses, the last one the only default, but one row per reference entry", async () => {
    await insertRow("warehouses", { id: "wh-seeded", user_id: admin, name: "Gotowe produkty", type: "finished", is_default: 1 });
    const first = await saveWarehouseStep(admin, " Magazyn główny ", "");
    const second = await saveWarehouseStep(admin, "Magazyn główny", "Hala B");
    expect([first?.inserted, second?.inserted]).toEqual([26, 0]);
    expect(await query("SELECT name, location, type, is_default FROM warehouses WHERE user_id = ? ORDER BY location, name", [admin])).toEqual([
      { name: "Gotowe produkty", location: null, type: "finished", is_default: 0 },
      { name: "Magazyn główny", location: null, type: "finished", is_default: 0 },
      { name: "Magazyn główny", location: "Hala B", type: "finished", is_default: 1 },
    ]);
    const refs = (await countRows("filament_categories")) + (await countRows("job_statuses")) + (await countRows("expense_categories"));
    expect(refs).toBe(26);
  });

  it("falls back to one insert at a time when the transaction fails, counting those that inserted", async () => {
    await query("DELETE FROM expense_categories WHERE name IN ('Other', 'Software')");
    const outcome = await seedReferenceLists(async () => {
      throw new Error("database is locked");
    });
    expect(outcome.inserted).toBe(2);
    expect(outcome.errors[0]).toBe("atomic seed failed, falling back to per-row inserts: Error: database is locked");
    let calls = 0;
    const partial = await seedReferenceLists(
      async () => Promise.reject(new Error("busy")),
      async (s) => {
        if (++calls === 3) throw new Error("disk full");
        return { rowsAffected: s.params?.[0] === "PC" ? 0 : 1 };
      },
    );
    expect(partial.inserted).toBe(24);
    expect(partial.errors[1]).toBe("INSERT OR IGNORE INTO filament_categorie…: Error: disk full");
  });

  it("an operator gets no account form once an administrator exists", async () => {
    expect(await administratorExists()).toBe(true);
    expect([accountStepMode("operator", true), accountStepMode(null, true), accountStepMode("admin", true), accountStepMode(null, false)]).toEqual([
      "admin-exists", "admin-exists", "already-admin", "form",
    ]);
  });

  it("creates the first printer with the numbers given, or the defaults", async () => {
    expect(await createFirstPrinter(admin, { name: " ", model: "", nozzle: "", bedX: "", bedY: "" })).toBe("required");
    expect(await createFirstPrinter(admin, { name: " P1S ", model: "", nozzle: "x", bedX: "256", bedY: "" })).toBeNull();
    expect(await query("SELECT name, model, bed_size_x, bed_size_y, nozzle_diameter, status FROM printers WHERE user_id = ?", [admin])).toEqual([
      { name: "P1S", model: null, bed_size_x: 256, bed_size_y: 220, nozzle_diameter: 0.4, status: "free" },
    ]);
  });

  it.each([["12", 12], ["0", 1], ["45", 30], ["abc", 7], ["", 7]])("backup interval %j is %d days", (text, days) => {
    expect(backupInterval(text)).toBe(days);
  });
});

describe("profile import", () => {
  let provider: SlicerProfileProvider;
  beforeAll(() => {
    // Real files in the data folder, read back through the file facility.
    const dir = join(host.appData, "profiles", "PrusaSlicer");
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, "PLA fast.ini"), "layer_height = 0.3\nsupport = 0\nname = fast\n");
    writeFileSync(join(dir, "PETG.ini"), "temperature = 240\n");
    provider = {
      listSlicerProfiles: async (name) =>
        name === "PrusaSlicer"
          ? ["PLA fast", "PETG"].map((n) => ({ slicerName: name, kind: "filament", vendor: null, displayName: n, absolutePath: join(dir, `${n}.ini`), lastModified: 0 }))
          : [],
      readSlicerProfile: (path) => invoke<string>("fs|read_text_file", { path }),
    };
  });

  it("imports once, reports the second run as duplicates, and imports again for another account", async () => {
    const prusa = WIZARD_SLICERS[0];
    expect(await importSlicerProfiles(admin, prusa, provider)).toEqual({ imported: 2, skipped: 0, errors: [], none: false });
    expect(await importSlicerProfiles(admin, prusa, provider)).toEqual({ imported: 0, skipped: 2, errors: [], none: false });
    expect(await countRows("slicer_profiles", "user_id = ?", [admin])).toBe(2);
    const [row] = await query<{ parameters_json: string; slicer_type: string }>("SELECT parameters_json, slicer_type FROM slicer_profiles WHERE name = 'PLA fast' AND user_id = ?", [admin]);
    expect([JSON.parse(row.parameters_json), row.slicer_type]).toEqual([{ layer_height: 0.3, support: false, name: "fast" }, "prusaslicer"]);
    expect((await importSlicerProfiles(other, prusa, provider)).imported).toBe(2);
  });

  it("reports a slicer without profiles, refuses Cura and a signed-out import", async () => {
    expect((await importSlicerProfiles(admin, WIZARD_SLICERS[1], provider)).none).toBe(true);
    await expect(importSlicerProfiles(admin, WIZARD_SLICERS[4], provider)).rejects.toThrow('Slicer "Cura" is not supported by the slicer_profiles schema yet');
    await expect(importSlicerProfiles(null, WIZARD_SLICERS[0], provider)).rejects.toThrow("No authenticated user — cannot import profiles");
  });
});
