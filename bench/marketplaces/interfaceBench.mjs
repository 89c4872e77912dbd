// What the interface benchmarks share: the interface's modules loaded through
// Vite against a real headless host, and rows written as multi-row inserts.
import { createRequire } from "node:module";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../interface");
const require = createRequire(resolve(ui, "package.json"));

/** Runs `fn(load)` with a started host (`load` gives an interface module); says so when there is no binary. */
export async function withInterfaceHost(name, fn) {
  const { createServer } = require("vite");
  const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false } });
  try {
    const load = (path) => server.ssrLoadModule(path);
    const { hostAvailable, quorvaneBinary, startHeadlessHost } = await load("/shell/testing/headlessHost.ts");
    if (!hostAvailable()) {
      console.log(`${name}: skipped (no binary at ${quorvaneBinary()})`);
      return;
    }
    const host = await startHeadlessHost();
    try {
      console.log(`${name} (real headless host, ${quorvaneBinary()})`);
      await fn(load);
    } finally {
      await host.stop();
    }
  } finally {
    await server.close();
  }
}

/** The rows as INSERT statements of 500 rows each, for one transaction. */
export function batchedInserts(table, columns, list) {
  const out = [];
  for (let i = 0; i < list.length; i += 500) {
    const part = list.slice(i, i + 500);
    out.push({ sql: `INSERT INTO ${table} (${columns}) VALUES ${part.map((r) => `(${r.map(() => "?").join(", ")})`).join(", ")}`, params: part.flat() });
  }
  return out;
}

export const elapsedMs = (t0) => (Number(process.hrtime.bigint() - t0) / 1e6).toFixed(1);
