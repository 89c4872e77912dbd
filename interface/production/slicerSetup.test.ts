// Configured slicers, detection, printer import and the folder watch against a
// real headless host: every row by account, one report per new file.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import {
  brandForSlicerSource, deleteSlicerConfig, describeNewFile, detectSlicers, importSlicerPrinters, loadSlicerConfigs,
  onNewSlicerFile, saveSlicerConfig, watchSlicerFolder, type Installation, type ScannedPrinterProfile,
} from "./slicerSetup";

const folders = async () => ({ local: "/home/u/.local/share", roaming: "/home/u/.config" });
const detect = (found: Installation[] | Error, existing: string[] = []) =>
  detectSlicers({
    findInstallations: async () => { if (found instanceof Error) throw found; return found; },
    pathExists: async (p) => existing.includes(p),
    folders,
  });
const summary = (list: Awaited<ReturnType<typeof detectSlicers>>) => list.map((c) => [c.type, c.name, c.executablePath, c.profilesDir]);

describe("slicer detection", () => {
  it("maps installations by name; Cura is never offered and Orca gets the PrusaSlicer type", async () => {
    const list = await detect([
      { name: "Cura", exe_path: "/usr/bin/cura" },
      { name: "OrcaSlicer", exe_path: "/opt/orca/orca-slicer" },
      { name: "PrusaSlicer", exe_path: "/usr/bin/prusa-slicer" },
      { name: "BambuStudio", exe_path: "/usr/bin/bambu-studio" },
      { name: "AnycubicSlicerNext", exe_path: "/opt/a/AnycubicSlicerNext" },
    ]);
    expect(summary(list)).toEqual([
      ["prusaslicer", "OrcaSlicer", "/opt/orca/orca-slicer", null],
      ["prusaslicer", "PrusaSlicer", "/usr/bin/prusa-slicer", null],
      ["bambustudio", "Bambu Studio", "/usr/bin/bambu-studio", null],
      ["anycubic", "AnycubicSlicer Next", "/opt/a/AnycubicSlicerNext", null],
    ]);
    expect(new Set(list.map((c) => c.id)).size).toBe(4);
    expect(list.every((c) => c.enabled && c.outputDir === null)).toBe(true);
  });

  it.each<[string, Installation[] | Error, string[], unknown[]]>([
    ["nothing anywhere", [], [], []],
    ["a failing detection and nothing in place", new Error("boom"), [], []],
    ["only Cura, with PrusaSlicer in its second place", [{ name: "Cura", exe_path: "/c" }], ["/usr/local/bin/prusa-slicer"],
      [["prusaslicer", "PrusaSlicer", "/usr/local/bin/prusa-slicer", "/home/u/.local/share/PrusaSlicer/printer"]]],
    ["both Bambu places: the first wins", [], ["/opt/BambuStudio/bambu-studio", "/home/u/.local/share/BambuStudio/bambu-studio"],
      [["bambustudio", "Bambu Studio", "/opt/BambuStudio/bambu-studio", "/home/u/.config/BambuStudio/system/BBL/printer"]]],
    ["Anycubic in the local folder", [], ["/home/u/.local/share/AnycubicSlicer/anycubic-slicer-console"],
      [["anycubic", "AnycubicSlicer Next", "/home/u/.local/share/AnycubicSlicer/anycubic-slicer-console", "/home/u/.config/AnycubicSlicerNext/system/Anycubic/machine"]]],
  ])("fixed places after %s", async (_, found, existing, expected) => {
    expect(summary(await detect(found, existing))).toEqual(expected);
  });

  it.each([
    ["BambuStudio", "Bambu Lab"], ["OrcaSlicer", "Generic"], ["AnycubicSlicerNext", "Anycubic"], ["PrusaSlicer", "Prusa"],
    ["Cura", "Generic"], ["toString", "Generic"],
  ])("printers imported from %s get the brand %s", (source, brand) => {
    expect(brandForSlicerSource(source)).toBe(brand);
  });

  it.each([
    ["C:\\out\\Part.GCODE", "Part.GCODE", "gcode"],
    ["/out/plate.3mf", "plate.3mf", "3mf"],
    ["/out/README", "README", "readme"],
  ])("a new file %s is %s with extension %s", (path, fileName, extension) => {
    expect(describeNewFile(path)).toEqual({ path, fileName, extension });
  });
});

