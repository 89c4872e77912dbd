// Times the dashboard's refresh (every group of the default layout read
// together), the analytics page's first tab (its nine reads) and the sample
// farm seed, through the real data layer (host client -> headless quorvane ->
// its SQLite) over 100,000 sales, jobs and orders. Printed, not asserted.
//
//   QUORVANE_BIN=path/to/quorvane node bench/admin/bench_insights.mjs   (BENCH_ROWS, BENCH_CALLS override)
import { createRequire } from "node:module";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { withTextCollations } from "../../e2e/support/textCollations.mjs";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../interface");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = require("vite");
const Database = withTextCollations(require("better-sqlite3"));

const ROWS = Number(process.env.BENCH_ROWS || 100_000);
const CALLS = Number(process.env.BENCH_CALLS || 10);
const DAY = 86_400_000;
const NOW = Date.now();
let state = 4242;
const rand = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
const pick = (list) => list[Math.floor(rand() * list.length)];
const stamp = (ms) => (rand() < 0.5 ? new Date(ms).toISOString() : new Date(ms).toISOString().slice(0, 19).replace("T", " "));
const withinYear = () => NOW - Math.floor(rand() * 365 * DAY);

function seed(file) {
  const db = new Database(file);
  db.pragma("foreign_keys = OFF");
  const t0 = Date.now();
  db.transaction(() => {
    db.prepare("INSERT INTO users (id, username, password_hash, role) VALUES ('bench', 'bench', 'x', 'admin'), ('demo', 'demo', 'x', 'admin')").run();
    const printer = db.prepare("INSERT INTO printers (id, user_id, name, status, purchase_price, purchase_date) VALUES (?, 'bench', ?, ?, 3000, '2025-01-01')");
    for (let i = 0; i < 50; i++) printer.run(`p${i}`, `Printer ${i}`, pick(["free", "busy", "busy", "maintenance"]));
    const model = db.prepare("INSERT INTO models (id, user_id, name) VALUES (?, 'bench', ?)");
    for (let i = 0; i < 500; i++) model.run(`m${i}`, `Model ${i}`);
    const filament = db.prepare("INSERT INTO filaments (id, user_id, name, weight_current_g, low_stock_threshold_g) VALUES (?, 'bench', ?, ?, 100)");
    for (let i = 0; i < 100; i++) filament.run(`f${i}`, `Filament ${i}`, Math.floor(rand() * 1000));
    const order = db.prepare("INSERT INTO orders (id, user_id, customer_name, status, total_amount, due_date, created_at) VALUES (?, 'bench', ?, ?, ?, ?, ?)");
    const job = db.prepare(`INSERT INTO print_jobs (id, user_id, model_id, printer_id, filament_id, status, quantity, filament_used_g, duration_minutes,
      filament_cost, electricity_cost, labor_cost, depreciation_cost, total_cost, catalog_price, actual_revenue, created_at, finished_at)
      VALUES (?, 'bench', ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
    const sale = db.prepare(`INSERT INTO sales (id, user_id, model_id, customer_name, channel, quantity, unit_price, total_price, unit_cost, total_cost, profit, sold_at)
      VALUES (?, 'bench', ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)`);
    for (let i = 0; i < ROWS; i++) {
      const created = withinYear();
      order.run(`o${i}`, `Customer ${i % 3000}`, pick(["new", "in_progress", "ready", "delivered"]), rand() * 2000,
        new Date(created + 10 * DAY).toISOString().slice(0, 10), stamp(created));
      const status = pick(["finished", "finished", "archived", "queued", "printing"]);
      const minutes = Math.floor(rand() * 600);
      job.run(`j${i}`, `m${i % 500}`, `p${i % 50}`, `f${i % 100}`, status, rand() * 300, minutes, rand() * 30, rand() * 5, rand() * 40, rand() * 8,
        rand() * 90, rand() * 150, rand() < 0.5 ? rand() * 200 : null, stamp(created), status === "finished" || status === "archived" ? stamp(created + minutes * 60_000) : null);
      const price = rand() * 300;
      const cost = price * rand();
      sale.run(`s${i}`, `m${i % 500}`, `Customer ${i % 3000}`, pick(["Allegro", "Etsy", "B2B", "Direct"]), price, price, cost, cost, price - cost, stamp(withinYear()));
    }
  })();
  db.close();
  return Date.now() - t0;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function time(name, call, calls = CALLS) {
  await call();
  const times = [];
  for (let i = 0; i < calls; i++) {
    const t0 = process.hrtime.bigint();
    await call();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  console.log(`${name.padEnd(44)} ${median(times).toFixed(1).padStart(10)} ${Math.min(...times).toFixed(1).padStart(8)}`);
}

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false } });
let host;
try {
  const { startHeadlessHost } = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  const data = await server.ssrLoadModule("/shell/data/db.ts");
  const groups = await server.ssrLoadModule("/admin/dashboard/dashboardGroups.ts");
  const queries = await server.ssrLoadModule("/admin/dashboard/dashboardQueries.ts");
  const reads = await server.ssrLoadModule("/admin/dashboard/dashboardReads.ts");
  const layout = await server.ssrLoadModule("/admin/dashboard/layoutEngine.ts");
  const analytics = await server.ssrLoadModule("/admin/analytics/useAnalyticsData.ts");
  const demo = await server.ssrLoadModule("/admin/demo/demoSeed.ts");
  host = await startHeadlessHost();
  await data.query("SELECT 1");
  const seedMs = seed(join(host.appData, "quorvane.db"));
  console.log(`admin insights: ${ROWS.toLocaleString("en")} sales, jobs and orders; seeded in ${(seedMs / 1000).toFixed(1)} s; ${CALLS} calls each`);
  console.log(`${"call".padEnd(44)} ${"median ms".padStart(10)} ${"min ms".padStart(8)}`);

  const u = "bench";
  const readers = {
    indicators: () => queries.readIndicators(u),
    lists: () => reads.readLists(u),
    alerts: () => reads.readAlerts(u),
    charts: () => reads.readCharts(u),
    business: () => reads.readBusiness(u),
  };
  const everyWidget = layout.widgetCatalog.reduce((list, c) => layout.addWidget(list, c.type), []);
  await time("dashboard refresh, default layout", () => groups.readGroups(layout.defaultLayout(), readers));
  await time("dashboard refresh, every widget", () => groups.readGroups(everyWidget, readers));
  for (const [name, read] of Object.entries(readers)) await time(`  group ${name}`, read);
  await time("analytics first tab, 30 days", () => analytics.loadAnalytics(u, 30, "revenue", 3));
  await time("analytics first tab, 365 days", () => analytics.loadAnalytics(u, 365, "revenue", 12));
  await time("demo seed (a whole sample farm)", () => demo.seedDemoData("demo"), Math.min(CALLS, 5));
} finally {
  await host?.stop();
  await server.close();
}
