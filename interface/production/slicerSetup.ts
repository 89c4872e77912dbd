// The account's configured slicers, their detection, printer import from the
// slicers' profiles, and the one subscription to newly saved slicer files.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { invoke, listen } from "../shell/host";
import { checkPathExists } from "../shell/host/core";
import { dataDir, localDataDir } from "../shell/host/path";
import type { SlicerConfig, SlicerType } from "./slicerRuns";

export const SLICER_TYPES: SlicerType[] = ["prusaslicer", "bambustudio", "anycubic"];
export const SLICER_TYPE_LABELS: Record<SlicerType, string> = {
  prusaslicer: "PrusaSlicer", bambustudio: "Bambu Studio", anycubic: "AnycubicSlicer Next",
};

type ConfigRow = {
  id: string; type: SlicerType; name: string; executable_path: string;
  profiles_dir: string | null; output_dir: string | null; enabled: number;
};

export async function loadSlicerConfigs(userId: string): Promise<SlicerConfig[]> {
  const rows = await query<ConfigRow>(
    "SELECT id, type, name, executable_path, profiles_dir, output_dir, enabled FROM slicer_configs WHERE user_id = ? ORDER BY name",
    [userId],
  );
  return rows.map((r) => ({
    id: r.id, type: r.type, name: r.name, executablePath: r.executable_path, profilesDir: r.profiles_dir,
    outputDir: r.output_dir, enabled: r.enabled === 1,
  }));
}

/** Checks a configuration before it is stored; throws with the reason. */
export function checkSlicerConfig(config: Partial<SlicerConfig>): void {
  if (!config.type || !SLICER_TYPES.includes(config.type)) throw new Error(`Unknown slicer type: ${config.type}`);
  if (!config.name?.trim()) throw new Error("A slicer needs a name");
  if (!config.executablePath?.trim()) throw new Error("A slicer needs a program path");
}

/** Updates the account's row with that id, else inserts one; answers the id. */
export async function saveSlicerConfig(userId: string, config: Omit<SlicerConfig, "id"> & { id?: string }): Promise<string> {
  checkSlicerConfig(config);
  const values = [config.type, config.name.trim(), config.executablePath.trim(), config.profilesDir || null, config.outputDir || null, config.enabled ? 1 : 0];
  if (config.id) {
    const updated = await execute(
      "UPDATE slicer_configs SET type = ?, name = ?, executable_path = ?, profiles_dir = ?, output_dir = ?, enabled = ?, updated_at = datetime('now') WHERE id = ? AND user_id = ?",
      [...values, config.id, userId],
    );
    if (updated.rowsAffected > 0) return config.id;
  }
  const id = config.id || uuidv4();
  await execute(
    "INSERT INTO slicer_configs (id, user_id, type, name, executable_path, profiles_dir, output_dir, enabled) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
    [id, userId, ...values],
  );
  return id;
}

/** Deletes the account's row; throws when there is none, so the page can say so. */
export async function deleteSlicerConfig(userId: string, id: string): Promise<void> {
  const done = await execute("DELETE FROM slicer_configs WHERE id = ? AND user_id = ?", [id, userId]);
  if (done.rowsAffected === 0) throw new Error("Slicer configuration not found");
}

export interface Installation { name: string; exe_path: string; source?: string }
const BY_INSTALLATION = new Map<string, [SlicerType, string]>([
  ["PrusaSlicer", ["prusaslicer", "PrusaSlicer"]],
  ["OrcaSlicer", ["prusaslicer", "OrcaSlicer"]],
  ["BambuStudio", ["bambustudio", "Bambu Studio"]],
  ["AnycubicSlicerNext", ["anycubic", "AnycubicSlicer Next"]],
]);

// Where the slicers install themselves on Linux when detection finds none; LOCAL and ROAMING
// are the local and roaming data folders.
type Place = (folders: { local: string; roaming: string }) => string;
const FIXED_SLICERS: Array<{ type: SlicerType; name: string; programs: Place[]; profiles: Place[] }> = [
  {
    type: "prusaslicer", name: "PrusaSlicer",
    programs: [() => "/usr/bin/prusa-slicer", () => "/usr/local/bin/prusa-slicer", () => "/opt/PrusaSlicer/prusa-slicer"],
    profiles: [(f) => `${f.local}/PrusaSlicer/printer`, (f) => `${f.roaming}/PrusaSlicer/printer`],
  },
  {
    type: "bambustudio", name: "Bambu Studio",
    programs: [() => "/usr/bin/bambu-studio", () => "/opt/BambuStudio/bambu-studio", (f) => `${f.local}/BambuStudio/bambu-studio`],
    profiles: [(f) => `${f.roaming}/BambuStudio/system/BBL/printer`, (f) => `${f.local}/BambuStudio/system/BBL/printer`],
  },
  {
    type: "anycubic", name: "AnycubicSlicer Next",
    programs: [
      () => "/usr/bin/AnycubicSlicerNext", () => "/opt/AnycubicSlicerNext/AnycubicSlicerNext",
      (f) => `${f.local}/AnycubicSlicerNext/AnycubicSlicerNext`, (f) => `${f.local}/AnycubicSlicer/anycubic-slicer-console`,
    ],
    profiles: [
      (f) => `${f.roaming}/AnycubicSlicerNext/system/Anycubic/machine`, (f) => `${f.roaming}/AnycubicSlicer/printer`,
      (f) => `${f.local}/AnycubicSlicer/printer`,
    ],
  },
];

