// Builds the interface with its own vite configuration into a given folder and tells which
// script chunks the start page loads before anything is clicked: the entry chunk, the shell
// it loads at once, and every chunk they import statically. Everything else loads with the
// page that uses it.
import { readFileSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { SIGNED_IN_SHELL } from "./textUse.mjs";

export const interfaceRoot = join(dirname(fileURLToPath(import.meta.url)), "..");

/** The chunks reached from `name` through static imports, `name` included. */
function staticClosure(chunks, name, seen = new Set()) {
  if (seen.has(name)) return seen;
  seen.add(name);
  for (const next of chunks.get(name)?.imports ?? []) staticClosure(chunks, next, seen);
  return seen;
}

export async function buildStartChunks(outDir) {
  let bundle;
  await build({
    root: interfaceRoot,
    logLevel: "error",
    build: { outDir, emptyOutDir: true },
    plugins: [{ name: "start-chunks", generateBundle(_, output) { bundle = output; } }],
  });
  const chunks = new Map(Object.values(bundle).filter((c) => c.type === "chunk").map((c) => [c.fileName, c]));
  const entry = [...chunks.values()].find((c) => c.isEntry);
  // The entry loads the shell at once, once it has asked for the database: the first sign-in
  // screen is drawn from these. The signed-in shell follows right after its first frame.
  const signInStart = [entry.fileName, ...entry.dynamicImports].reduce((seen, name) => staticClosure(chunks, name, seen), new Set());
  const signedInShell = [...chunks.values()].find((c) => c.facadeModuleId && relative(interfaceRoot, c.facadeModuleId) === SIGNED_IN_SHELL);
  if (!signedInShell) throw new Error(`no chunk of its own for ${SIGNED_IN_SHELL}`);
  const start = staticClosure(chunks, signedInShell.fileName, new Set(signInStart));
  const bytes = (names) => [...names].reduce((sum, n) => sum + Buffer.byteLength(chunks.get(n).code), 0);
  // Module paths relative to the interface folder, npm packages as "node_modules/<package>/...".
  const modulesOf = (names) =>
    [...names].flatMap((n) => Object.entries(chunks.get(n).modules).map(([id, m]) => ({ path: relative(interfaceRoot, id), size: m.renderedLength, chunk: n })));
  // What a page's module brings with it as it opens: its chunk and every chunk it imports statically.
  const openingModules = (pagePath) => {
    const page = [...chunks.values()].find((c) => c.facadeModuleId && relative(interfaceRoot, c.facadeModuleId) === pagePath);
    return page ? modulesOf(staticClosure(chunks, page.fileName)) : null;
  };
  // The scripts the start page names itself: its entry and what it preloads.
  const startPage = readFileSync(join(outDir, "index.html"), "utf8");
  const named = [...startPage.matchAll(/<(?:script|link)\b[^>]*\b(?:src|href)="\.\/([^"]+\.js)"/g)].map((m) => m[1]);
  return {
    chunks: [...chunks.keys()],
    startPageScripts: named,
    openingModules,
    start: [...start],
    signInStart: [...signInStart],
    signInStartModules: modulesOf(signInStart),
    startBytes: bytes(start),
    signInStartBytes: bytes(signInStart),
    allBytes: bytes(chunks.keys()),
    chunkBytes: (name) => bytes([name]),
    startModules: modulesOf(start),
    allModules: modulesOf(chunks.keys()),
  };
}
