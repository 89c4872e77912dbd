// Times the customer-score recalculation of one account with 10,000 contacts and
// 100,000 orders (plus 20,000 sales) through the real data layer and a headless
// host. The rows are seeded straight into the host's database file.
//
//   QUORVANE_BIN=path/to/quorvane node bench/sales/bench_scoring.mjs
//   (CONTACTS and ORDERS override the sizes)
import { createRequire } from "node:module";
import { existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { withTextCollations } from "../../e2e/support/textCollations.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const ui = join(root, "interface");
const require = createRequire(join(ui, "package.json"));
const { createServer } = require("vite");
const Database = withTextCollations(require("better-sqlite3"));

const CONTACTS = Number(process.env.CONTACTS || 10_000);
const ORDERS = Number(process.env.ORDERS || 100_000);
const SALES = Math.floor(ORDERS / 5);
const now = new Date("2026-03-15T12:00:00Z");

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false } });
let host;
try {
  const testing = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  if (!testing.hostAvailable()) {
    console.log(`customer scoring: skipped, no host binary at ${testing.quorvaneBinary()}`);
    process.exit(0);
  }
  const { insertUser } = await server.ssrLoadModule("/shell/testing/testDb.ts");
  const scoring = await server.ssrLoadModule("/sales/customerScoring.ts");
  const { query } = await server.ssrLoadModule("/shell/data/index.ts");
  host = await testing.startHeadlessHost();
  const userId = await insertUser("bench-scoring"); // opens and migrates the database
  const file = join(host.appData, "quorvane.db");
  if (!existsSync(file)) throw new Error(`no database at ${file}`);

  const t0 = process.hrtime.bigint();
  const db = new Database(file);
  db.pragma("busy_timeout = 10000");
  const addContact = db.prepare("INSERT INTO contacts (id, user_id, contact_name) VALUES (?, ?, ?)");
  const addOrder = db.prepare(
    "INSERT INTO orders (id, user_id, contact_id, customer_name, total_amount, created_at, payment_status) VALUES (?, ?, ?, ?, ?, ?, ?)",
  );
  const addSale = db.prepare("INSERT INTO sales (id, user_id, contact_id, total_price) VALUES (?, ?, ?, ?)");
  db.transaction(() => {
    for (let c = 0; c < CONTACTS; c++) addContact.run(`c-${c}`, userId, `Contact ${c}`);
    for (let o = 0; o < ORDERS; o++) {
      // uneven spread: low-numbered contacts order more; ages up to 400 days in both time forms
      const c = Math.floor(((o * 7919) % CONTACTS) * ((o % 3) / 3 + 0.34)) % CONTACTS;
      const at = new Date(now.getTime() - ((o * 37) % 400) * 86_400_000 - (o % 1440) * 60_000);
      const created = o % 2 ? at.toISOString() : at.toISOString().slice(0, 19).replace("T", " ");
      addOrder.run(`o-${o}`, userId, `c-${c}`, `Contact ${c}`, 20 + (o % 500), created, o % 4 ? "paid" : null);
    }
    for (let s = 0; s < SALES; s++) addSale.run(`s-${s}`, userId, `c-${(s * 13) % CONTACTS}`, 10 + (s % 90));
  })();
  db.close();
  const seedMs = Number(process.hrtime.bigint() - t0) / 1e6;

  const time = async (fn) => {
    const s = process.hrtime.bigint();
    const r = await fn();
    return [Number(process.hrtime.bigint() - s) / 1e6, r];
  };
  console.log(`customer scoring, ${CONTACTS} contacts, ${ORDERS} orders, ${SALES} sales (seeded in ${seedMs.toFixed(0)} ms)`);
  const [readMs, metrics] = await time(() => scoring.gatherAccountMetrics(userId, now));
  console.log(`  metrics read (grouped query):        ${readMs.toFixed(0)} ms for ${metrics.size} contacts`);
  const [firstMs, first] = await time(() => scoring.recalculateAllScores(userId, now));
  console.log(`  first recalculation (all new rows):  ${firstMs.toFixed(0)} ms, ${first.updated} scored`);
  // a month later recency moves contacts between tiers
  const later = new Date(now.getTime() + 60 * 86_400_000);
  const [againMs, again] = await time(() => scoring.recalculateAllScores(userId, later));
  console.log(`  recalculation over existing scores:  ${againMs.toFixed(0)} ms, ${again.updated} scored, ${again.transitions.length} tier changes`);
  const evenLater = new Date(later.getTime() + 8 * 86_400_000);
  const [maybeMs, maybe] = await time(() => scoring.maybeRecalculateCustomerScores(userId, evenLater));
  console.log(`  sign-in check, interval passed:      ${maybeMs.toFixed(0)} ms, ${JSON.stringify(maybe)}`);
  const [skipMs] = await time(() => scoring.maybeRecalculateCustomerScores(userId, evenLater));
  console.log(`  sign-in check, nothing due:          ${skipMs.toFixed(1)} ms`);
  const stored = await query("SELECT COUNT(*) AS n FROM customer_scores WHERE user_id = ?", [userId]);
  console.log(`  customer_scores rows: ${stored[0].n}`);
} finally {
  await host?.stop();
  await server.close();
}
