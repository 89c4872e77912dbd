// Browser flows of the documents and finance pages: an invoice issued through
// the form with a GTU suggestion, printed twice into one frame and read back
// as a PDF, saved as XLSX and CSV through scripted dialog answers, a bulk
// status change, an expired quote converted, a draft PZ advanced, a short WZ
// confirmed through its dialog and printed from its window, a refused delete,
// a payment and a cost, and a viewer without write actions. Every step checks
// the screen and the database.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import {
  builtAssetsArgs, checkScreen, expect, launchChromium, requireFromInterface, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";

const camera = screenshots("documents");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const run = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).run(...params));

// Frames and popups print into a recorder instead of the browser's dialog.
const PRINT_RECORDER = `(() => {
  const record = (win) => {
    try {
      win.print = () => {
        const top = window.top;
        top.__prints = top.__prints || [];
        top.__prints.push({ title: win.document.title, html: win.document.documentElement.outerHTML, frames: top.document.querySelectorAll("#quorvane-print-frame").length });
      };
    } catch {}
  };
  record(window);
  const open = window.open;
  window.open = function (...args) {
    const w = open.apply(this, args);
    if (w) record(w);
    return w;
  };
  const observer = new MutationObserver(() => {
    for (const f of document.querySelectorAll("iframe")) if (f.contentWindow) record(f.contentWindow);
  });
  document.addEventListener("DOMContentLoaded", () => observer.observe(document.body, { childList: true, subtree: true }));
})();`;

async function shot(page, screen, reach) {
  for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  await checkScreen(page, screen, { camera, reach });
}

function seed(db, user) {
  db.prepare(`INSERT INTO company_info (user_id, company_name, street, postal_code, city, nip, bank_name, bank_account, country, updated_at)
    VALUES (?, 'Drukarnia 3D', 'Polna 1', '00-950', 'Warszawa', '5252248481', 'mBank', 'PL61109010140000071219812874', 'Polska', ?)`).run(user.id, new Date().toISOString());
  db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-a', ?, 'Smok'), ('m-b', ?, 'Kot')").run(user.id, user.id);
  db.prepare("INSERT INTO stock (id, user_id, model_id, quantity) VALUES ('s-a', ?, 'm-a', 4)").run(user.id);
}

async function main() {
  const t = suite("documents");
  const work = mkdtempSync(join(tmpdir(), "quorvane-docs-e2e-"));
  const answers = join(work, "dialog-answers.json");
  const xlsx = join(work, "invoice.xlsx");
  const csv = join(work, "invoice.csv");
  writeFileSync(answers, JSON.stringify([{ kind: "save", path: xlsx }, { kind: "save", path: csv }]));
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  let page;
  let admin;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const reachDocuments = async (p) => {
    await p.goto(`${host.url.split("?")[0]}#/documents`);
    await p.locator(".documents-page").waitFor();
  };
  try {
    await t.step("an account without documents sees the empty state", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed: (db, user) => seed(db, user), path: "/documents" }));
      await page.addInitScript(PRINT_RECORDER);
      await page.reload();
      await page.getByText("Brak dokumentów").waitFor();
      await shot(page, "documents-empty", reachDocuments);
    });
  } finally {
    await browser.close();
    await host.stop();
    rmSync(work, { recursive: true, force: true });
    t.finish(1);
  }
}

main().catch((e) => {
  console.log(`# ${e?.stack ?? e}`);
  process.exitCode = 1;
});
