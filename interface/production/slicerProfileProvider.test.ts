// The profile provider on fixture folders in the host's temporary home: kinds,
// vendors, skipped files, the depth limit and both Cura folders.
import { mkdirSync, utimesSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { dataDir, localDataDir } from "../shell/host/path";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { listSlicerProfiles, profileKindOfPath, profileVendor, readSlicerProfile } from "./slicerProfileProvider";

describe("profile kind and vendor from a path", () => {
  it.each([
    ["/d/PrusaSlicer/printer/MK4.ini", "PrusaSlicer", "printer", "Prusa Research"],
    ["/d/OrcaSlicer/system/BBL/machine/X1C.json", "OrcaSlicer", "printer", "BBL"],
    ["/d/OrcaSlicer/user/default/machine/Printer.json", "OrcaSlicer", "printer", "default"],
    ["/d/OrcaSlicer/user/machine/P.json", "OrcaSlicer", "printer", "Generic"],
    ["/d/OrcaSlicer/SYSTEM/machine/P.json", "OrcaSlicer", "printer", "Generic"],
    ["C:\\Users\\a\\cura\\5.7\\quality_changes\\fine.cfg", "Cura", "process", "5.7"],
    ["/d/cura/materials/pla.cfg", "Cura", "filament", "Ultimaker"],
    // The nearest kind folder wins, and the piece just before it is the vendor even when it is a kind name.
    ["/d/PrusaSlicer/Acme/filament/print/x.ini", "PrusaSlicer", "process", "filament"],
    ["/d/BambuStudio/BambuStudio/process/x.json", "BambuStudio", "process", "Bambu Lab"],
    ["/d/x/notes.ini", "PrusaSlicer", null, "Prusa Research"],
    ["/d/x/printer", "Unknown", "printer", "x"],
    ["printer", "Unknown", "printer", null],
  ])("%s (%s): kind %s, vendor %s", (path, slicer, kind, vendor) => {
    expect(profileKindOfPath(path)).toBe(kind);
    expect(profileVendor(path, slicer)).toBe(vendor);
  });
});

describe.skipIf(!hostAvailable())(`slicer profiles in the data folders (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let data: string;
  let local: string;
  const file = (path: string, text = "key = value\n") => {
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, text);
  };
  beforeAll(async () => {
    host = await startHeadlessHost();
    data = await dataDir();
    local = await localDataDir();
  }, 60_000);
  afterAll(async () => host?.stop());
  const summary = (records: Awaited<ReturnType<typeof listSlicerProfiles>>) =>
    records.map((r) => [r.kind, r.vendor, r.displayName, r.absolutePath.slice(data.length + 1)]);

  it("PrusaSlicer: three kinds with the default vendor; other files, hidden entries and deep folders are left out", async () => {
    const root = join(data, "PrusaSlicer");
    file(join(root, "printer/MK4.ini"));
    file(join(root, "filament/PLA.ini"));
    file(join(root, "print/0.2mm.ini"));
    file(join(root, "printer/README.txt"));
    file(join(root, "notes.ini"));
    file(join(root, "printer/.hidden.ini"));
    file(join(root, ".cache/printer/cached.ini"));
    file(join(root, "printer/NOEXT"));
    // Folders 1..8 below the root are read; the ninth is not.
    file(join(root, "d1/d2/d3/d4/d5/d6/d7/printer/deep8.ini"));
    file(join(root, "d1/d2/d3/d4/d5/d6/d7/d8/printer/deep9.ini"));
    utimesSync(join(root, "printer/MK4.ini"), 1_700_000_000, 1_700_000_000);

    const records = await listSlicerProfiles("PrusaSlicer");
    expect(summary(records)).toEqual([
      ["printer", "d7", "deep8", "PrusaSlicer/d1/d2/d3/d4/d5/d6/d7/printer/deep8.ini"],
      ["filament", "Prusa Research", "PLA", "PrusaSlicer/filament/PLA.ini"],
      ["process", "Prusa Research", "0.2mm", "PrusaSlicer/print/0.2mm.ini"],
      ["printer", "Prusa Research", "MK4", "PrusaSlicer/printer/MK4.ini"],
    ]);
    expect(records.every((r) => r.slicerName === "PrusaSlicer")).toBe(true);
    expect(records.find((r) => r.displayName === "MK4")?.lastModified).toBe(1_700_000_000_000);
    expect(await readSlicerProfile(records[1].absolutePath)).toBe("key = value\n");
  });

  it("OrcaSlicer: the folder before the kind folder is the vendor unless it is user or system", async () => {
    const root = join(data, "OrcaSlicer");
    file(join(root, "system/BBL/machine/X1C.json"), "{}");
    file(join(root, "user/default/machine/Printer.json"), "{}");
    file(join(root, "user/filament/Mine.JSON"), "{}");
    expect(summary(await listSlicerProfiles("OrcaSlicer"))).toEqual([
      ["printer", "BBL", "X1C", "OrcaSlicer/system/BBL/machine/X1C.json"],
      ["printer", "default", "Printer", "OrcaSlicer/user/default/machine/Printer.json"],
      ["filament", "Generic", "Mine", "OrcaSlicer/user/filament/Mine.JSON"],
    ]);
  });

  it("Cura: both the roaming and the local folder are walked", async () => {
    file(join(data, "cura/5.7/definitions/roaming.def.json"), "{}");
    file(join(local, "cura/5.7/materials/local.xml.cfg"));
    const records = await listSlicerProfiles("Cura");
    expect(records.map((r) => [r.kind, r.displayName, r.absolutePath]).sort()).toEqual([
      ["filament", "local.xml", join(local, "cura/5.7/materials/local.xml.cfg")],
      ["printer", "roaming.def", join(data, "cura/5.7/definitions/roaming.def.json")],
    ].sort());
  });

  it("a missing folder or an unknown slicer answers an empty list; the unknown one is logged", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    try {
      expect(await listSlicerProfiles("BambuStudio")).toEqual([]);
      expect(warn).not.toHaveBeenCalled();
      expect(await listSlicerProfiles("NoSuchSlicer")).toEqual([]);
      expect(warn.mock.calls.map((c) => String(c[0]))).toEqual([
        expect.stringMatching(/^\[slicerProfileProvider\] Cannot resolve dataDir for NoSuchSlicer: /),
      ]);
    } finally {
      warn.mockRestore();
    }
  });

  it("a profile outside the slicer folders is not read", async () => {
    file(join(host.home, "elsewhere/printer/x.ini"));
    await expect(readSlicerProfile(join(host.home, "elsewhere/printer/x.ini"))).rejects.toThrow();
  });
});
