// The SQL facility through the headless bridge, beside the same statements run
// in-process by SQLite (better-sqlite3) on the same file. Printed, not asserted.
//
//   node bench/sql/bench_sql.mjs [path/to/quorvane]     (default build-sql/src/quorvane)
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, rmSync } from "node:fs";
import { availableParallelism, loadavg, tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { withTextCollations } from "../../e2e/support/textCollations.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const require = createRequire(path.join(root, "interface/package.json"));
const WebSocket = require("ws");
const Database = withTextCollations(require("better-sqlite3"));

const exe = path.resolve(process.argv[2] ?? path.join(root, "build-sql/src/quorvane"));
const ROWS = Number(process.env.BENCH_ROWS ?? 100_000);
const LOOKUPS = 2_000;
const PAGES = 30;
const PAGE_SIZE = 50;
const PAGE = Math.max(1, Math.floor(ROWS / PAGE_SIZE / 2)); // the middle of the table
const DB = "sqlite:quorvane.db";

const INSERT =
  "INSERT INTO print_jobs (id, user_id, status, duration_minutes, total_cost, notes, created_at) " +
  "VALUES (?, ?, ?, ?, ?, ?, ?)";
const BY_KEY = "SELECT * FROM print_jobs WHERE id = ?";
const YEAR = "SELECT * FROM print_jobs WHERE user_id = ? LIMIT 365";
const LIST = "SELECT * FROM print_jobs WHERE user_id = ? ORDER BY created_at DESC";
const WINDOW_PAGE = `SELECT *, COUNT(*) OVER() AS __total FROM (${LIST}) LIMIT ? OFFSET ?`;
const COUNT = `SELECT COUNT(*) AS total FROM (${LIST})`;
const PLAIN_PAGE = `${LIST} LIMIT ? OFFSET ?`;
// What queryPaginated sends: the count without the final ORDER BY, and the page, side by side.
const UNORDERED_COUNT = "SELECT COUNT(*) AS total FROM (SELECT * FROM print_jobs WHERE user_id = ?)";
const SUBQUERY_PAGE = `SELECT * FROM (${LIST}) LIMIT ? OFFSET ?`;

function row(prefix, i) {
  const t = new Date(Date.UTC(2024, 0, 1) + i * 60_000).toISOString();
  return [`${prefix}-${i}`, "bench-user", "queued", i % 600, i * 0.01, `job ${i}`, t];
}

function stats(samples) {
  const s = [...samples].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return { median: at(0.5), p99: at(0.99) };
}

const ms = (ns) => Number(ns) / 1e6;

async function startHost(home) {
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: `${home}/.config`,
    XDG_DATA_HOME: `${home}/.local/share`, XDG_CACHE_HOME: `${home}/.cache`,
    XDG_RUNTIME_DIR: `${home}/run` };
  const child = spawn(exe, ["--headless", "--port", "0"], { env, stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-zA-Z]+)/);
      if (m) resolve(`ws://127.0.0.1:${m[1]}/bridge?token=${m[2]}`);
    });
    child.on("exit", (code) => reject(new Error(`quorvane exited with ${code}: ${out}`)));
    setTimeout(() => reject(new Error("no headless address printed")), 30_000);
  });
  return { child, url };
}

function client(url) {
  const ws = new WebSocket(url);
  const pending = new Map();
  let next = 1;
  ws.on("message", (data) => {
    const msg = JSON.parse(data.toString());
    const p = pending.get(msg.id);
    if (!p) return;
    pending.delete(msg.id);
    if ("err" in msg) p.reject(new Error(msg.err));
    else p.resolve(msg.ok);
  });
  const call = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = next++;
      pending.set(id, { resolve, reject });
      ws.send(JSON.stringify({ id, cmd, args }));
    });
  return new Promise((resolve, reject) => {
    ws.on("open", () => resolve({ call, close: () => ws.close() }));
    ws.on("error", reject);
  });
}

const load = () => loadavg().map((l) => l.toFixed(1)).join(", ");

