// The presets a quick slice can load (printer, print, filament), gathered from
// what the wizard imported, what the slicer keeps in its own data folder and the
// configuration's profiles folder; and the preset that is a printer's own.
import { execute, query } from "../shell/data/db";
import { listSlicerProfiles, profileKindOfPath, type SlicerProfileFile } from "./slicerProfileProvider";
import { listProfileNames, type SlicerConfig } from "./slicerRuns";

/** In the order the slicer loads them: later files override earlier ones. */
export const PRESET_KINDS = ["printer", "print", "filament"] as const;
export type PresetKind = (typeof PRESET_KINDS)[number];

export interface SlicePreset {
  kind: PresetKind;
  name: string;
  path: string;
  /** The account's stored profile row, when the preset was imported. */
  storedId: string | null;
  /** The printer the stored row belongs to. */
  printerId: string | null;
}

export type PresetChoice = Partial<Record<PresetKind, SlicePreset | null>>;

const KIND_OF: Record<string, PresetKind> = { printer: "printer", process: "print", filament: "filament" };
// The type the wizard stores a slicer's imported profiles under.
const STORED_TYPE: Record<string, string> = {
  PrusaSlicer: "prusaslicer", OrcaSlicer: "orcaslicer", AnycubicSlicerNext: "orcaslicer", BambuStudio: "bambustudio",
};

/** The slicer a configuration runs, by the names the profile folders and stored profiles use. */
export function slicerNameOf(config: Pick<SlicerConfig, "type" | "name" | "executablePath">): string {
  if (config.type === "bambustudio") return "BambuStudio";
  if (config.type === "anycubic") return "AnycubicSlicerNext";
  return /orca/i.test(`${config.name} ${config.executablePath}`) ? "OrcaSlicer" : "PrusaSlicer";
}

// Copies of presets the slicer keeps for itself (configuration snapshots, caches) are not presets to choose.
const isOwnCopy = (path: string) => /(^|[\\/])(snapshots|cache)[\\/]/i.test(path);

export interface PresetSources {
  stored(userId: string, profileType: string): Promise<Array<{ id: string; name: string; file_path: string; printer_id: string | null }>>;
  slicerFiles(slicerName: string): Promise<SlicerProfileFile[]>;
  folderFiles(config: SlicerConfig): Promise<Array<{ name: string; path: string }>>;
}

const inFolder = (folder: string, name: string) => (/[\\/]$/.test(folder) ? folder + name : `${folder}/${name}`);

export const hostPresetSources: PresetSources = {
  stored: (userId, profileType) => query(
    "SELECT id, name, file_path, printer_id FROM slicer_profiles WHERE user_id = ? AND slicer_type = ? ORDER BY name", [userId, profileType]),
  slicerFiles: (slicerName) => listSlicerProfiles(slicerName),
  folderFiles: async (config) => (await listProfileNames(config)).map((p) => ({ name: p.name, path: inFolder(config.profilesDir!, p.file) })),
};

/**
 * Every preset of the configuration's slicer, one per file: the stored ones first (they can be
 * a printer's own), then the slicer's own files, then the profiles folder's (a file there outside
 * a kind folder counts as a printer preset, which may carry every setting). By kind, then name.
 */
export async function loadSlicePresets(userId: string, config: SlicerConfig, sources: PresetSources = hostPresetSources): Promise<SlicePreset[]> {
  const slicer = slicerNameOf(config);
  const profileType = STORED_TYPE[slicer] ?? null;
  const [stored, files, folder] = await Promise.all([
    profileType ? sources.stored(userId, profileType).catch(() => []) : Promise.resolve([]),
    sources.slicerFiles(slicer).catch(() => []),
    sources.folderFiles(config).catch(() => []),
  ]);
  const presets: SlicePreset[] = [];
  const seen = new Set<string>();
  const add = (preset: SlicePreset | null) => {
    if (!preset || seen.has(preset.path) || isOwnCopy(preset.path)) return;
    seen.add(preset.path);
    presets.push(preset);
  };
  const kindOf = (path: string) => KIND_OF[profileKindOfPath(path) ?? ""] ?? null;
  for (const row of stored) {
    const kind = kindOf(row.file_path);
    add(kind && { kind, name: row.name, path: row.file_path, storedId: row.id, printerId: row.printer_id });
  }
  for (const file of files) {
    const kind = KIND_OF[file.kind] ?? null;
    add(kind && { kind, name: file.displayName, path: file.absolutePath, storedId: null, printerId: null });
  }
  for (const file of folder) add({ kind: kindOf(file.path) ?? "printer", name: file.name, path: file.path, storedId: null, printerId: null });
  const order = (p: SlicePreset) => PRESET_KINDS.indexOf(p.kind);
  return presets.sort((a, b) => order(a) - order(b) || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

export interface PresetPrinter { id: string; name: string; model: string | null; default_profile_id: string | null; [key: string]: unknown }

export const loadPresetPrinter = async (userId: string, printerId: string): Promise<PresetPrinter | null> =>
  (await query<PresetPrinter>("SELECT id, name, model, default_profile_id FROM printers WHERE id = ? AND user_id = ?", [printerId, userId]))[0] ?? null;

/**
 * The printer's own printer preset: the profile stored as its default, else a stored profile
 * that belongs to it, else the preset named as the printer or its model.
 */
export function printerPresetOf(printer: PresetPrinter, presets: SlicePreset[]): SlicePreset | null {
  const machines = presets.filter((p) => p.kind === "printer");
  const named = (text: string | null) => {
    const wanted = text?.trim().toLowerCase();
    return wanted ? machines.find((p) => p.name.trim().toLowerCase() === wanted) : undefined;
  };
  return machines.find((p) => p.storedId !== null && p.storedId === printer.default_profile_id)
    ?? machines.find((p) => p.printerId === printer.id)
    ?? named(printer.name) ?? named(printer.model) ?? null;
}

/** The stored printer preset becomes the printer's default, for its next slices. */
export async function rememberPrinterPreset(userId: string, printerId: string, preset: SlicePreset): Promise<void> {
  if (!preset.storedId || preset.kind !== "printer") return;
  await execute(
    `UPDATE printers SET default_profile_id = ?, updated_at = datetime('now')
      WHERE id = ? AND user_id = ? AND COALESCE(default_profile_id, '') <> ? AND EXISTS (SELECT 1 FROM slicer_profiles WHERE id = ? AND user_id = ?)`,
    [preset.storedId, printerId, userId, preset.storedId, preset.storedId, userId],
  );
}

/** The files to load, in the slicer's order. */
export const presetFiles = (choice: PresetChoice): string[] =>
  PRESET_KINDS.flatMap((kind) => (choice[kind] ? [choice[kind]!.path] : []));