const newCandidate = (type: SlicerType, name: string, executablePath: string, profilesDir: string | null): SlicerConfig => ({
  id: uuidv4(), type, name, executablePath, profilesDir, outputDir: null, enabled: true,
});

export interface DetectionDeps {
  findInstallations: () => Promise<Installation[]>;
  pathExists: (path: string) => Promise<boolean>;
  folders: () => Promise<{ local: string; roaming: string }>;
}
const hostDetection: DetectionDeps = {
  findInstallations: () => invoke<Installation[]>("find_slicer_installations"),
  pathExists: checkPathExists,
  folders: async () => ({ local: await localDataDir(), roaming: await dataDir() }),
};

/** Candidate configurations: the detected installations, else the fixed places that exist. */
export async function detectSlicers(deps: DetectionDeps = hostDetection): Promise<SlicerConfig[]> {
  const found = await deps.findInstallations().catch(() => [] as Installation[]);
  const candidates = found.flatMap((i) => {
    const known = BY_INSTALLATION.get(i.name);
    return known ? [newCandidate(known[0], known[1], i.exe_path, null)] : [];
  });
  if (candidates.length > 0) return candidates;
  const folders = await deps.folders();
  for (const slicer of FIXED_SLICERS) {
    for (const program of slicer.programs) {
      const path = program(folders);
      if (await deps.pathExists(path).catch(() => false)) {
        candidates.push(newCandidate(slicer.type, slicer.name, path, slicer.profiles[0](folders)));
        break;
      }
    }
  }
  return candidates;
}

export interface ScannedPrinterProfile {
  name: string; model: string; source: string; nozzle_diameter: number | null;
  bed_size_x: number | null; bed_size_y: number | null; bed_size_z: number | null;
  nozzle_temp_max: number | null; bed_temp_max: number | null; file_path: string;
}

const BRANDS = new Map([["BambuStudio", "Bambu Lab"], ["OrcaSlicer", "Generic"], ["AnycubicSlicerNext", "Anycubic"], ["PrusaSlicer", "Prusa"]]);
export const brandForSlicerSource = (source: string): string => BRANDS.get(source) ?? "Generic";

/** One printer per scanned profile (no duplicate check, as imports always were); answers how many went in. */
export async function importSlicerPrinters(userId: string, profiles: ScannedPrinterProfile[]): Promise<number> {
  let inserted = 0;
  for (const p of profiles) {
    try {
      await execute(
        `INSERT INTO printers (id, user_id, name, model, brand, nozzle_diameter, bed_size_x, bed_size_y, bed_size_z,
           max_nozzle_temp, max_bed_temp, status, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'free', ?)`,
        [uuidv4(), userId, p.name, p.model, brandForSlicerSource(p.source), p.nozzle_diameter, p.bed_size_x, p.bed_size_y,
          p.bed_size_z, p.nozzle_temp_max, p.bed_temp_max, `Imported from ${p.source} (${p.file_path})`],
      );
      inserted += 1;
    } catch (e) {
      console.error(`Failed to import printer "${p.name}":`, e);
    }
  }
  return inserted;
}

export interface NewSlicerFile { path: string; extension: string; fileName: string }

export function describeNewFile(path: string): NewSlicerFile {
  const fileName = path.replace(/\\/g, "/").split("/").pop() ?? "";
  const dot = fileName.lastIndexOf(".");
  return { path, fileName, extension: (dot < 0 ? fileName : fileName.slice(dot + 1)).toLowerCase() };
}

// One subscription for the whole run, however often the page is opened: a
// second one would report every file twice.
const fileHandlers = new Set<(file: NewSlicerFile) => void>();
let subscribed: Promise<unknown> | null = null;
const watchedFolders = new Set<string>();

/** Passes each newly saved slicer file on; the returned function stops this handler only. */
export async function onNewSlicerFile(handler: (file: NewSlicerFile) => void): Promise<() => void> {
  fileHandlers.add(handler);
  subscribed ??= listen<string>("slicer://new-file", (path) => {
    const file = describeNewFile(String(path));
    for (const h of fileHandlers) h(file);
  }).catch((e) => {
    subscribed = null;
    throw e;
  });
  await subscribed;
  return () => fileHandlers.delete(handler);
}

/** Starts the host's watch of the folder once per run. */
export async function watchSlicerFolder(folder: string): Promise<void> {
  if (watchedFolders.has(folder)) return;
  await invoke<null>("watch_gcode_directory", { directory: folder });
  watchedFolders.add(folder);
}

export const isWatchingFolder = (folder: string) => watchedFolders.has(folder);
