// Times analyzeStl on a generated 50 MB binary STL (about 1,048,000 facets).
import { createRequire } from "node:module";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../interface");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = require("vite");

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false } });
try {
  const { analyzeStl } = await server.ssrLoadModule("/sales/stlAnalysis.ts");
  const megabytes = Number(process.env.STL_MB || 50);
  const count = Math.floor((megabytes * 1024 * 1024 - 84) / 50);
  const buf = new Uint8Array(84 + count * 50);
  const view = new DataView(buf.buffer);
  view.setUint32(80, count, true);
  // a strip of small triangles over a 1000 x 1000 mm plate, every other one facing down
  for (let i = 0; i < count; i++) {
    const o = 84 + i * 50;
    const x = (i % 1000) * 1, y = Math.floor(i / 1000) % 1000, z = (i % 7) * 0.1;
    const f = [0, 0, i % 2 ? -1 : 1, x, y, z, x + 1, y, z, x, y + 1, z + 0.5];
    for (let j = 0; j < 12; j++) view.setFloat32(o + j * 4, f[j], true);
  }
  const runs = [];
  let result;
  for (let r = 0; r < 3; r++) {
    const t0 = process.hrtime.bigint();
    result = analyzeStl(buf);
    runs.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  const rss = process.memoryUsage().rss / 1024 / 1024;
  console.log(`analyzeStl, binary ${(buf.length / 1024 / 1024).toFixed(1)} MB, ${count} facets`);
  console.log(`  runs (ms): ${runs.map((x) => x.toFixed(0)).join(", ")}; best ${Math.min(...runs).toFixed(0)} ms`);
  console.log(`  facets read: ${result.triangleCount}; RSS after: ${rss.toFixed(0)} MB`);
} finally {
  await server.close();
}
