// Which dictionaries a part of the interface needs: follows the imports from a module and
// collects the dictionary keys its files name (string literals that are keys, and the fixed
// heads of keys built at run time, `ns.type_${x}` or "ns.type_" + x). Each key lives in exactly
// one dictionary file (the shell's or a subsystem's), so the keys give the subsystems.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const interfaceRoot = join(dirname(fileURLToPath(import.meta.url)), "..");

function flatten(tree, prefix, out) {
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === "string") out.push(path);
    else flatten(value, path, out);
  }
  return out;
}

let owners;
/** Every key of the Polish dictionaries with the folder whose file holds it ("shell", "sales", ...). */
export function keyOwners() {
  if (owners) return owners;
  owners = new Map();
  for (const entry of readdirSync(interfaceRoot, { withFileTypes: true })) {
    const file = join(interfaceRoot, entry.name, "i18n", "pl.json");
    if (!entry.isDirectory() || entry.name === "node_modules" || !existsSync(file)) continue;
    for (const key of flatten(JSON.parse(readFileSync(file, "utf8")), "", [])) owners.set(key, entry.name);
  }
  return owners;
}

const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+)(["'])(\.{1,2}\/[^"']+)\1/g;
const DYNAMIC = /\bimport\s*\(\s*(["'])(\.{1,2}\/[^"']+)\1\s*\)/g;

function resolveModule(from, specifier) {
  const base = resolve(dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")]) {
    if (/\.(ts|tsx)$/.test(candidate) && existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null; // styles, images, JSON: no texts by key
}

const sources = new Map();
function source(file) {
  if (!sources.has(file)) {
    // Comments name keys too ("writes settings.x"); they are no use of a text.
    const text = readFileSync(file, "utf8").replace(/\/\*[\s\S]*?\*\//g, "").replace(/(^|[^:"'`\\])\/\/.*$/gm, "$1");
    sources.set(file, text);
  }
  return sources.get(file);
}

/** The imports of a file: { static: [...], dynamic: [...] } as absolute paths. */
export function importsOf(file) {
  const text = source(file);
  const dynamic = new Set([...text.matchAll(DYNAMIC)].map((m) => resolveModule(file, m[2])).filter(Boolean));
  const all = [...text.matchAll(SPECIFIER)].map((m) => resolveModule(file, m[2])).filter(Boolean);
  return { static: [...new Set(all)].filter((f) => !dynamic.has(f)), dynamic: [...dynamic] };
}

/** The files reached from `entry` (relative to the interface folder): static imports, and dynamic ones when asked. */
export function reachedFiles(entry, { dynamic = false } = {}) {
  const seen = new Set();
  const walk = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    const next = importsOf(file);
    for (const f of next.static) walk(f);
    if (dynamic) for (const f of next.dynamic) walk(f);
  };
  walk(resolve(interfaceRoot, entry));
  return seen;
}

/** The frame around the pages, loaded once the first sign-in screen is drawn (or at once for a stored session). */
export const SIGNED_IN_SHELL = "shell/boot/SignedInShell.tsx";

/**
 * The files the start page loads before anything is clicked: the entry, the shell that the
 * entry loads at once (its own dynamic imports), the signed-in shell that follows the first
 * frame, and everything they import statically.
 */
export function startPageFiles() {
  const entry = "shell/boot/main.tsx";
  const seen = reachedFiles(entry);
  for (const shell of importsOf(resolve(interfaceRoot, entry)).dynamic) for (const f of reachedFiles(shell)) seen.add(f);
  for (const f of reachedFiles(SIGNED_IN_SHELL)) seen.add(f);
  return seen;
}

/** The dynamic imports made by any of `files` that lead outside them. */
export function dynamicImportsOf(files) {
  return [...new Set([...files].flatMap((f) => importsOf(f).dynamic))].filter((f) => !files.has(f));
}

const LITERAL = /(["'`])((?:(?!\1)[^\\\n$]|\\.)*?)(\1|\$\{)/g;

/** The keys (or key heads) that a file names, each with the folder that holds it. */
export function keysNamedIn(file) {
  const all = keyOwners();
  const found = new Map();
  for (const m of source(file).matchAll(LITERAL)) {
    const text = m[2];
    if (!/^[A-Za-z]\w*\.[\w.-]*$/.test(text)) continue;
    const head = m[3] === "${" || /[._]$/.test(text);
    if (!head && all.has(text)) found.set(text, all.get(text));
    else {
      // A head, or a group of keys handed on whole: every key under it.
      const prefix = head ? text : `${text}.`;
      for (const [key, owner] of all) if (key.startsWith(prefix)) found.set(`${prefix}…`, owner === "shell" && found.get(`${prefix}…`) ? found.get(`${prefix}…`) : owner);
    }
  }
  return found;
}

/**
 * The subsystem dictionaries that `files` need, each with an example key and file:
 * Map<subsystem, { key, file }>. The shell's own dictionary is always there and not listed.
 */
export function dictionariesNeeded(files) {
  const needed = new Map();
  for (const file of files) {
    for (const [key, owner] of keysNamedIn(file)) {
      if (owner !== "shell" && !needed.has(owner)) needed.set(owner, { key, file: relative(interfaceRoot, file) });
    }
  }
  return needed;
}
