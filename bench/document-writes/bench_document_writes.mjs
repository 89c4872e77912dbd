// What the figures kept beside the documents (paid totals, list sizes, the open
// receivables by day and customer) cost each write: one schema made by a
// headless host, copied twice, the figures' triggers dropped from one copy, and
// the same writes timed on both. Printed, not asserted.
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { withTextCollations } from "../../e2e/support/textCollations.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, "../../interface");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = require("vite");
const Database = withTextCollations(require("better-sqlite3"));

const ROWS = Number(process.env.BENCH_ROWS || 100_000);
const WRITES = Number(process.env.BENCH_WRITES || 5_000);
const FIGURES = readFileSync(resolve(here, "../../migrations/src/v7/b30_documents.sql"), "utf8");
const TRIGGERS = [...FIGURES.matchAll(/CREATE TRIGGER IF NOT EXISTS (\w+)/g)].map((m) => m[1]);
// The farm's mix of documents: half invoices, pro formas and quotes beside the warehouse notes.
const TYPES = ["FV", "FV", "FV", "FV", "FV", "FV", "FV", "FV", "FV", "FV", "PZ", "PZ", "WZ", "WZ", "RW", "RW", "PW", "PW", "PRO", "QUOTE"];
const DAY = 86_400_000;
const START = Date.UTC(2025, 0, 1);

/** Adds documents `from`..`to` (with a line each, a third of the invoices half paid); answers the payments' ids. */
function addDocuments(db, from, to) {
  const doc = db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, due_date, counterparty_name,
    total_net, total_vat, total_gross, order_id, created_at, updated_at) VALUES (?, 'bench', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
  const line = db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
    VALUES (?, ?, 1, 'Wydruk 3D', 1, 'szt.', ?, 23, ?, ?, ?)`);
  const pay = db.prepare("INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by) VALUES (?, 'bench', ?, ?, 'bank_transfer', ?, 'bench')");
  for (let i = from; i < to; i++) {
    const at = START + Math.floor((i / (ROWS + WRITES)) * 700 * DAY);
    const type = TYPES[i % TYPES.length];
    const net = 100 + (i % 900);
    const gross = Math.round(net * 123) / 100;
    const day = new Date(at).toISOString().slice(0, 10);
    doc.run(`d${i}`, type, `${type}/${i}`, type === "FV" && i % 4 === 1 ? "paid" : "issued", day,
      type === "FV" || type === "PRO" ? new Date(at + 14 * DAY).toISOString().slice(0, 10) : null, `Kontrahent ${i % 2000}`,
      net, gross - net, gross, `order-${i % 5000}`, new Date(at).toISOString(), new Date(at).toISOString());
    line.run(`d${i}-1`, `d${i}`, net, net, gross - net, gross);
    if (type === "FV" && i % 3 === 0) pay.run(`p${i}`, `d${i}`, Math.round(gross * 50) / 100, day);
  }
}

/** Milliseconds `fn` takes in one transaction. */
function timed(db, fn) {
  const t0 = process.hrtime.bigint();
  db.transaction(fn)();
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

/** The writes a user's day makes, each kind `WRITES` times, on a file holding `ROWS` documents. */
function measure(file) {
  const db = new Database(file);
  db.pragma("journal_mode = WAL");
  db.pragma("synchronous = OFF");
  db.pragma("foreign_keys = OFF");
  db.prepare("INSERT INTO users (id, username, password_hash, display_name, role) VALUES ('bench', 'bench', 'x', 'bench', 'admin')").run();
  const ms = { seed: timed(db, () => addDocuments(db, 0, ROWS)) };
  // Open invoices to pay and to mark paid: every tenth document is one (the seeded mix above).
  const open = db.prepare("SELECT id FROM documents WHERE doc_type = 'FV' AND status = 'issued' ORDER BY rowid LIMIT ?").pluck().all(3 * WRITES);
  ms.insert = timed(db, () => addDocuments(db, ROWS, ROWS + WRITES));
  const pay = db.prepare("INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by) VALUES (?, 'bench', ?, 10, 'cash', '2026-01-02', 'bench')");
  ms.payment = timed(db, () => open.slice(0, WRITES).forEach((id, i) => pay.run(`w${i}`, id)));
  const paid = db.prepare("UPDATE documents SET status = 'paid', updated_at = '2026-01-02T10:00:00Z' WHERE id = ? AND user_id = 'bench'");
  ms.status = timed(db, () => open.slice(WRITES, 2 * WRITES).forEach((id) => paid.run(id)));
  const note = db.prepare("UPDATE documents SET notes = 'checked', updated_at = '2026-01-02T10:00:00Z' WHERE id = ? AND user_id = 'bench'");
  ms.note = timed(db, () => open.slice(2 * WRITES).forEach((id) => note.run(id)));
  const drop = db.prepare("DELETE FROM documents WHERE id = ? AND user_id = 'bench'");
  ms.delete = timed(db, () => { for (let i = 0; i < WRITES; i++) drop.run(`d${i * 7}`); });
  db.close();
  return ms;
}

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false } });
const folder = mkdtempSync(join(tmpdir(), "quorvane-bench-writes-"));
let host;
try {
  const { startHeadlessHost } = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  const data = await server.ssrLoadModule("/shell/data/db.ts");
  host = await startHeadlessHost();
  await data.query("SELECT 1");
  const schema = new Database(join(host.appData, "quorvane.db"), { readonly: true });
  schema.prepare(`VACUUM INTO ?`).run(join(folder, "kept.db"));
  schema.close();
  await host.stop();
  host = null;
  copyFileSync(join(folder, "kept.db"), join(folder, "bare.db"));
  const bare = new Database(join(folder, "bare.db"));
  for (const name of TRIGGERS) bare.exec(`DROP TRIGGER IF EXISTS ${name}`);
  bare.close();

  const kept = measure(join(folder, "kept.db"));
  const without = measure(join(folder, "bare.db"));
  const per = { seed: ROWS, insert: WRITES, payment: WRITES, status: WRITES, note: WRITES, delete: WRITES };
  const what = {
    seed: "adding a document with its line (a third of invoices paid)", insert: "adding an invoice with its line", payment: "a payment on an open invoice",
    status: "an open invoice marked paid", note: "an edit outside the kept figures", delete: "deleting a document",
  };
  console.log(`${TRIGGERS.length} triggers of the kept figures; ${ROWS.toLocaleString("en")} documents, then ${WRITES.toLocaleString("en")} writes of each kind`);
  for (const kind of Object.keys(per)) {
    const us = (ms) => (ms * 1000) / per[kind];
    const cost = us(kept[kind]) - us(without[kind]);
    console.log(`figure | document write, ${ROWS.toLocaleString("en")} documents: kept figures' cost of ${what[kind]} | ${cost.toFixed(1)} µs per write | ${us(kept[kind]).toFixed(1)} µs with the figures, ${us(without[kind]).toFixed(1)} µs without | -`);
  }
} finally {
  await host?.stop();
  await server.close();
  rmSync(folder, { recursive: true, force: true });
}
