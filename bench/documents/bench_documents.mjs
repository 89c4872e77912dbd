// The documents page, the register and the finance figures over large tables,
// read through the real data layer of a headless host, with the host's query
// plans. Printed, not asserted.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { withTextCollations } from "../../e2e/support/textCollations.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, "../../interface");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = require("vite");
const Database = withTextCollations(require("better-sqlite3"));

const CALLS = Number(process.env.BENCH_CALLS || 5);
const INDEXES = readFileSync(resolve(here, "../../migrations/src/v7/b30_documents.sql"), "utf8");
const FV = 100_000, STOCK_NOTES = 200_000, QUOTES = 5_000, PAYMENTS = 150_000, JOBS = 100_000;

let state = 2626;
const rand = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function timed(fn) {
  const times = [];
  let result;
  for (let i = 0; i < CALLS; i++) {
    const t0 = process.hrtime.bigint();
    result = await fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return { median: median(times), min: Math.min(...times), result };
}
const line = (name, t, extra = "") => console.log(`${name.padEnd(52)} ${t.median.toFixed(1).padStart(9)} ms ${t.min.toFixed(1).padStart(8)} ms  ${extra}`);

function seed(file) {
  const db = new Database(file);
  db.pragma("foreign_keys = OFF");
  const t0 = Date.now();
  db.transaction(() => {
    db.prepare("INSERT INTO users (id, username, password_hash, display_name, role) VALUES ('bench', 'bench', 'x', 'bench', 'admin'), ('other', 'other', 'x', 'other', 'admin')").run();
    const doc = db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, due_date, counterparty_name, counterparty_nip,
      total_net, total_vat, total_gross, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
    const detail = db.prepare("INSERT INTO quote_details (quote_id, valid_until) VALUES (?, ?)");
    const stamp = (i, n) => new Date(Date.UTC(2024, 0, 1) + Math.floor((i / n) * 730 * 86_400_000)).toISOString();
    const day = (s) => s.slice(0, 10);
    for (let i = 0; i < FV; i++) {
      const at = stamp(i, FV);
      const due = new Date(Date.parse(at) + 14 * 86_400_000).toISOString().slice(0, 10);
      doc.run(`fv${i}`, i % 10 === 0 ? "other" : "bench", "FV", `FV/${i}/2026`, rand() < 0.3 ? "paid" : "issued", day(at), due,
        `Klient ${i % 3000}`, String(5210000000 + (i % 5000)), 100, 23, 123, at);
    }
    for (let i = 0; i < STOCK_NOTES; i++) {
      const at = stamp(i, STOCK_NOTES);
      doc.run(`sn${i}`, "bench", i % 2 ? "RW" : "PW", `X/${i}/2026`, "issued", day(at), null, null, null, 10, 2.3, 12.3, at);
    }
    for (let i = 0; i < QUOTES; i++) {
      const at = stamp(i, QUOTES);
      doc.run(`q${i}`, "bench", "QUOTE", `WYC/${i}/2026`, "issued", day(at), null, `Klient ${i}`, null, 100, 23, 123, at);
      detail.run(`q${i}`, day(new Date(Date.parse(at) + 14 * 86_400_000).toISOString()));
    }
    const pay = db.prepare("INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by) VALUES (?, ?, ?, ?, ?, ?, ?)");
    const methods = ["bank_transfer", "cash", "online"];
    for (let i = 0; i < PAYMENTS; i++) {
      const invoice = Math.floor(rand() * FV);
      const user = invoice % 10 === 0 ? "other" : "bench";
      pay.run(`p${i}`, user, `fv${invoice}`, 20 + Math.round(rand() * 80), methods[i % 3], day(stamp(invoice, FV)), user);
    }
    const job = db.prepare("INSERT INTO print_jobs (id, user_id, status, filament_cost, finished_at) VALUES (?, 'bench', ?, ?, ?)");
    // Most finished jobs have gone on to stock or post-production (archived); the month's material counts both.
    const statuses = ["failed", "finished", "archived", "archived", "archived"];
    for (let i = 0; i < JOBS; i++) job.run(`j${i}`, statuses[i % 5], Math.round(rand() * 2000) / 100, stamp(i, JOBS).replace("T", " ").slice(0, 19));
  })();
  db.close();
  return Date.now() - t0;
}

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false } });
let host;
try {
  const { startHeadlessHost } = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  const data = await server.ssrLoadModule("/shell/data/db.ts");
  const lists = await server.ssrLoadModule("/finance/documentLists.ts");
  const register = await server.ssrLoadModule("/finance/warehouseRegister.ts");
  const reports = await server.ssrLoadModule("/finance/financeReports.ts");
  host = await startHeadlessHost();
  await data.query("SELECT 1");
  const seedMs = seed(join(host.appData, "quorvane.db"));
  const names = [...INDEXES.matchAll(/CREATE INDEX IF NOT EXISTS (\w+)/g)].map((m) => m[1]);
  if (process.env.BENCH_NO_INDEXES === "1") {
    for (const name of names) await data.execute(`DROP INDEX IF EXISTS ${name}`);
    console.log("without the documents indexes");
  } else if ((await data.query("SELECT name FROM sqlite_master WHERE name = ?", [names[0]])).length === 0) {
    // An executable built before the indexes' migration: add them as the migration would.
    for (const statement of INDEXES.split(";").map((s) => s.replace(/--.*$/gm, "").trim()).filter(Boolean)) await data.execute(statement);
    console.log("indexes of migrations/src/v7/b30_documents.sql added to this executable's schema");
  }
  await data.execute("ANALYZE");
  console.log(`seeded ${FV.toLocaleString("en")} FV, ${STOCK_NOTES.toLocaleString("en")} RW/PW, ${QUOTES.toLocaleString("en")} quotes, ${PAYMENTS.toLocaleString("en")} payments, ${JOBS.toLocaleString("en")} jobs in ${(seedMs / 1000).toFixed(1)} s\n`);

  const bare = await timed(() => data.query("SELECT * FROM documents WHERE user_id = ? AND doc_type IN ('FV', 'RECEIPT') ORDER BY created_at DESC, id DESC LIMIT 50", ["bench"]));
  line("one bare page query (50 invoices)", bare);
  const count = await timed(() => data.query("SELECT COUNT(*) AS n FROM documents WHERE user_id = ? AND doc_type IN (?)", ["bench", "RW"]));
  line("one list's count (100,000 RW)", count);
  const received = await timed(() => data.query("SELECT * FROM documents WHERE user_id = ? AND ksef_number > '' AND status = 'received' ORDER BY issue_date DESC, id DESC LIMIT 200", ["bench"]));
  line("received invoices", received);
  const first = await timed(() => lists.loadDocumentLists("bench", {}));
  line("loadDocuments, first pages", first, `${first.result.lists.invoices.total} invoices, ${first.result.lists.RW.total + first.result.lists.PW.total} RW/PW`);
  const deep = await timed(() => lists.loadDocumentLists("bench", { invoices: { page: 1500, pageSize: 50 }, RW: { page: 1500, pageSize: 50 } }));
  line("loadDocuments, page 1,500 of invoices and RW", deep);
  const byParty = await timed(() => register.listDocuments("bench", { counterpartyId: "521000499" }));
  line("listDocuments by counterparty text over 300,000", byParty, `${byParty.result.total} found`);
  const byType = await timed(() => register.listDocuments("bench", { type: "PW" }, 40));
  line("listDocuments type PW, page 40", byType, `${byType.result.total} PW`);
  const now = { now: new Date(Date.UTC(2026, 0, 15)) };
  const overdue = await timed(() => reports.getOverdueInvoices("bench", now));
  line("getOverdueInvoices with 150,000 payments", overdue, `${overdue.result.length} overdue`);
  const aging = await timed(() => reports.getAgingReport("bench", now));
  line("getAgingReport with 150,000 payments", aging, `${aging.result.length} customers`);
  const pnl = await timed(() => reports.getMonthlyPnl("bench", 2025, 6));
  line("getMonthlyPnl over 100,000 jobs", pnl, `material ${pnl.result.materialCosts}`);
  const methods = await timed(() => reports.getPaymentMethodBreakdown("bench", "2025-10-01", "2025-12-31"));
  line("getPaymentMethodBreakdown, 90 days", methods, `${methods.result.length} methods`);

  console.log("\nhost query plans:");
  const plans = [
    ["invoice page", "SELECT * FROM documents WHERE user_id = ? AND doc_type IN (?, ?) ORDER BY created_at DESC, id DESC", ["bench", "FV", "RECEIPT"]],
    ["received invoices", "SELECT * FROM documents WHERE user_id = ? AND ksef_number > '' AND status = 'received' ORDER BY issue_date DESC, id DESC LIMIT 200", ["bench"]],
    ["list count", "SELECT COUNT(*) AS n FROM documents WHERE user_id = ? AND doc_type IN (?)", ["bench", "RW"]],
    ["list page ids", "SELECT id FROM (SELECT * FROM (SELECT id, created_at FROM documents WHERE user_id = ? AND doc_type = ? ORDER BY created_at DESC, id DESC LIMIT 50)) ORDER BY created_at DESC, id DESC LIMIT 50", ["bench", "RW"]],
    ["receivables", "SELECT d.id FROM documents d WHERE d.user_id = ? AND d.doc_type IN ('FV', 'PRO') AND d.due_date IS NOT NULL AND d.due_date < ?", ["bench", "2026-01-15"]],
    ["month's material", "SELECT SUM(filament_cost) FROM print_jobs WHERE user_id = ? AND status IN ('finished', 'archived') AND finished_at >= ? AND finished_at < ?", ["bench", "2025-06-01", "2025-07-01"]],
    ["payment methods", "SELECT payment_method, COUNT(*) FROM payments WHERE user_id = ? AND payment_date >= ? AND payment_date <= ? GROUP BY payment_method", ["bench", "2025-10-01", "2025-12-31"]],
  ];
  for (const [name, sql, values] of plans) {
    console.log(`  ${name}`);
    for (const r of await data.query(`EXPLAIN QUERY PLAN ${sql}`, values)) console.log(`    ${r.detail}`);
  }
} finally {
  await host?.stop();
  await server.close();
}
