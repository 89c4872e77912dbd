// The profile files that the slicers keep in their per-user data folders, found
// and classified (printer, filament, process) without writing anything.
import { exists, readDir, readTextFile, stat } from "../shell/host/fs";
import { dataDir, join, localDataDir } from "../shell/host/path";

export type SlicerProfileKind = "printer" | "filament" | "process";

export interface SlicerProfileFile {
  slicerName: string;
  kind: SlicerProfileKind;
  vendor: string | null;
  displayName: string;
  absolutePath: string;
  lastModified: number;
}

interface SlicerFolders { data: string; local?: string; defaultVendor: string }

const SLICER_FOLDERS: Record<string, SlicerFolders> = {
  PrusaSlicer: { data: "PrusaSlicer", defaultVendor: "Prusa Research" },
  OrcaSlicer: { data: "OrcaSlicer", defaultVendor: "Generic" },
  BambuStudio: { data: "BambuStudio", defaultVendor: "Bambu Lab" },
  AnycubicSlicerNext: { data: "AnycubicSlicerNext", local: "AnycubicSlicerNext", defaultVendor: "Anycubic" },
  Cura: { data: "cura", local: "cura", defaultVendor: "Ultimaker" },
};

const KIND_FOLDERS: Record<string, SlicerProfileKind> = {
  printer: "printer", machine: "printer", machines: "printer", definitions: "printer", extruders: "printer",
  filament: "filament", filaments: "filament", material: "filament", materials: "filament",
  process: "process", print: "process", quality: "process", quality_changes: "process",
};

const PROFILE_EXTENSIONS = new Set([".ini", ".cfg", ".json"]);
export const MAX_PROFILE_DEPTH = 8;

const log = (line: string) => console.warn(`[slicerProfileProvider] ${line}`);
const pieces = (path: string) => path.replace(/\\/g, "/").split("/").filter(Boolean);
const own = <T>(table: Record<string, T>, key: string): T | undefined =>
  Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

export function profileKindOfFolder(name: string): SlicerProfileKind | null {
  return own(KIND_FOLDERS, name.toLowerCase()) ?? null;
}

/** The kind of the nearest kind folder on the path (the file's own name counts too). */
export function profileKindOfPath(path: string): SlicerProfileKind | null {
  const parts = pieces(path);
  for (let i = parts.length - 1; i >= 0; i--) {
    const kind = profileKindOfFolder(parts[i]);
    if (kind) return kind;
  }
  return null;
}

/** The folder just above the nearest kind folder, unless it is "user", "system" or the slicer itself. */
export function profileVendor(path: string, slicerName: string): string | null {
  const parts = pieces(path);
  const folders = own(SLICER_FOLDERS, slicerName);
  const fallback = folders?.defaultVendor ?? null;
  for (let i = parts.length - 1; i >= 0; i--) {
    if (!profileKindOfFolder(parts[i])) continue;
    const before = parts[i - 1];
    if (!before) return fallback;
    const lower = before.toLowerCase();
    if (lower === "user" || lower === "system" || before === slicerName || before === folders?.data) return fallback;
    return before;
  }
  return fallback;
}

export async function describeProfileFile(
  slicerName: string, path: string, fileName: string, inherited: SlicerProfileKind | null,
): Promise<SlicerProfileFile | null> {
  const dot = fileName.lastIndexOf(".");
  if (dot < 0 || !PROFILE_EXTENSIONS.has(fileName.slice(dot).toLowerCase())) return null;
  const kind = inherited ?? profileKindOfPath(path);
  if (!kind) return null;
  let mtime: number;
  try {
    mtime = (await stat(path)).mtime;
  } catch (error) {
    log(`stat('${path}') failed: ${error}`);
    return null;
  }
  return {
    slicerName, kind, vendor: profileVendor(path, slicerName), displayName: fileName.slice(0, dot), absolutePath: path,
    lastModified: Number.isFinite(mtime) && mtime >= 0 ? mtime : 0,
  };
}

export async function walkProfileFolder(
  slicerName: string, folder: string, inherited: SlicerProfileKind | null, depth: number, out: SlicerProfileFile[],
): Promise<void> {
  if (depth > MAX_PROFILE_DEPTH) return;
  let entries;
  try {
    entries = await readDir(folder);
  } catch (error) {
    log(`readDir('${folder}') failed: ${error}`);
    return;
  }
  await Promise.all(entries.map(async (entry) => {
    if (!entry.name || entry.name.startsWith(".")) return;
    let path: string;
    try {
      path = await join(folder, entry.name);
    } catch {
      return;
    }
    if (entry.isDirectory) {
      await walkProfileFolder(slicerName, path, profileKindOfFolder(entry.name) ?? inherited, depth + 1, out);
    } else if (entry.isFile) {
      const record = await describeProfileFile(slicerName, path, entry.name, inherited);
      if (record) out.push(record);
    }
  }));
}

async function profileRoots(slicerName: string): Promise<string[]> {
  const folders = own(SLICER_FOLDERS, slicerName);
  const roots: string[] = [];
  const add = async (which: "dataDir" | "localDataDir", base: () => Promise<string>, folder: string | undefined) => {
    try {
      if (!folder) throw new Error("no data folder is known for this slicer");
      const root = await join(await base(), folder);
      if (!roots.includes(root)) roots.push(root);
    } catch (error) {
      log(`Cannot resolve ${which} for ${slicerName}: ${error}`);
    }
  };
  await add("dataDir", dataDir, folders?.data);
  if (folders?.local) await add("localDataDir", localDataDir, folders.local);
  return roots;
}

/** Every profile file of the slicer, sorted by path; never fails (problems are logged and skipped). */
export async function listSlicerProfiles(slicerName: string): Promise<SlicerProfileFile[]> {
  const out: SlicerProfileFile[] = [];
  for (const root of await profileRoots(slicerName)) {
    let present: boolean;
    try {
      present = await exists(root);
    } catch (error) {
      log(`exists('${root}') failed for ${slicerName}: ${error}`);
      continue;
    }
    if (present) await walkProfileFolder(slicerName, root, null, 0, out);
  }
  return out.sort((a, b) => (a.absolutePath < b.absolutePath ? -1 : a.absolutePath > b.absolutePath ? 1 : 0));
}

export const readSlicerProfile = (path: string): Promise<string> => readTextFile(path);

export const slicerProfileProvider = { listSlicerProfiles, readSlicerProfile };
