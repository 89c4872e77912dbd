// Times the analytics functions through the real data layer (host client ->
// headless quorvane -> its SQLite) on a database seeded directly with
// better-sqlite3, and prints the host's query plan of each statement. Beside
// each call: the same statements run in-process by better-sqlite3's own
// (newer) SQLite, which plans some of them differently. Printed, not asserted.
import { createRequire } from "node:module";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { withTextCollations } from "../../e2e/support/textCollations.mjs";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../interface");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = require("vite");
const Database = withTextCollations(require("better-sqlite3"));

const MOVEMENTS = Number(process.env.BENCH_MOVEMENTS || 1_000_000);
const JOBS = Number(process.env.BENCH_JOBS || 100_000);
const CALLS = Number(process.env.BENCH_CALLS || 10);
const ORDERS = Math.max(1000, Math.floor(JOBS / 5));
const PRINTERS = 20, MODELS = 200, FILAMENTS = 50;
const TODAY = "2026-03-15";
const EXTRA_INDEXES = [
  "CREATE INDEX bench_movement_item_cover ON movement_ledger(item_id, created_at, movement_type, user_id, quantity)",
  "CREATE INDEX bench_movement_user_created ON movement_ledger(user_id, created_at, movement_type, quantity)",
];
const DAY = 86_400_000;
const END = Date.UTC(2026, 2, 15, 23, 0, 0);

let state = 12345;
const rand = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
const pick = (list) => list[Math.floor(rand() * list.length)];
// Half the stamps in the database's own form, half as the interface writes them.
const stamp = (ms) => {
  const iso = new Date(ms).toISOString();
  return rand() < 0.5 ? iso : iso.slice(0, 19).replace("T", " ");
};
const withinYear = () => END - Math.floor(rand() * 365 * DAY);

