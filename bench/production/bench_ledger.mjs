// Stock ledger balances over 1,000,000 movement rows: the module's calls through a real headless
// host and its data layer, beside the same SQL run in-process (better-sqlite3) on the same file.
// Printed, not asserted.
//
//   QUORVANE_BIN=path/to/quorvane node bench/production/bench_ledger.mjs
import { createRequire } from "node:module";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { withTextCollations } from "../../e2e/support/textCollations.mjs";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../interface");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = require("vite");
const Database = withTextCollations(require("better-sqlite3"));

const ROWS = 1_000_000;
const HOT_ROWS = 100_000; // one item with a tenth of the ledger
const ITEMS = 900; // the rest: 900 items of 1,000 rows, every other one in a second account
const TYPES = ["receipt", "release", "internal_consumption", "transfer", "consumption", "production_output", "sale", "correction"];
const WAREHOUSES = ["wh-1", "wh-2", "wh-3", "wh-4"];

const home = mkdtempSync(join(tmpdir(), "quorvane-ledger-bench-"));
mkdirSync(join(home, "run"), { mode: 0o700 });
const env = {
  HOME: home, XDG_DATA_HOME: join(home, ".local/share"), XDG_CONFIG_HOME: join(home, ".config"),
  XDG_CACHE_HOME: join(home, ".cache"), XDG_STATE_HOME: join(home, ".local/state"), XDG_RUNTIME_DIR: join(home, "run"),
};
const dbFile = join(home, ".local/share/com.quorvane.desktop/quorvane.db");

