// E-invoicing and tax-file costs per call: the build and check of a
// 10,000-line e-invoice (pure), a tax-file month of 5,000 invoices with
// 20,000 lines read through the real data layer of a headless host, and the
// invoicing-service sync selection over 100,000 invoices, with the host's
// query plans. Printed, not asserted.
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

const LINES = Number(process.env.BENCH_LINES || 10_000);
const MONTH_INVOICES = Number(process.env.BENCH_MONTH_INVOICES || 5_000);
const SYNC_INVOICES = Number(process.env.BENCH_SYNC_INVOICES || 100_000);
const CALLS = Number(process.env.BENCH_CALLS || 5);
const INDEXES = readFileSync(resolve(here, "../../migrations/src/v7/b40_einvoicing.sql"), "utf8");

let state = 4242;
const rand = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function timed(calls, fn) {
  const times = [];
  let result;
  for (let i = 0; i < calls; i++) {
    const t0 = process.hrtime.bigint();
    result = await fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return { median: median(times), min: Math.min(...times), result };
}
const line = (name, t, extra = "") => console.log(`${name.padEnd(44)} ${t.median.toFixed(1).padStart(10)} ${t.min.toFixed(1).padStart(8)}  ${extra}`);

function seed(file) {
  const db = new Database(file);
  db.pragma("foreign_keys = OFF");
  const t0 = Date.now();
  db.transaction(() => {
    db.prepare("INSERT INTO users (id, username, password_hash, display_name, role) VALUES ('bench', 'bench', 'x', 'bench', 'admin'), ('other', 'other', 'x', 'other', 'admin')").run();
    db.prepare("INSERT INTO company_info (user_id, company_name, nip, email) VALUES ('bench', 'Bench', '5262840092', 'b@b.pl')").run();
    const doc = db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, counterparty_name, counterparty_nip,
      total_net, total_vat, total_gross, currency, fx_rate, gtu_codes, updated_at) VALUES (?, ?, ?, ?, 'issued', ?, 'Klient', '1111111111', ?, ?, ?, ?, ?, ?, ?)`);
    const item = db.prepare("INSERT INTO document_items (id, document_id, position, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount) VALUES (?, ?, ?, 'x', ?, ?, ?, ?, ?, ?)");
    const rates = [23, 23, 8, 5, 0, -1];
    // The month: 5,000 invoices (every tenth a goods receipt), four lines each.
    for (let i = 0; i < MONTH_INVOICES; i++) {
      const day = String(1 + (i % 28)).padStart(2, "0");
      const eur = i % 20 === 0;
      let net = 0, vat = 0;
      for (let p = 0; p < 4; p++) {
        const q = 1 + Math.floor(rand() * 5), price = Math.round(rand() * 10000) / 100, rate = rates[Math.floor(rand() * rates.length)];
        const n = q * price, v = rate > 0 ? Math.round(n * rate) / 100 : 0;
        net += n; vat += v;
        item.run(`i${i}-${p}`, `m${i}`, p + 1, q, price, rate, n, v, n + v);
      }
      doc.run(`m${i}`, "bench", i % 10 === 9 ? "PZ" : "FV", `FV/${i}/2026`, `2026-03-${day}`, net, vat, net + vat, eur ? "EUR" : "PLN", eur ? 4.3 : null, i % 7 === 0 ? "GTU_06,GTU_12" : null, "2026-03-28 10:00:00");
    }
    // Two years before the month and another account, for the sync selection: 100,000 in all, half the stamps in each written form.
    for (let i = MONTH_INVOICES; i < SYNC_INVOICES; i++) {
      const ms = Date.UTC(2024, 2, 1) + Math.floor(rand() * 730 * 86_400_000);
      const stamp = rand() < 0.5 ? new Date(ms).toISOString() : new Date(ms).toISOString().slice(0, 19).replace("T", " ");
      doc.run(`s${i}`, i % 10 === 0 ? "other" : "bench", i % 8 === 0 ? "PZ" : "FV", `S/${i}`, new Date(ms).toISOString().slice(0, 10), 100, 23, 123, "PLN", null, null, stamp);
    }
  })();
  db.close();
  return Date.now() - t0;
}

function invoiceOf(lines) {
  const items = Array.from({ length: lines }, (_, i) => {
    const quantity = 1 + (i % 7), price = Math.round(((i * 37) % 10000) + 1) / 100, rate = [23, 8, 5, 0, -1][i % 5];
    const net = Math.round(quantity * price * 100) / 100;
    return { description: `Pozycja ${i + 1} & <opis>`, unit: "szt.", quantity, unit_net_price: price, net_amount: net, vat_amount: rate > 0 ? Math.round(net * rate) / 100 : 0, vat_rate: rate };
  });
  const total_net = items.reduce((a, l) => a + l.net_amount, 0), total_vat = items.reduce((a, l) => a + l.vat_amount, 0);
  return {
    document: { doc_type: "FV", doc_number: "FV/1/2026", issue_date: "2026-03-05", counterparty_name: "Klient", counterparty_nip: "1111111111", counterparty_address: "ul. A 1",
      total_net, total_vat, total_gross: total_net + total_vat, currency: "EUR", fx_rate: 4.3, notes: "Uwagi" },
    items,
  };
}

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false } });
let host;
try {
  const xml = await server.ssrLoadModule("/finance/ksefXml.ts");
  const { document, items } = invoiceOf(LINES);
  const seller = { nip: "5262840092", company_name: "Druk 3D", street: "ul. Długa 5", postal_code: "00-001", city: "Warszawa" };
  console.log(`${"call".padEnd(44)} ${"median ms".padStart(10)} ${"min ms".padStart(8)}`);
  const build = await timed(CALLS, () => xml.buildKsefInvoiceXml(document, items, seller, "FA(3)"));
  line(`build e-invoice, ${LINES.toLocaleString("en")} lines`, build, `${(build.result.xml.length / 1e6).toFixed(1)} MB`);
  const check = await timed(CALLS, () => xml.validateKsefXml(build.result.xml));
  line(`check e-invoice, ${LINES.toLocaleString("en")} lines`, check, `valid ${check.result.valid}`);
  const parse = await timed(CALLS, () => xml.parseKsefInvoiceXml(build.result.xml));
  line(`read back e-invoice, ${LINES.toLocaleString("en")} lines`, parse, `${parse.result.items?.length} lines`);

  const { startHeadlessHost } = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  const data = await server.ssrLoadModule("/shell/data/db.ts");
  const jpkData = await server.ssrLoadModule("/finance/jpkData.ts");
  const jpkFile = await server.ssrLoadModule("/finance/jpkFile.ts");
  const sync = await server.ssrLoadModule("/finance/accountingSync.ts");
  host = await startHeadlessHost();
  await data.query("SELECT 1");
  const seedMs = seed(join(host.appData, "quorvane.db"));
  const present = await data.query("SELECT name FROM sqlite_master WHERE name = 'idx_documents_user_updated_instant'");
  if (process.env.BENCH_NO_INDEXES === "1") {
    for (const [, name] of INDEXES.matchAll(/CREATE INDEX IF NOT EXISTS (\w+)/g)) await data.execute(`DROP INDEX IF EXISTS ${name}`);
    console.log("without the e-invoicing indexes");
  } else if (present.length === 0) {
    // An executable built before the indexes' migration: add them as the migration would.
    for (const statement of INDEXES.split(";").map((s) => s.replace(/--.*$/gm, "").trim()).filter(Boolean)) await data.execute(statement);
    console.log("indexes of migrations/src/v7/b40_einvoicing.sql added to this executable's schema");
  }
  await data.execute("ANALYZE");
  console.log(`seeded ${SYNC_INVOICES.toLocaleString("en")} documents (${MONTH_INVOICES.toLocaleString("en")} in March 2026, ${(MONTH_INVOICES * 4).toLocaleString("en")} lines) in ${(seedMs / 1000).toFixed(1)} s`);

  const month = await timed(CALLS, () => jpkData.loadJpkPeriod("bench", 2026, 3));
  line("tax-file month: load documents and item sums", month, `${month.result.documents.length} documents`);
  const file = await timed(CALLS, () => jpkFile.buildJpkV7m({ year: 2026, month: 3 }, month.result, 1));
  line("tax-file month: build the file", file, `${(file.result.length / 1e6).toFixed(1)} MB`);
  const first = await timed(CALLS, () => sync.selectInvoicesForSync("bench", null));
  line("sync selection, first sync", first, `${first.result.length} invoices`);
  const later = await timed(CALLS, () => sync.selectInvoicesForSync("bench", "2026-03-01 00:00:00"));
  line("sync selection, since 2026-03-01", later, `${later.result.length} invoices`);

  console.log("\nhost query plans:");
  const [from, to] = jpkData.jpkMonthBounds(2026, 3);
  const plans = [
    ["month documents", "SELECT * FROM documents WHERE user_id = ? AND issue_date >= ? AND issue_date < ? AND doc_type IN ('FV','FK','PZ')", ["bench", from, to]],
    ["sync selection since a time", "SELECT id FROM documents WHERE user_id = ? AND doc_type IN ('FV', 'FK') AND status <> 'received' AND julianday(updated_at) > julianday(?) ORDER BY julianday(updated_at), rowid", ["bench", "2026-03-01"]],
  ];
  for (const [name, sql, values] of plans) {
    console.log(`  ${name}`);
    for (const r of await data.query(`EXPLAIN QUERY PLAN ${sql}`, values)) console.log(`    ${r.detail}`);
  }
} finally {
  await host?.stop();
  await server.close();
}