function seedDatabase(file) {
  const db = new Database(file);
  db.pragma("foreign_keys = OFF"); // rows are made consistent here; checks would only slow the seeding
  const t0 = Date.now();
  const insert = (sql) => db.prepare(sql);
  db.transaction(() => {
    const user = insert("INSERT INTO users (id, username, password_hash, display_name, role) VALUES (?, ?, 'x', ?, 'admin')");
    user.run("bench", "bench", "bench");
    user.run("neighbour", "neighbour", "neighbour");
    const printer = insert("INSERT INTO printers (id, user_id, name, purchase_price, purchase_date, created_at) VALUES (?, ?, ?, ?, ?, '2025-01-01 00:00:00')");
    for (let i = 0; i < PRINTERS; i++) printer.run(`p${i}`, i % 10 === 9 ? "neighbour" : "bench", `Printer ${i}`, 2000 + i * 100, "2025-03-01");
    const model = insert("INSERT INTO models (id, user_id, name) VALUES (?, ?, ?)");
    for (let i = 0; i < MODELS; i++) model.run(`m${i}`, "bench", `Model ${i}`);
    const filament = insert("INSERT INTO filaments (id, user_id, name, weight_current_g, reorder_point_g, lead_time_days) VALUES (?, ?, ?, ?, ?, ?)");
    for (let i = 0; i < FILAMENTS; i++) filament.run(`f${i}`, i % 10 === 9 ? "neighbour" : "bench", `Filament ${i}`, 100 + i * 40, i % 3 ? null : 300, i % 4 ? null : 5);
    const order = insert(`INSERT INTO orders (id, user_id, customer_name, status, total_amount, currency, fx_rate, created_at, completed_at)
                          VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`);
    for (let i = 0; i < ORDERS; i++) {
      const created = withinYear();
      const eur = rand() < 0.1;
      order.run(`o${i}`, i % 20 === 19 ? "neighbour" : "bench", `Customer ${Math.floor(rand() * ORDERS / 3)}`,
        rand() < 0.05 ? "cancelled" : pick(["new", "in_progress", "completed"]), Math.round(rand() * 100000) / 100,
        eur ? "EUR" : "PLN", eur ? 4.3 : null, stamp(created), rand() < 0.6 ? stamp(created + Math.floor(rand() * 10 * DAY)) : null);
    }
    const job = insert(`INSERT INTO print_jobs (id, user_id, model_id, printer_id, order_id, status, created_at, finished_at, duration_minutes,
                          filament_cost, total_cost, catalog_price, quantity, actual_revenue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
    const scheduled = insert("INSERT INTO scheduled_jobs (id, user_id, print_job_id, printer_id, start_time, end_time) VALUES (?, ?, ?, ?, ?, ?)");
    for (let i = 0; i < JOBS; i++) {
      const created = withinYear();
      const minutes = Math.floor(rand() * 600);
      const status = pick(["finished", "finished", "finished", "finished", "archived", "queued", "printing"]);
      const done = status === "finished" || status === "archived";
      const printerNo = Math.floor(rand() * PRINTERS);
      job.run(`j${i}`, "bench", `m${Math.floor(rand() * MODELS)}`, `p${printerNo}`, rand() < 0.2 ? `o${Math.floor(rand() * ORDERS)}` : null,
        status, stamp(created), done ? stamp(created + minutes * 60_000) : null, minutes, rand() * 20, rand() * 60, rand() * 90,
        1 + Math.floor(rand() * 3), rand() < 0.3 ? rand() * 200 : null);
      if (i % 2 === 0) scheduled.run(`s${i}`, "bench", `j${i}`, `p${printerNo}`, new Date(created).toISOString(), new Date(created + minutes * 60_000).toISOString());
    }
    const movement = insert("INSERT INTO movement_ledger (id, user_id, movement_type, item_id, quantity, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    const types = ["consumption", "consumption", "consumption", "release", "sale", "internal_consumption", "receipt", "correction"];
    for (let i = 0; i < MOVEMENTS; i++) {
      const f = Math.floor(rand() * FILAMENTS);
      movement.run(`mv${i}`, f % 10 === 9 ? "neighbour" : "bench", pick(types), `f${f}`, Math.round(rand() * 5000) / 100, stamp(withinYear()));
    }
    const sale = insert("INSERT INTO sales (id, user_id, channel, total_price, total_cost) VALUES (?, ?, ?, ?, ?)");
    for (let i = 0; i < 5000; i++) sale.run(`sa${i}`, "bench", pick(["allegro", "etsy", "ebay", "", null]), rand() * 300, rand() * 150);
    const maintenance = insert("INSERT INTO maintenance_log (id, user_id, printer_id, title, cost) VALUES (?, 'bench', ?, 'service', ?)");
    for (let i = 0; i < 500; i++) maintenance.run(`ml${i}`, `p${i % PRINTERS}`, rand() * 200);
  })();
  // BENCH_EXTRA_INDEXES=1: indexes the schema does not have, to weigh adding them (no migration carries them).
  if (process.env.BENCH_EXTRA_INDEXES === "1") {
    for (const sql of EXTRA_INDEXES) db.exec(sql);
    console.log(`with extra indexes:\n  ${EXTRA_INDEXES.join("\n  ")}`);
  }
  db.close();
  return Date.now() - t0;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false } });
let host;
try {
  const { startHeadlessHost } = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  const data = await server.ssrLoadModule("/shell/data/db.ts");
  const a = await server.ssrLoadModule("/planning/analytics/index.ts");
  host = await startHeadlessHost();
  await data.query("SELECT 1"); // opens the database: the host creates the schema
  const file = join(host.appData, "quorvane.db");
  const seedMs = seedDatabase(file);
  console.log(`planning-analytics: ${MOVEMENTS.toLocaleString("en")} movements, ${JOBS.toLocaleString("en")} jobs, ${ORDERS.toLocaleString("en")} orders, ` +
    `${(JOBS / 2).toLocaleString("en")} scheduled jobs; seeded in ${(seedMs / 1000).toFixed(1)} s; ${CALLS} calls each, today ${TODAY}`);

  // Every statement a call sends, to replay it in-process and to show its plan.
  let captured = [];
  const invoke = host.client.invoke.bind(host.client);
  host.client.invoke = (cmd, args) => {
    if (cmd === "sql|select") captured.push({ sql: args.query, values: args.values });
    return invoke(cmd, args);
  };

  const u = "bench";
  const calls = [
    ["getBusinessKpis", () => a.getBusinessKpis(u, TODAY)],
    ["getTimeSeries filament_usage 30 d", () => a.getTimeSeries(u, "filament_usage", "2026-02-13", TODAY)],
    ["getTimeSeries revenue 365 d", () => a.getTimeSeries(u, "revenue", "2025-03-15", TODAY)],
    ["getTimeSeries print_hours 90 d", () => a.getTimeSeries(u, "print_hours", "2025-12-15", TODAY)],
    ["getRevenueForecast 30", () => a.getRevenueForecast(u, 30, TODAY)],
    ["getTopModels 30 d, 10", () => a.getTopModels(u, 30, 10, TODAY)],
    ["getStockoutPredictions", () => a.getStockoutPredictions(u, TODAY)],
    ["getPrinterROI", () => a.getPrinterROI(u, TODAY)],
    ["getExecutiveKpis", () => a.getExecutiveKpis(u, TODAY)],
    ["getPrinterProfitability 3 months", () => a.getPrinterProfitability(u, 3, TODAY)],
    ["getChannelProfitability", () => a.getChannelProfitability(u)],
    ["getRepeatCustomerRate", () => a.getRepeatCustomerRate(u)],
    ["getAverageDailyConsumption 30 d", () => a.getAverageDailyConsumption(u, "f1", 30, TODAY)],
    ["getConsumptionForecasts", () => a.getConsumptionForecasts(u, TODAY)],
    ["getStockoutAlerts", () => a.getStockoutAlerts(u, TODAY)],
  ];
  const local = new Database(file, { readonly: true });
  const plans = new Map();
  const [hostVersion] = await data.query("SELECT sqlite_version() AS v");
  const localVersion = local.prepare("SELECT sqlite_version() AS v").get().v;
  console.log(`host SQLite ${hostVersion.v}; in-process SQLite ${localVersion}`);
  console.log(`\n${"call".padEnd(36)} ${"median ms".padStart(10)} ${"min ms".padStart(8)} ${"in-process".padStart(10)}  rows`);
  for (const [name, call] of calls) {
    captured = [];
    const result = await call(); // warm-up, and the statements it sends
    const statements = captured;
    captured = [];
    const times = [];
    for (let i = 0; i < CALLS; i++) {
      const t0 = process.hrtime.bigint();
      await call();
      times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    const direct = [];
    for (let i = 0; i < CALLS; i++) {
      const t0 = process.hrtime.bigint();
      for (const s of statements) local.prepare(s.sql).all(...s.values);
      direct.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    const rows = Array.isArray(result) ? result.length : result && Array.isArray(result.dates) ? result.dates.length : 1;
    console.log(`${name.padEnd(36)} ${median(times).toFixed(1).padStart(10)} ${Math.min(...times).toFixed(1).padStart(8)} ${median(direct).toFixed(1).padStart(10)}  ${rows}`);
    const lines = [];
    for (const s of statements) {
      for (const r of await data.query(`EXPLAIN QUERY PLAN ${s.sql}`, s.values)) lines.push(r.detail);
    }
    plans.set(name, lines);
  }
  local.close();
  console.log("\nhost query plans (SCAN = reads the whole table or index; SEARCH = index look-up or range):");
  for (const [name, lines] of plans) {
    console.log(`  ${name}`);
    for (const line of new Set(lines.filter((l) => /SCAN|SEARCH/.test(l) && !/CONSTANT ROW/.test(l)))) console.log(`    ${line}`);
  }
} finally {
  await host?.stop();
  await server.close();
}
