// Times the stock and catalogue reads through the real data layer (host client
// -> headless quorvane -> its SQLite) on a database seeded with better-sqlite3:
// the filaments page's load over 1,000 filaments and 1,000,000 ledger rows, the
// stock tab over 10,000 rows (load and one keystroke of its search), the price
// catalog over 10,000 models, and parseModelPage on a 2 MB page. Printed, not asserted.
import { createRequire } from "node:module";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { withTextCollations } from "../../e2e/support/textCollations.mjs";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../interface");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = require("vite");
const Database = withTextCollations(require("better-sqlite3"));
const { JSDOM } = require("jsdom");

const FILAMENTS = Number(process.env.BENCH_FILAMENTS || 1000);
const MOVEMENTS = Number(process.env.BENCH_MOVEMENTS || 1_000_000);
const MODELS = Number(process.env.BENCH_MODELS || 10_000);
const CALLS = Number(process.env.BENCH_CALLS || 5);
const PAGE_BYTES = 2 * 1024 * 1024;
const DAY = 86_400_000;
const END = Date.now();

let state = 4242;
const rand = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
const stamp = (ms) => new Date(ms).toISOString();

function seed(file) {
  const db = new Database(file);
  db.pragma("foreign_keys = OFF");
  const t0 = Date.now();
  db.transaction(() => {
    db.prepare("INSERT INTO users (id, username, password_hash, role) VALUES ('bench', 'bench', 'x', 'admin'), ('neighbour', 'neighbour', 'x', 'admin')").run();
    const filament = db.prepare("INSERT INTO filaments (id, user_id, name, brand, material, weight_initial_g, weight_current_g, purchase_price, created_at) VALUES (?, ?, ?, ?, ?, 1000, ?, ?, ?)");
    for (let i = 0; i < FILAMENTS; i++) filament.run(`f${i}`, "bench", `Filament ${i}`, `Brand ${i % 20}`, ["PLA", "PETG", "ABS"][i % 3], Math.floor(rand() * 1000), 80 + (i % 40), stamp(END - i * 60_000));
    const weighing = db.prepare("INSERT INTO weight_measurements (id, filament_id, user_id, weight_g, measured_at) VALUES (?, ?, 'bench', ?, ?)");
    for (let i = 0; i < FILAMENTS * 10; i++) weighing.run(`w${i}`, `f${i % FILAMENTS}`, Math.floor(rand() * 1000), stamp(END - Math.floor(rand() * 90 * DAY)));
    const movement = db.prepare("INSERT INTO movement_ledger (id, user_id, movement_type, item_id, quantity, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    for (let i = 0; i < MOVEMENTS; i++) {
      movement.run(`mv${i}`, i % 10 === 9 ? "neighbour" : "bench", rand() < 0.8 ? "consumption" : "receipt", `f${i % FILAMENTS}`, Math.round(rand() * 5000) / 100, stamp(END - Math.floor(rand() * 365 * DAY)));
    }
    const model = db.prepare("INSERT INTO models (id, user_id, name, sku, category, default_price, min_price, catalog_price) VALUES (?, 'bench', ?, ?, ?, ?, ?, ?)");
    const stock = db.prepare("INSERT INTO stock (id, user_id, model_id, quantity, unit_cost, unit_price, shelf_location, updated_at) VALUES (?, 'bench', ?, ?, ?, ?, ?, ?)");
    for (let i = 0; i < MODELS; i++) {
      model.run(`m${i}`, `Model ${i}`, `SKU-${i}`, `Category ${i % 25}`, 20 + (i % 100), i % 3 ? 10 : 0, i % 2 ? 30 : 0);
      stock.run(`s${i}`, `m${i}`, 1 + (i % 40), 5, 20 + (i % 100), `Shelf ${i % 300}`, stamp(END - i * 1000));
    }
  })();
  db.close();
  return Date.now() - t0;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function time(name, call, calls = CALLS) {
  await call();
  const times = [];
  let result;
  for (let i = 0; i < calls; i++) {
    const t0 = process.hrtime.bigint();
    result = await call();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  const size = Array.isArray(result) ? result.length : typeof result === "string" ? `${result.length} chars` : "";
  console.log(`${name.padEnd(52)} ${median(times).toFixed(1).padStart(10)} ${Math.min(...times).toFixed(1).padStart(8)}  ${size}`);
  return result;
}

function modelPage() {
  const tags = Array.from({ length: 200 }, (_, i) => ({ name: `tag${i}` }));
  const design = { title: "Bench Vase", summary: "s".repeat(2000), downloadCount: 12, likeCount: 3, tags, cover: "https://img/c.png" };
  const head = `<title>Bench Vase – MakerWorld</title><script type="application/ld+json">${JSON.stringify({ "@type": "Product", name: "Bench Vase", description: "d".repeat(5000) })}</script>`;
  const next = `<script id="__NEXT_DATA__" type="application/json">${JSON.stringify({ props: { pageProps: { design } } })}</script>`;
  let body = "";
  for (let i = 0; body.length < PAGE_BYTES; i++) body += `<div class="card"><a href="/models/${i}">Model ${i}</a><p>${"lorem ipsum ".repeat(8)}</p></div>`;
  return `<!doctype html><html><head>${head}</head><body>${body}${next}</body></html>`;
}

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false } });
let host;
try {
  const { startHeadlessHost } = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  const data = await server.ssrLoadModule("/shell/data/db.ts");
  const filaments = await server.ssrLoadModule("/stock/filaments.ts");
  const consumption = await server.ssrLoadModule("/planning/analytics/consumption.ts");
  const stockRows = await server.ssrLoadModule("/stock/stockRows.ts");
  const catalog = await server.ssrLoadModule("/stock/priceCatalog.ts");
  const metadata = await server.ssrLoadModule("/stock/modelMetadata.ts");
  host = await startHeadlessHost();
  await data.query("SELECT 1");
  const seedMs = seed(join(host.appData, "quorvane.db"));
  console.log(`stock: ${FILAMENTS.toLocaleString("en")} filaments, ${MOVEMENTS.toLocaleString("en")} ledger rows, ${MODELS.toLocaleString("en")} models and stock rows; seeded in ${(seedMs / 1000).toFixed(1)} s; ${CALLS} calls each`);
  console.log(`\n${"call".padEnd(52)} ${"median ms".padStart(10)} ${"min ms".padStart(8)}  result`);
  const u = "bench";
  await time("filaments: list", () => filaments.listFilaments(u));
  await time("filaments: consumption forecasts", () => consumption.getConsumptionForecasts(u));
  await time("filaments: newest weighing per filament (grouped)", () => filaments.latestMeasurements(u).then((m) => [...m.keys()]));
  await time("filaments: whole page load (the three reads)", async () => {
    const list = await filaments.listFilaments(u);
    await consumption.getConsumptionForecasts(u);
    await filaments.latestMeasurements(u);
    return list;
  });
  const rows = await time("stock tab: load", () => stockRows.listStockRows(u));
  let typed = "";
  await time("stock tab: one keystroke of the search (\"shelf 12\")", () => {
    typed = typed.length >= "shelf 12".length ? "s" : "shelf 12".slice(0, typed.length + 1);
    return stockRows.filterStockRows(rows, typed);
  }, 40);
  const models = await time("catalog: load", () => catalog.listCatalog(u));
  await time("catalog: category and search filter", () => catalog.filterCatalog(models, "Category 7", "model 1"), 40);
  const pln = { code: "PLN", rate: 1, rateDate: null, missingRate: false };
  await time("catalog: printed list of every model", () => catalog.priceListHtml(models, "pl", pln));
  await time("catalog: spreadsheet rows of every model", () => catalog.priceListSheetRows(models, "pl"));
  globalThis.DOMParser = new JSDOM("").window.DOMParser;
  const html = modelPage();
  await time(`parseModelPage on ${(html.length / 1024 / 1024).toFixed(1)} MB (jsdom's DOMParser)`, () => [metadata.parseModelPage(html, "makerworld", "https://makerworld.com/en/models/1")]);
} finally {
  await host?.stop();
  await server.close();
}