async function main() {
  console.log(`load average ${load()} on ${availableParallelism()} processors, ${ROWS.toLocaleString("en")} rows`);
  const home = mkdtempSync(path.join(tmpdir(), "quorvane-bench-"));
  const { child, url } = await startHost(home);
  const results = {};
  try {
    const host = await client(url);
    const select = (query, values) => host.call("sql|select", { db: DB, query, values });
    const execute = (query, values) => host.call("sql|execute", { db: DB, query, values });

    let t = process.hrtime.bigint();
    await host.call("sql|load", { db: DB });
    console.log(`load with all migrations: ${ms(process.hrtime.bigint() - t).toFixed(1)} ms`);
    await execute("PRAGMA foreign_keys = ON", []);
    await execute("INSERT INTO users (id, username, password_hash) VALUES (?, ?, ?)",
      ["bench-user", "bench", "x"]);

    // 100,000 inserts in one transaction, each awaited as the data layer does.
    t = process.hrtime.bigint();
    await execute("BEGIN TRANSACTION", []);
    for (let i = 0; i < ROWS; i++) await execute(INSERT, row("job", i));
    await execute("COMMIT", []);
    results.insert = { bridge: ms(process.hrtime.bigint() - t) };

    const keys = Array.from({ length: LOOKUPS }, (_, i) => `job-${(i * 7919) % ROWS}`);
    const lookup = [];
    for (const k of keys) {
      t = process.hrtime.bigint();
      const rows = await select(BY_KEY, [k]);
      lookup.push(ms(process.hrtime.bigint() - t));
      if (rows.length !== 1) throw new Error(`lookup of ${k} found ${rows.length}`);
    }
    results.lookup = { bridge: stats(lookup) };
    // The bridge's bare round trip: a command answered at once, no database.
    const bare = [];
    for (let i = 0; i < LOOKUPS; i++) {
      t = process.hrtime.bigint();
      await host.call("get_api_port", {});
      bare.push(ms(process.hrtime.bigint() - t));
    }
    results.bare = stats(bare);

    // A reply of a few hundred rows, as a year of daily figures.
    const year = [];
    for (let i = 0; i < 200; i++) {
      t = process.hrtime.bigint();
      const rows = await select(YEAR, ["bench-user"]);
      year.push(ms(process.hrtime.bigint() - t));
      if (rows.length !== Math.min(365, ROWS)) throw new Error("bad year");
    }
    results.year = { bridge: stats(year) };

    const offset = (PAGE - 1) * PAGE_SIZE;
    const windowed = [], twoStep = [], counted = [];
    for (let i = 0; i < PAGES; i++) {
      t = process.hrtime.bigint();
      const rows = await select(WINDOW_PAGE, ["bench-user", PAGE_SIZE, offset]);
      windowed.push(ms(process.hrtime.bigint() - t));
      if (rows.length !== PAGE_SIZE || rows[0].__total !== ROWS) throw new Error("bad page");
      t = process.hrtime.bigint();
      const [count] = await select(COUNT, ["bench-user"]);
      const plain = await select(PLAIN_PAGE, ["bench-user", PAGE_SIZE, offset]);
      twoStep.push(ms(process.hrtime.bigint() - t));
      if (count.total !== ROWS || plain.length !== PAGE_SIZE) throw new Error("bad page");
      t = process.hrtime.bigint();
      const [[unordered], paged] = await Promise.all([select(UNORDERED_COUNT, ["bench-user"]), select(SUBQUERY_PAGE, ["bench-user", PAGE_SIZE, offset])]);
      counted.push(ms(process.hrtime.bigint() - t));
      if (unordered.total !== ROWS || paged[0].id !== plain[0].id) throw new Error("bad counted page");
    }
    results.windowPage = { bridge: stats(windowed) };
    results.twoStepPage = { bridge: stats(twoStep) };
    results.countedPage = { bridge: stats(counted) };
    host.close();

    // The same statements in-process, on the same file.
    const file = path.join(home, ".local/share/com.quorvane.desktop/quorvane.db");
    const db = new Database(file);
    db.pragma("foreign_keys = ON");
    const byKey = db.prepare(BY_KEY);
    const native = [];
    for (const k of keys) {
      t = process.hrtime.bigint();
      byKey.all(k);
      native.push(ms(process.hrtime.bigint() - t));
    }
    results.lookup.native = stats(native);
    const yearStmt = db.prepare(YEAR);
    const nYear = [];
    for (let i = 0; i < 200; i++) {
      t = process.hrtime.bigint();
      yearStmt.all("bench-user");
      nYear.push(ms(process.hrtime.bigint() - t));
    }
    results.year.native = stats(nYear);
    const win = db.prepare(WINDOW_PAGE), cnt = db.prepare(COUNT), pl = db.prepare(PLAIN_PAGE);
    const nWin = [], nTwo = [], nCounted = [];
    const uc = db.prepare(UNORDERED_COUNT), sp = db.prepare(SUBQUERY_PAGE);
    for (let i = 0; i < PAGES; i++) {
      t = process.hrtime.bigint();
      win.all("bench-user", PAGE_SIZE, offset);
      nWin.push(ms(process.hrtime.bigint() - t));
      t = process.hrtime.bigint();
      cnt.get("bench-user");
      pl.all("bench-user", PAGE_SIZE, offset);
      nTwo.push(ms(process.hrtime.bigint() - t));
      t = process.hrtime.bigint();
      uc.get("bench-user");
      sp.all("bench-user", PAGE_SIZE, offset);
      nCounted.push(ms(process.hrtime.bigint() - t));
    }
    results.windowPage.native = stats(nWin);
    results.twoStepPage.native = stats(nTwo);
    results.countedPage.native = stats(nCounted);
    const ins = db.prepare(INSERT);
    t = process.hrtime.bigint();
    db.exec("BEGIN TRANSACTION");
    for (let i = 0; i < ROWS; i++) ins.run(...row("native", i));
    db.exec("COMMIT");
    results.insert.native = ms(process.hrtime.bigint() - t);
    db.close();
  } finally {
    child.kill("SIGTERM");
    rmSync(home, { recursive: true, force: true });
  }

  const f = (x) => x.toFixed(3);
  console.log(`\nquery                                  bridge ms      in-process ms   ratio`);
  const line = (name, b, n) =>
    console.log(`${name.padEnd(38)} ${f(b).padStart(10)}   ${f(n).padStart(12)}   ${(b / n).toFixed(1)}x`);
  line("select one row by key, median", results.lookup.bridge.median, results.lookup.native.median);
  line("select one row by key, p99", results.lookup.bridge.p99, results.lookup.native.p99);
  line("365 rows in one reply, median", results.year.bridge.median, results.year.native.median);
  line(`page ${PAGE} of 50 (window count), median`, results.windowPage.bridge.median, results.windowPage.native.median);
  line(`page ${PAGE} (COUNT + LIMIT/OFFSET), median`, results.twoStepPage.bridge.median, results.twoStepPage.native.median);
  line(`page ${PAGE} (queryPaginated now), median`, results.countedPage.bridge.median, results.countedPage.native.median);
  console.log(`queryPaginated over the bridge vs in-process COUNT + LIMIT/OFFSET: ${(results.countedPage.bridge.median / results.twoStepPage.native.median).toFixed(2)}x`);
  line(`${ROWS.toLocaleString("en")} inserts in one transaction`, results.insert.bridge, results.insert.native);

  const ratio = (b, n) => `${(b / n).toFixed(1)}x`;
  const lookup = results.lookup;
  // What the SQL facility itself adds to a call: the look-up's time beyond the bare round trip.
  const own = lookup.bridge.median - results.bare.median;
  console.log(`bare bridge round trip (get_api_port), median ${f(results.bare.median)} ms, p99 ${f(results.bare.p99)} ms`);
  console.log(`figure | the SQL facility's own part of a select by key (beyond the bare round trip) | ${f(own)} ms | in-process ${f(lookup.native.median)} ms | ${ratio(own, lookup.native.median)} | <= 3x`);
  console.log(`figure | select one row by key, bridge (median) | ${f(lookup.bridge.median)} ms | in-process ${f(lookup.native.median)} ms | ${ratio(lookup.bridge.median, lookup.native.median)} | <= 3x`);
  console.log(`figure | ${ROWS.toLocaleString("en")} awaited inserts in one transaction, bridge | ${(results.insert.bridge / 1000).toFixed(2)} s | in-process ${(results.insert.native / 1000).toFixed(2)} s | ${ratio(results.insert.bridge, results.insert.native)} | <= 5x`);
  console.log(`figure | queryPaginated page ${PAGE} of 50 over ${ROWS.toLocaleString("en")} rows, bridge | ${f(results.countedPage.bridge.median)} ms | in-process COUNT + LIMIT/OFFSET ${f(results.twoStepPage.native.median)} ms | ${ratio(results.countedPage.bridge.median, results.twoStepPage.native.median)} | <= 1.5x`);
  console.log(`load average ${load()} at the end`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
