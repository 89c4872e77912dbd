// Which style sheets a part of the interface brings, and which class names it uses that only
// other sheets define. A page's chunk loads the sheets its modules import; a class it borrows
// from a sheet that only another page imports looks right only after that page was opened.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { interfaceRoot } from "./textUse.mjs";

const STYLE_IMPORT = /\bimport\s+(["'])(\.{1,2}\/[^"']+\.css)\1/g;

/** The style sheets that `files` import, as absolute paths. */
export function sheetsImportedBy(files) {
  const sheets = new Set();
  for (const file of files) {
    for (const m of readFileSync(file, "utf8").matchAll(STYLE_IMPORT)) sheets.add(resolve(dirname(file), m[2]));
  }
  return sheets;
}

function styleFiles(dir, out = []) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (entry.name === "node_modules" || entry.name === "dist") continue;
    const path = join(dir, entry.name);
    if (entry.isDirectory()) styleFiles(path, out);
    else if (entry.name.endsWith(".css")) out.push(path);
  }
  return out;
}

let definitions;
/** Class name → the sheets whose selectors name it (compound names only: "calc-card", not "ok"). */
export function classDefinitions() {
  if (!definitions) {
    definitions = new Map();
    for (const sheet of styleFiles(interfaceRoot)) {
      const text = readFileSync(sheet, "utf8").replace(/\/\*[\s\S]*?\*\//g, "");
      // Selectors only: what stands before each "{".
      for (const selector of text.matchAll(/([^{}]+)\{/g)) {
        for (const m of selector[1].matchAll(/\.([A-Za-z_][\w]*-[\w-]+)/g)) {
          if (!definitions.has(m[1])) definitions.set(m[1], new Set());
          definitions.get(m[1]).add(sheet);
        }
      }
    }
  }
  return definitions;
}

/**
 * The class names that the components among `files` use and that only sheets outside `sheets`
 * define, each with the first file that uses it and the sheets that define it.
 */
export function borrowedClasses(files, sheets) {
  const defined = classDefinitions();
  const borrowed = new Map();
  for (const file of files) {
    if (!file.endsWith(".tsx")) continue;
    for (const literal of readFileSync(file, "utf8").matchAll(/(["'`])((?:(?!\1)[^\\\n]|\\.)*)\1/g)) {
      for (const name of literal[2].split(/[\s${}()?:"']+/)) {
        const owners = defined.get(name);
        if (!owners || [...owners].some((s) => sheets.has(s)) || borrowed.has(name)) continue;
        borrowed.set(name, { file: relative(interfaceRoot, file), sheets: [...owners].map((s) => relative(interfaceRoot, s)) });
      }
    }
  }
  return borrowed;
}
