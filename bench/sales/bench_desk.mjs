// Times the sales desk's reads and the recurring generator through the real
// data layer and a headless host: pages of 100,000 orders and 100,000 sales,
// 10,000 contacts opened and searched, the history of a template over 100,000
// orders, and generating 1,000 due templates. Rows are seeded straight into the
// host's database file.
//
//   QUORVANE_BIN=path/to/quorvane node bench/sales/bench_desk.mjs
//   (ORDERS, SALES, CONTACTS and TEMPLATES override the sizes)
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { withTextCollations } from "../../e2e/support/textCollations.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const ui = join(root, "interface");
const require = createRequire(join(ui, "package.json"));
const { createServer } = require("vite");
const Database = withTextCollations(require("better-sqlite3"));

const ORDERS = Number(process.env.ORDERS || 100_000);
const SALES = Number(process.env.SALES || 100_000);
const CONTACTS = Number(process.env.CONTACTS || 10_000);
const TEMPLATES = Number(process.env.TEMPLATES || 1_000);
const REPEAT = 5;
const now = new Date(2026, 4, 27, 12, 0, 0);

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false } });
let host;
try {
  const testing = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  if (!testing.hostAvailable()) {
    console.log(`sales desk: skipped, no host binary at ${testing.quorvaneBinary()}`);
    process.exit(0);
  }
  const { insertUser } = await server.ssrLoadModule("/shell/testing/testDb.ts");
  const orders = await server.ssrLoadModule("/sales/orders.ts");
  const recurring = await server.ssrLoadModule("/sales/recurringOrders.ts");
  const contacts = await server.ssrLoadModule("/sales/contacts.ts");
  const register = await server.ssrLoadModule("/sales/salesRegister.ts");
  const { auditSettled } = await server.ssrLoadModule("/shell/audit/auditLog.ts");
  host = await testing.startHeadlessHost();
  const userId = await insertUser("bench-desk");
  const other = await insertUser("bench-desk-other");

  const t0 = process.hrtime.bigint();
  const db = new Database(join(host.appData, "quorvane.db"));
  db.pragma("busy_timeout = 10000");
  const template = "11111111-2222-4333-8444-555555555555";
  db.transaction(() => {
    const contact = db.prepare("INSERT INTO contacts (id, user_id, company_name, contact_name, city, tags, email, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (let c = 0; c < CONTACTS; c++) {
      contact.run(`c-${c}`, userId, c % 3 ? `Firma ${c}` : null, `Osoba ${c}`, ["Warszawa", "Kraków", "Gdańsk", "Łódź"][c % 4],
        c % 7 ? "b2b" : "warsztat", `k${c}@example.com`, new Date(now.getTime() - c * 60_000).toISOString());
    }
    const order = db.prepare("INSERT INTO orders (id, user_id, contact_id, customer_name, total_amount, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (let o = 0; o < ORDERS; o++) {
      const at = new Date(now.getTime() - o * 300_000);
      const created = o % 2 ? at.toISOString() : at.toISOString().slice(0, 19).replace("T", " ");
      const notes = o % 100 === 1 ? `Auto-generated from recurring order ${template}` : `zamówienie ${o}`;
      order.run(`o-${o}`, o % 10 ? userId : other, `c-${o % CONTACTS}`, `Klient ${o}`, 20 + (o % 500), notes, created);
    }
    const sale = db.prepare("INSERT INTO sales (id, user_id, customer_name, quantity, unit_price, total_price, sold_at) VALUES (?, ?, ?, 2, 10, 20, ?)");
    for (let s = 0; s < SALES; s++) {
      const at = new Date(now.getTime() - s * 300_000);
      sale.run(`s-${s}`, s % 10 ? userId : other, `Klient ${s}`, s % 2 ? at.toISOString() : at.toISOString().slice(0, 19).replace("T", " "));
    }
    const items = '<!--ITEMS:[{"model_id":null,"quantity":2,"unit_price":25.5},{"model_id":null,"quantity":1,"unit_price":10}]-->';
    const tpl = db.prepare("INSERT INTO recurring_orders (id, user_id, contact_id, frequency, next_due_date, notes) VALUES (?, ?, ?, 'weekly', '2026-05-01', ?)");
    for (let r = 0; r < TEMPLATES; r++) tpl.run(`r-${r}`, userId, `c-${r % CONTACTS}`, items);
  })();
  db.close();
  const seedMs = Number(process.hrtime.bigint() - t0) / 1e6;

  const perCall = async (fn, times = REPEAT) => {
    await fn(); // the first call also warms the page cache
    const s = process.hrtime.bigint();
    let r;
    for (let i = 0; i < times; i++) r = await fn();
    return [Number(process.hrtime.bigint() - s) / 1e6 / times, r];
  };
  const ms = (v) => `${v.toFixed(1)} ms`;
  console.log(`sales desk, ${ORDERS} orders, ${SALES} sales, ${CONTACTS} contacts, ${TEMPLATES} templates (seeded in ${seedMs.toFixed(0)} ms), per call:`);

  const ownOrders = ORDERS - Math.ceil(ORDERS / 10);
  const lastOrders = Math.ceil(ownOrders / 50);
  const [o1] = await perCall(() => orders.listOrders(userId, 1, 50));
  const [oN, oLast] = await perCall(() => orders.listOrders(userId, lastOrders, 50));
  console.log(`  orders, first page of 50:           ${ms(o1)}`);
  console.log(`  orders, last page (${lastOrders}):          ${ms(oN)} (${oLast.rows.length} rows of ${oLast.total})`);

  const ownSales = SALES - Math.ceil(SALES / 10);
  const lastSales = Math.ceil(ownSales / 50);
  const [s1] = await perCall(() => register.listSales(userId, 1, 50));
  const [sN, sLast] = await perCall(() => register.listSales(userId, lastSales, 50));
  console.log(`  sales, first page of 50:            ${ms(s1)}`);
  console.log(`  sales, last page (${lastSales}):           ${ms(sN)} (${sLast.rows.length} rows of ${sLast.total})`);

  const [open, list] = await perCall(async () => {
    const [rows] = await Promise.all([contacts.listContacts(userId), contacts.loadContactScores(userId)]);
    return rows;
  });
  console.log(`  contacts, opening (all ${list.length} rows and scores): ${ms(open)}`);
  const [key, found] = await perCall(() => contacts.filterContacts(list, "all", "wars"), 50);
  console.log(`  contacts, one search keystroke:     ${ms(key)} (${found.length} shown)`);

  const [hist, entries] = await perCall(() => recurring.getRecurringHistory(template, userId));
  console.log(`  getRecurringHistory:                ${ms(hist)} (${entries.length} orders)`);

  const s = process.hrtime.bigint();
  const generated = await recurring.generateDueOrders(userId, now);
  const genMs = Number(process.hrtime.bigint() - s) / 1e6;
  await auditSettled();
  console.log(`  generateDueOrders:                  ${ms(genMs / Math.max(generated.length, 1))} per template (${generated.length} generated, ${genMs.toFixed(0)} ms in all)`);
} finally {
  await host?.stop();
  await server.close();
}