const stats = (samples) => {
  const s = [...samples].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(3)} ms, p99 ${at(0.99).toFixed(3)} ms (${s.length} calls)`;
};
async function timed(calls, fn) {
  await fn(); // warm the page cache and the statement cache
  const samples = [];
  for (let i = 0; i < calls; i++) {
    const t0 = process.hrtime.bigint();
    await fn();
    samples.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return stats(samples);
}

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false }, appType: "custom" });
try {
  const { startHeadlessHost, quorvaneBinary } = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  if (!existsSync(quorvaneBinary())) throw new Error(`no quorvane at ${quorvaneBinary()} (set QUORVANE_BIN)`);
  const data = await server.ssrLoadModule("/shell/data/index.ts");
  const ledger = await server.ssrLoadModule("/production/stockLedger.ts");

  // 1. A host creates the schema; the accounts, items and warehouses go in through the data layer.
  let host = await startHeadlessHost({ env });
  await data.getDb();
  for (const u of ["bench-a", "bench-b"]) {
    await data.execute("INSERT INTO users (id, username, password_hash, display_name, role) VALUES (?, ?, 'x', ?, 'admin')", [u, u, u]);
  }
  for (const w of WAREHOUSES) await data.execute("INSERT INTO warehouses (id, user_id, name) VALUES (?, 'bench-a', ?)", [w, w]);
  await host.stop();

  // 2. The rows are written straight into the file while no host holds it.
  const t0 = Date.now();
  const db = new Database(dbFile);
  const insert = db.prepare(`INSERT INTO movement_ledger (id, user_id, movement_type, item_id, quantity, unit_cost,
    source_warehouse_id, dest_warehouse_id, document_ref, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
  const models = db.prepare("INSERT INTO models (id, user_id, name) VALUES (?, ?, ?)");
  const start = Date.UTC(2025, 0, 1);
  db.transaction(() => {
    models.run("item-hot", "bench-a", "hot");
    for (let k = 0; k < ITEMS; k++) models.run(`item-${k}`, k % 2 ? "bench-b" : "bench-a", `item ${k}`);
    for (let i = 0; i < ROWS; i++) {
      const hot = i < HOT_ROWS;
      const k = (i - HOT_ROWS) % ITEMS;
      const item = hot ? "item-hot" : `item-${k}`;
      const user = hot || k % 2 === 0 ? "bench-a" : "bench-b";
      const type = TYPES[i % 8];
      const w = WAREHOUSES[i % 4];
      const other = WAREHOUSES[(i + 1) % 4];
      const incoming = type === "receipt" || type === "production_output" || type === "correction";
      const source = type === "transfer" || (!incoming && i % 5) ? w : null;
      const dest = type === "transfer" ? other : incoming && i % 5 ? w : null;
      const quantity = type === "correction" ? (i % 3) - 1 || 1 : 1 + (i % 7);
      const at = new Date(start + i * 30_000).toISOString().replace("T", " ").slice(0, 19);
      insert.run(`mv-${i}`, user, type, item, quantity, 2.5, source, dest, null, at);
    }
  })();
  const seeded = ((Date.now() - t0) / 1000).toFixed(1);
  const plan = (sql, params) => db.prepare(`EXPLAIN QUERY PLAN ${sql}`).all(...params).map((r) => `    ${r.detail}`).join("\n");
  const one = ["bench-a", "item-0"];
  console.log(`movement_ledger: ${db.prepare("SELECT COUNT(*) AS n FROM movement_ledger").get().n} rows, seeded in ${seeded} s`);
  console.log(`balance plan:\n${plan(ledger.ITEM_BALANCE_SQL, one)}`);
  console.log(`per-warehouse plan:\n${plan(ledger.WAREHOUSE_BALANCES_SQL, [...one, ...one])}`);
  const ITEMS_TIMED = [["item of 1,000 rows", "item-0", 200], ["item of 100,000 rows", "item-hot", 30]];
  const inProcess = {};
  for (const [name, item, calls] of ITEMS_TIMED) {
    const total = db.prepare(ledger.ITEM_BALANCE_SQL);
    const perWarehouse = db.prepare(ledger.WAREHOUSE_BALANCES_SQL);
    const accountIndex = db.prepare(ledger.ITEM_BALANCE_SQL.replace("+user_id", "user_id"));
    inProcess[name] = {
      total: await timed(calls, () => total.get("bench-a", item)),
      perWarehouse: await timed(calls, () => perWarehouse.all("bench-a", item, "bench-a", item)),
      accountIndex: await timed(5, () => accountIndex.get("bench-a", item)),
    };
  }
  db.close();

  // 3. A fresh host on the same home; the module's calls go through the bridge and the data layer.
  host = await startHeadlessHost({ env });
  await data.getDb();
  const viaHost = await data.query(`EXPLAIN QUERY PLAN ${ledger.ITEM_BALANCE_SQL}`, one);
  console.log(`balance plan as the host runs it: ${viaHost.map((r) => r.detail).join("; ")}`);
  for (const [name, item, calls] of ITEMS_TIMED) {
    const balance = await ledger.getItemBalance("bench-a", item);
    console.log(`\n${name} (balance ${balance}):`);
    console.log(`  getItemBalance             ${await timed(calls, () => ledger.getItemBalance("bench-a", item))}`);
    console.log(`  getItemWarehouseBalances   ${await timed(calls, () => ledger.getItemWarehouseBalances("bench-a", item))}`);
    console.log(`  same SQL in-process total  ${inProcess[name].total}`);
    console.log(`  same SQL in-process per-wh ${inProcess[name].perWarehouse}`);
    console.log(`  in-process on the account index (no "+") ${inProcess[name].accountIndex}`);
  }
  await host.stop();

  // 4. For comparison only, in this temporary file: an index that covers the balance query.
  const db2 = new Database(dbFile);
  db2.exec(`CREATE INDEX bench_cover ON movement_ledger(item_id, user_id, movement_type, quantity, source_warehouse_id, dest_warehouse_id)`);
  console.log(`\nwith a covering index on (item_id, user_id, movement_type, quantity, source_warehouse_id, dest_warehouse_id):`);
  console.log(`  plan: ${db2.prepare(`EXPLAIN QUERY PLAN ${ledger.ITEM_BALANCE_SQL}`).all(...one).map((r) => r.detail).join("; ")}`);
  for (const [name, item, calls] of ITEMS_TIMED) {
    const total = db2.prepare(ledger.ITEM_BALANCE_SQL);
    const perWarehouse = db2.prepare(ledger.WAREHOUSE_BALANCES_SQL);
    console.log(`  ${name}: total ${await timed(calls, () => total.get("bench-a", item))}`);
    console.log(`  ${name}: per-warehouse ${await timed(calls, () => perWarehouse.all("bench-a", item, "bench-a", item))}`);
  }
  db2.close();
} finally {
  await server.close();
  rmSync(home, { recursive: true, force: true });
}
