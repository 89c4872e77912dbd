// The interface's production build: what the sign-in page loads before anything is clicked
// (the entry chunk and its static imports) beside the whole bundle.
//   node run.mjs            figures and the largest modules of the start page's scripts
//   node run.mjs --modules  every module of the start page's scripts
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildStartChunks } from "../../interface/scripts/startChunks.mjs";

const listAll = process.argv.includes("--modules");
const out = mkdtempSync(join(tmpdir(), "quorvane-bench-bundle-"));
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

try {
  const b = await buildStartChunks(out);
  console.log(`interface bundle: ${b.chunks.length} script chunks, ${kb(b.allBytes)} in all (minified)`);
  console.log(`start page scripts (${b.start.length} chunks): ${b.start.map((n) => `${n} ${kb(b.chunkBytes(n))}`).join(", ")}`);
  const modules = [...b.startModules].sort((x, y) => y.size - x.size);
  console.log(`${listAll ? "every" : "largest"} module of the start page's scripts (size before minifying):`);
  for (const m of listAll ? modules : modules.slice(0, 20)) console.log(`  ${kb(m.size).padStart(9)}  ${m.path}`);
  const dictionaries = b.startModules.filter((m) => /\/i18n\/[a-z]+\.json$/.test(m.path));
  console.log(`dictionaries in the start page's scripts: ${dictionaries.map((m) => m.path).join(", ")}`);
  for (const [what, tail] of [["three.js", "node_modules/three/"], ["exceljs", "node_modules/exceljs/"]]) {
    const at = b.allModules.find((m) => m.path.startsWith(tail));
    console.log(`${what}: ${!at ? "not in the bundle" : b.start.includes(at.chunk) ? `in the start page's scripts (${at.chunk})` : `loads on first use (${at.chunk})`}`);
  }
  const share = ((100 * b.startBytes) / b.allBytes).toFixed(1);
  console.log(`figure | sign-in page scripts (minified) vs whole bundle | ${kb(b.startBytes)} | ${kb(b.allBytes)} | ${share} % | shell only; pages, their dictionaries, exceljs, three.js on first use`);
  console.log(`figure | first sign-in screen's scripts (minified), without the signed-in shell | ${kb(b.signInStartBytes)} | ${kb(b.startBytes)} with it`);
} finally {
  rmSync(out, { recursive: true, force: true });
}
