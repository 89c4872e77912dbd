// Running slicer programs from the interface: a bare name is a sidecar, any
// other path the program itself, always with an argument list (no shell).
import { readDir } from "../shell/host/fs";
import { spawn, type ChildEvent } from "../shell/host/shell";
import { parseSlicerFile } from "./slicerOutput";

export const SLICER_RUN_LIMIT_MS = 300_000;

export type SlicerType = "prusaslicer" | "bambustudio" | "anycubic";

export interface SlicerConfig {
  id: string;
  type: SlicerType;
  name: string;
  executablePath: string;
  profilesDir: string | null;
  outputDir: string | null;
  enabled: boolean;
}

export interface SlicerRunResult { success: boolean; stdout: string; stderr: string; error?: string }

export interface QuickSliceResult {
  success: boolean;
  gcodeFile?: string;
  printTimeMinutes?: number;
  filamentUsedG?: number;
  /** The printer profile the G-code says it was sliced for. */
  printerModel?: string;
  error?: string;
}

export interface SliceRequest {
  configId: string;
  stlPath: string;
  profileName?: string | null;
  /** Preset files loaded in this order (printer, print, filament); they take the place of the profile. */
  presetFiles?: string[];
}

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** A path without "/" and "\" names a sidecar shipped beside the executable. */
export const isSidecarName = (path: string) => !/[\\/]/.test(path);

/**
 * Runs the program to its end and collects its output (the facility hands
 * over lines without their breaks, so each gets "\n" back). Never throws.
 */
export async function runSlicerProcess(
  program: string, args: string[], { limitMs = SLICER_RUN_LIMIT_MS }: { limitMs?: number } = {},
): Promise<SlicerRunResult> {
  let stdout = "";
  let stderr = "";
  try {
    const code = await new Promise<number | null>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("Slicer process timed out")), limitMs);
      const onEvent = (e: ChildEvent) => {
        if (e.type === "stdout") stdout += `${e.data}\n`;
        else if (e.type === "stderr") stderr += `${e.data}\n`;
        else if (e.type === "terminated") {
          clearTimeout(timer);
          if (e.timedOut) reject(new Error("Slicer process timed out"));
          else resolve(e.code);
        }
      };
      // The host also ends the child at the limit, so nothing is left running.
      spawn(program, onEvent, { args, timeoutMs: limitMs }).catch((e) => {
        clearTimeout(timer);
        reject(e);
      });
    });
    if (code === 0) return { success: true, stdout, stderr };
    return { success: false, stdout, stderr, error: stderr || `Process exited with code ${code}` };
  } catch (e) {
    return { success: false, stdout, stderr, error: messageOf(e) };
  }
}

/** The version number in `--version`'s output, else its first 50 characters; null when the run fails. */
export function versionFromOutput(stdout: string): string | null {
  const found = /\d+\.\d+\.\d+\S*/.exec(stdout);
  if (found) return found[0];
  const trimmed = stdout.trim();
  return trimmed ? trimmed.slice(0, 50) : null;
}

export async function readSlicerVersion(config: Pick<SlicerConfig, "executablePath">, limitMs?: number): Promise<string | null> {
  const run = await runSlicerProcess(config.executablePath, ["--version"], { limitMs });
  return run.success && run.stdout ? versionFromOutput(run.stdout) : null;
}

export interface ProfileName { name: string; file: string }

/** The profile files (.ini, .json) of the configuration's folder, sorted; none on any error. */
export async function listProfileNames(config: Pick<SlicerConfig, "profilesDir">): Promise<ProfileName[]> {
  if (!config.profilesDir) return [];
  try {
    const entries = await readDir(config.profilesDir);
    return entries
      .map((e) => ({ file: e.name, name: e.name.replace(/\.(ini|json)$/, "") }))
      .filter((p) => p.name !== p.file && p.name !== "")
      .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  } catch {
    return [];
  }
}

const endsWithSeparator = (path: string) => /[\\/]$/.test(path);
const inFolder = (folder: string, name: string) => (endsWithSeparator(folder) ? folder + name : `${folder}/${name}`);

/** Where the quick slice writes its G-code: the output folder, else the STL's own folder. */
export function sliceOutputPath(stlPath: string, outputDir: string | null): string {
  const cut = Math.max(stlPath.lastIndexOf("/"), stlPath.lastIndexOf("\\"));
  const base = stlPath.slice(cut + 1).replace(/\.stl$/i, "") || "output";
  const folder = outputDir || stlPath.slice(0, cut + 1);
  return inFolder(folder, `${base}.gcode`);
}

/** The argument list of a quick slice, in the slicer's order: one "--load" per preset file, else the profile's. */
export function sliceArguments(
  config: SlicerConfig, stlPath: string, output: string, profile?: ProfileName | string | null, presetFiles: string[] = [],
): string[] {
  const args = ["--export-gcode"];
  for (const file of presetFiles) args.push("--load", file);
  if (profile && presetFiles.length === 0) {
    const name = typeof profile === "string" ? profile : profile.name;
    const file = typeof profile === "string" ? profile : profile.file;
    if (/[\\/]/.test(name)) args.push("--load", name);
    else args.push("--load", config.profilesDir ? inFolder(config.profilesDir, file) : name);
  }
  args.push("-o", output, stlPath);
  return args;
}

export async function sliceWithConfig(
  request: SliceRequest, configs: SlicerConfig[], opts: { limitMs?: number; profiles?: ProfileName[] } = {},
): Promise<QuickSliceResult> {
  try {
    const config = configs.find((c) => c.id === request.configId);
    if (!config) return { success: false, error: "Slicer configuration not found" };
    if (!config.enabled) return { success: false, error: "Slicer is disabled" };
    const output = sliceOutputPath(request.stlPath, config.outputDir);
    // A listed profile stands for the file it was listed from (with its own ending).
    const listed = request.profileName
      ? (opts.profiles ?? (await listProfileNames(config))).find((p) => p.name === request.profileName)
      : undefined;
    const profile = request.profileName ? (listed ?? request.profileName) : null;
    const run = await runSlicerProcess(config.executablePath, sliceArguments(config, request.stlPath, output, profile, request.presetFiles), opts);
    if (!run.success) return { success: false, error: run.error || "Slicing failed" };
    try {
      const meta = await parseSlicerFile(output);
      return { success: true, gcodeFile: output, printTimeMinutes: meta.printTimeMinutes, filamentUsedG: meta.filamentUsedG, printerModel: meta.printerModel };
    } catch {
      return { success: true, gcodeFile: output };
    }
  } catch (e) {
    return { success: false, error: messageOf(e) };
  }
}
