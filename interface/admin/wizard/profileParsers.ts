// Slicer profile texts read into flat maps of entries, and printer (machine)
// profiles read into the record the first-printer step offers. Pure functions.

export type ProfileValue = string | number | boolean;
export type ProfileEntries = Record<string, ProfileValue>;

/** "true"/"1" and "false"/"0" become booleans, a finite number a number, anything else stays text. */
export function profileValue(text: string): ProfileValue {
  if (text === "true" || text === "1") return true;
  if (text === "false" || text === "0") return false;
  if (text !== "" && Number.isFinite(Number(text))) return Number(text);
  return text;
}

function keyValue(line: string): [string, string] | null {
  const at = line.indexOf("=");
  if (at < 1) return null;
  return [line.slice(0, at).trim(), line.slice(at + 1).trim()];
}

export function parseIniProfile(text: string): ProfileEntries {
  const out: ProfileEntries = {};
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#") || line.startsWith(";") || line.startsWith("[")) continue;
    const pair = keyValue(line);
    if (pair) out[pair[0]] = profileValue(pair[1]);
  }
  return out;
}

export function parseCfgProfile(text: string): ProfileEntries {
  const out: ProfileEntries = {};
  let section = "";
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#") || line.startsWith(";")) continue;
    const header = /^\[(.+)\]$/.exec(line);
    if (header) {
      section = header[1].trim();
      continue;
    }
    const pair = keyValue(line);
    if (pair) out[section ? `${section}.${pair[0]}` : pair[0]] = profileValue(pair[1]);
  }
  return out;
}

export function parseJsonProfile(text: string): ProfileEntries {
  let doc: unknown;
  try {
    doc = JSON.parse(text);
  } catch {
    return {};
  }
  const out: ProfileEntries = {};
  const walk = (value: unknown, key: string) => {
    if (value === null || value === undefined) return;
    if (Array.isArray(value)) out[key] = value.map((v) => String(v)).join(";");
    else if (typeof value === "object") for (const [k, v] of Object.entries(value)) walk(v, key ? `${key}.${k}` : k);
    else if (typeof value === "string" || typeof value === "number" || typeof value === "boolean") out[key] = value;
  };
  if (doc && typeof doc === "object" && !Array.isArray(doc)) walk(doc, "");
  return out;
}

const extension = (path: string) => /\.([^./\\]+)$/.exec(path)?.[1]?.toLowerCase() ?? "";

/** Parses by the file's extension; a text that cannot be read keeps its first 4,096 characters. */
export function parseProfile(path: string, text: string): ProfileEntries | { raw: string } {
  try {
    const ext = extension(path);
    if (ext === "json") return parseJsonProfile(text);
    if (ext === "cfg") return parseCfgProfile(text);
    return parseIniProfile(text);
  } catch {
    return { raw: text.slice(0, 4096) };
  }
}

export interface PrinterProfileRecord {
  name: string;
  model: string;
  nozzleDiameter: number;
  bedSizeX: number;
  bedSizeY: number;
  maxHeight: number;
  slicerName: string;
  profilePath: string;
}

const firstNumber = (value: unknown): number | null => {
  const n = Number.parseFloat(String(value ?? ""));
  return Number.isFinite(n) ? n : null;
};

function bedOf(point: unknown): [number, number] | null {
  const parts = String(point ?? "").split("x");
  if (parts.length !== 2) return null;
  const [x, y] = parts.map((p) => Number(p.trim()));
  return Number.isFinite(x) && Number.isFinite(y) ? [x, y] : null;
}

function printerFromJson(text: string, slicerName: string, profilePath: string): PrinterProfileRecord | null {
  let doc: Record<string, unknown>;
  try {
    doc = JSON.parse(text);
  } catch {
    return null;
  }
  if (!doc || typeof doc !== "object" || doc.type !== "machine") return null;
  const name = typeof doc.name === "string" ? doc.name : "";
  if (/template|gcode/.test(name)) return null;
  const model = typeof doc.printer_model === "string" && doc.printer_model ? doc.printer_model : name;
  const nozzles = doc.nozzle_diameter;
  const nozzle = firstNumber(Array.isArray(nozzles) ? nozzles[0] : nozzles) ?? 0.4;
  const area = Array.isArray(doc.printable_area) ? doc.printable_area : [];
  const bed = area.length >= 3 ? bedOf(area[2]) : null;
  const maxHeight = firstNumber(doc.printable_height) ?? 0;
  if (!model || !bed || bed[0] === 0) return null;
  return { name, model, nozzleDiameter: nozzle, bedSizeX: bed[0], bedSizeY: bed[1], maxHeight, slicerName, profilePath };
}

function printerFromIni(text: string, slicerName: string, profilePath: string): PrinterProfileRecord | null {
  const values: Record<string, string> = {};
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#") || line.startsWith("[")) continue;
    const pair = keyValue(line);
    if (pair) values[pair[0]] = pair[1];
  }
  const name = values.printer_settings_id || values.printer_model || "";
  const model = values.printer_model || name;
  const nozzle = firstNumber(values.nozzle_diameter) ?? 0.4;
  const points = (values.bed_shape ?? "").split(",");
  const bed = points.length >= 3 ? bedOf(points[2]) : null;
  const maxHeight = firstNumber(values.max_print_height) ?? 0;
  if (!name || !bed || bed[0] === 0) return null;
  return { name, model, nozzleDiameter: nozzle, bedSizeX: bed[0], bedSizeY: bed[1], maxHeight, slicerName, profilePath };
}

/** A printer profile as the record the first-printer step offers, or null when it describes no usable printer. */
export function parsePrinterProfile(path: string, text: string, slicerName: string): PrinterProfileRecord | null {
  return extension(path) === "json" ? printerFromJson(text, slicerName, path) : printerFromIni(text, slicerName, path);
}

/** The first record of each model and nozzle diameter. */
export function distinctPrinters(records: PrinterProfileRecord[]): PrinterProfileRecord[] {
  const seen = new Set<string>();
  return records.filter((r) => {
    const key = `${r.model}\u0000${r.nozzleDiameter}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}
