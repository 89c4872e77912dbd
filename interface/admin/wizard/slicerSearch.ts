// Where the wizard looks for installed slicers: the core's search first, then a
// search of the usual install folders over an injected existence test.

export interface SlicerEntry {
  name: string;
  label: string;
  /** The type stored with imported profiles; none for slicers whose profiles are not imported. */
  profileType: "prusaslicer" | "orcaslicer" | "bambustudio" | null;
  executables: string[];
  folders: string[];
  profileFolder: string;
  /** Executable names accepted when the slicer is pointed at by hand. */
  manualNames: string[];
}

export const WIZARD_SLICERS: SlicerEntry[] = [
  {
    name: "PrusaSlicer", label: "PrusaSlicer", profileType: "prusaslicer",
    executables: ["prusa-slicer.exe", "prusa-slicer-console.exe", "PrusaSlicer.exe"],
    folders: ["Prusa3D\\PrusaSlicer", "Prusa3D", "PrusaSlicer", "Prusa Research\\PrusaSlicer"],
    profileFolder: "PrusaSlicer",
    manualNames: ["prusa-slicer.exe", "prusa-slicer-console.exe", "PrusaSlicer.exe"],
  },
  {
    name: "OrcaSlicer", label: "OrcaSlicer", profileType: "orcaslicer",
    executables: ["orca-slicer.exe", "orca-slicer-console.exe", "OrcaSlicer.exe"],
    folders: ["OrcaSlicer", "Orca Slicer"],
    profileFolder: "OrcaSlicer",
    manualNames: ["orca-slicer.exe", "OrcaSlicer.exe"],
  },
  {
    name: "BambuStudio", label: "Bambu Studio", profileType: "bambustudio",
    executables: ["bambu-studio.exe", "BambuStudio.exe"],
    folders: ["Bambu Studio", "BambuStudio"],
    profileFolder: "BambuStudio",
    manualNames: ["bambu-studio.exe", "BambuStudio.exe"],
  },
  {
    name: "AnycubicSlicerNext", label: "Anycubic Slicer Next", profileType: "orcaslicer",
    executables: ["AnycubicSlicerNext.exe", "anycubic-slicer-next.exe", "AnycubicSlicer.exe"],
    folders: ["AnycubicSlicerNext", "Anycubic Slicer Next", "AnycubicSlicer", "Anycubic\\AnycubicSlicerNext"],
    profileFolder: "AnycubicSlicerNext",
    manualNames: ["AnycubicSlicerNext.exe", "AnycubicSlicer.exe"],
  },
  {
    name: "Cura", label: "Ultimaker Cura", profileType: null,
    executables: ["Ultimaker-Cura.exe", "UltiMaker-Cura.exe", "Cura.exe"],
    folders: ["Ultimaker Cura", "UltiMaker Cura", "cura"],
    profileFolder: "cura",
    manualNames: ["Ultimaker-Cura.exe", "UltiMaker-Cura.exe", "Cura.exe"],
  },
];

export interface KnownFolders {
  home: string;
  programFiles: string;
  programFilesX86: string;
  localData: string;
  roamingData: string;
}

/** The four folders, each replaced by its environment variable when that is set. */
export function knownFolders(home: string | null, env: Record<string, string>): KnownFolders {
  const h = (home ?? "").replace(/[\\/]+$/, "") || "C:\\Users\\Default";
  return {
    home: h,
    programFiles: env.PROGRAMFILES || "C:\\Program Files",
    programFilesX86: env["PROGRAMFILES(X86)"] || "C:\\Program Files (x86)",
    localData: env.LOCALAPPDATA || `${h}\\AppData\\Local`,
    roamingData: env.APPDATA || `${h}\\AppData\\Roaming`,
  };
}

export interface FoundSlicer {
  name: string;
  path: string;
  profileFolder: string;
}

/** Every candidate path of a slicer, in search order. */
export function fallbackCandidates(slicer: SlicerEntry, folders: KnownFolders): string[] {
  const roots = [folders.programFiles, folders.programFilesX86, `${folders.localData}\\Programs`, `${folders.home}\\AppData\\Local\\Programs`];
  return roots.flatMap((root) => slicer.folders.flatMap((folder) => slicer.executables.map((exe) => `${root}\\${folder}\\${exe}`)));
}

/** The fallback search: the first existing candidate per slicer (a failing test counts as absent). */
export async function fallbackSearch(
  folders: KnownFolders,
  exists: (path: string) => Promise<boolean>,
  slicers: SlicerEntry[] = WIZARD_SLICERS,
): Promise<FoundSlicer[]> {
  const found: FoundSlicer[] = [];
  for (const slicer of slicers) {
    for (const path of fallbackCandidates(slicer, folders)) {
      const hit = await exists(path).catch(() => false);
      if (hit) {
        found.push({ name: slicer.name, path, profileFolder: `${folders.roamingData}\\${slicer.profileFolder}` });
        break;
      }
    }
  }
  return found;
}

/** The core's finds, the first per name. */
export function coreFinds(results: Array<{ name?: unknown; exe_path?: unknown }>, folders: KnownFolders): FoundSlicer[] {
  const seen = new Set<string>();
  const out: FoundSlicer[] = [];
  for (const r of results) {
    const name = typeof r.name === "string" ? r.name : "";
    if (!name || seen.has(name)) continue;
    seen.add(name);
    const entry = WIZARD_SLICERS.find((s) => s.name === name);
    out.push({ name, path: String(r.exe_path ?? ""), profileFolder: `${folders.roamingData}\\${entry?.profileFolder ?? name}` });
  }
  return out;
}

/** A hand-picked file that does not look like the slicer: its name, the slicer and the names expected. */
export interface ManualPathProblem {
  file: string;
  slicer: string;
  names: string;
}

/**
 * Whether a hand-picked file looks like the slicer. On Linux the programs carry
 * no ".exe", so the accepted names also count without it.
 */
export function manualPathProblem(slicer: SlicerEntry, path: string): ManualPathProblem | null {
  const file = (path.split(/[\\/]/).pop() ?? "").toLowerCase();
  const accepted = slicer.manualNames.flatMap((n) => [n.toLowerCase(), n.toLowerCase().replace(/\.exe$/, "")]);
  if (accepted.includes(file)) return null;
  return { file, slicer: slicer.name, names: slicer.manualNames.join(", ") };
}