describe.skipIf(!hostAvailable())(`slicer configurations in the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let me: string;
  let other: string;
  let watched: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    me = await insertUser("slicer-me");
    other = await insertUser("slicer-other");
    watched = mkdtempSync(join(tmpdir(), "quorvane-watch-"));
  }, 60_000);
  afterAll(async () => {
    await host?.stop();
    rmSync(watched, { recursive: true, force: true });
  });
  const base = { type: "prusaslicer" as const, executablePath: "prusa-slicer-console", profilesDir: "", outputDir: "", enabled: true };

  it("saves, updates, lists by name and deletes only the account's own rows", async () => {
    const b = await saveSlicerConfig(me, { ...base, name: "B slicer" });
    const a = await saveSlicerConfig(me, { ...base, name: "A slicer", enabled: false, outputDir: "/out" });
    await saveSlicerConfig(other, { ...base, name: "Theirs" });
    expect((await loadSlicerConfigs(me)).map((c) => [c.name, c.enabled, c.profilesDir, c.outputDir])).toEqual([
      ["A slicer", false, null, "/out"], ["B slicer", true, null, null],
    ]);
    // Another account's id is neither updated nor taken over.
    const theirs = (await loadSlicerConfigs(other))[0];
    await expect(saveSlicerConfig(me, { ...base, id: theirs.id, name: "Taken" })).rejects.toThrow();
    expect((await loadSlicerConfigs(other))[0].name).toBe("Theirs");

    await saveSlicerConfig(me, { ...base, id: b, name: "B renamed", type: "bambustudio" });
    expect((await loadSlicerConfigs(me)).find((c) => c.id === b)).toMatchObject({ name: "B renamed", type: "bambustudio" });

    await expect(deleteSlicerConfig(me, theirs.id)).rejects.toThrow(/not found/);
    await deleteSlicerConfig(me, a);
    expect((await loadSlicerConfigs(me)).map((c) => c.name)).toEqual(["B renamed"]);
    expect(await loadSlicerConfigs(other)).toHaveLength(1);
  });

  it.each([
    [{ name: "  " }, /needs a name/],
    [{ executablePath: "" }, /program path/],
    [{ type: "cura" }, /Unknown slicer type/],
  ])("refuses %j and stores nothing", async (change, reason) => {
    const before = await loadSlicerConfigs(me);
    await expect(saveSlicerConfig(me, { ...base, name: "X", ...change } as never)).rejects.toThrow(reason);
    expect(await loadSlicerConfigs(me)).toEqual(before);
  });

  it("imports each scanned profile as a printer; a failing insert is skipped and not counted", async () => {
    const profile = (name: string | null, source: string): ScannedPrinterProfile => ({
      name: name as string, model: "MK4", source, nozzle_diameter: 0.4, bed_size_x: 250, bed_size_y: 210, bed_size_z: 220,
      nozzle_temp_max: 290, bed_temp_max: 120, file_path: `/p/${name}.ini`,
    });
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const count = await importSlicerPrinters(me, [profile("One", "PrusaSlicer"), profile(null, "OrcaSlicer"), profile("Three", "BambuStudio")]);
    const logged = errors.mock.calls.map((c) => c[0]);
    errors.mockRestore();
    expect(count).toBe(2);
    expect(logged).toEqual(['Failed to import printer "null":']);
    const rows = await query("SELECT name, brand, model, nozzle_diameter, bed_size_x, max_nozzle_temp, max_bed_temp, status, notes FROM printers WHERE user_id = ? ORDER BY name", [me]);
    expect(rows).toEqual([
      { name: "One", brand: "Prusa", model: "MK4", nozzle_diameter: 0.4, bed_size_x: 250, max_nozzle_temp: 290, max_bed_temp: 120, status: "free", notes: "Imported from PrusaSlicer (/p/One.ini)" },
      { name: "Three", brand: "Bambu Lab", model: "MK4", nozzle_diameter: 0.4, bed_size_x: 250, max_nozzle_temp: 290, max_bed_temp: 120, status: "free", notes: "Imported from BambuStudio (/p/Three.ini)" },
    ]);
  });

  it("watching a folder twice and subscribing twice in turn reports each new file once", async () => {
    const seen: string[] = [];
    const stopFirst = await onNewSlicerFile((f) => seen.push(`first ${f.fileName}`));
    await watchSlicerFolder(watched);
    stopFirst(); // the page was left
    const stopSecond = await onNewSlicerFile((f) => seen.push(`second ${f.fileName}`));
    await watchSlicerFolder(watched);
    const arrived = (name: string) => vi.waitUntil(() => seen.includes(`second ${name}`), { timeout: 15_000, interval: 100 });
    // The host's watcher takes its first listing after the call returns; a file saved before
    // that counts as already there. Probe files until one is reported.
    let probe = 0;
    await vi.waitUntil(() => {
      writeFileSync(join(watched, `probe-${++probe}.gcode`), "G1");
      return seen.some((line) => line.startsWith("second probe-"));
    }, { timeout: 15_000, interval: 500 });
    await arrived(`probe-${probe}.gcode`);
    seen.length = 0;
    writeFileSync(join(watched, "a.gcode"), "G1");
    await arrived("a.gcode");
    writeFileSync(join(watched, "notes.txt"), "x");
    writeFileSync(join(watched, "b.stl"), "solid");
    await arrived("b.stl");
    stopSecond();
    expect(seen).toEqual(["second a.gcode", "second b.stl"]);
  });

  it("a folder that does not exist is refused", async () => {
    await expect(watchSlicerFolder(join(watched, "missing"))).rejects.toThrow(/does not exist/);
  });
});
