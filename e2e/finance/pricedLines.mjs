// Amounts followed to the grosz through the pages that show them, for the prices a farm found
// off by one: a stock sale priced gross corrected to nothing (2 × 89,00 zł) and to nine pieces
// less (299 × 8,90 zł) in the register's dialog, then read in the stored rows, what the invoice is
// owed, its e-invoice (through the FA(3) schema), the sales register, the contact's revenue and
// the printed invoice; an invoice of two lines of 1,5 × 12,35 zł whose lines add up to its totals
// on the print, in the sheet and in the e-invoice; and a month of three EUR invoices whose output
// VAT is one figure on the JPK tab, in its check, in the file and in the export history.
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import {
  builtAssetsArgs, checkScreen, expect, launchChromium, requireFromInterface, root, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";

const s = suite("priced-lines");
const STEPS = 4;
const camera = screenshots("priced-lines");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
// Amounts as the Polish formatter writes them, whatever space or minus sign it uses.
const zl = (text) => new RegExp(`${text.replace("-", "[-−]").replace(/ /g, "\\s?")}\\s*zł`);
const values = (xml, name) => [...xml.matchAll(new RegExp(`<${name}>([^<]*)</${name}>`, "g"))].map((m) => m[1]);
const sumCents = (list) => list.reduce((a, v) => a + Math.round(Number(v) * 100), 0);

const pad2 = (n) => String(n).padStart(2, "0");
const today = new Date();
const lastMonth = new Date(today.getFullYear(), today.getMonth() - 1, 10);
const lastMonthDate = `${lastMonth.getFullYear()}-${pad2(lastMonth.getMonth() + 1)}-10`;

// Frames print into a recorder instead of the browser's dialog.
const PRINT_RECORDER = `(() => {
  const record = (win) => {
    try {
      win.print = () => {
        const top = window.top;
        top.__prints = top.__prints || [];
        top.__prints.push({ title: win.document.title, html: win.document.documentElement.outerHTML });
      };
    } catch {}
  };
  record(window);
  new MutationObserver(() => {
    for (const f of document.querySelectorAll("iframe")) if (f.contentWindow) record(f.contentWindow);
  }).observe(document, { childList: true, subtree: true });
})();`;

function seed(db, user) {
  const now = new Date().toISOString();
  db.transaction(() => {
    db.prepare(`INSERT INTO company_info (user_id, company_name, nip, street, postal_code, city, email, updated_at)
      VALUES (?, 'Drukarnia 3D', '5262840092', 'Polna 1', '00-950', 'Warszawa', 'biuro@drukarnia.pl', ?)
      ON CONFLICT (user_id) DO UPDATE SET company_name = excluded.company_name, nip = excluded.nip, street = excluded.street, email = excluded.email`).run(user.id, now);
    db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-hook', ?, 'Haczyk ścienny'), ('m-lamp', ?, 'Lampka Księżyc')").run(user.id, user.id);
    db.prepare(`INSERT INTO stock (id, user_id, model_id, quantity, unit_cost, unit_price, location)
      VALUES ('s-hook', ?, 'm-hook', 2, 10, 89, 'A1'), ('s-lamp', ?, 'm-lamp', 299, 2, 8.9, 'A2')`).run(user.id, user.id);
    db.prepare("INSERT INTO contacts (id, user_id, company_name, nip, city) VALUES ('c-nowak', ?, 'Pracownia Nowak', '1111111111', 'Kraków')").run(user.id);
    // Last month: three EUR invoices of 43,52 € net and 10,01 € VAT each at 4,2910 zł, as the form stores them.
    for (const n of [1, 2, 3]) {
      db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, sale_date, counterparty_name, counterparty_nip,
          total_net, total_vat, total_gross, currency, fx_rate, fx_rate_date, fx_table, created_at)
        VALUES (?, ?, 'FV', ?, 'issued', ?, ?, 'Kunde GmbH', '1111111111', 43.52, 10.01, 53.53, 'EUR', 4.291, ?, 'A', ?)`)
        .run(`eur-${n}`, user.id, `FV/EUR/${n}`, lastMonthDate, lastMonthDate, lastMonthDate, now);
      db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
        VALUES (?, ?, 1, 'Figurka', 1, 43.52, 23, 43.52, 10.01, 53.53)`).run(`eur-line-${n}`, `eur-${n}`);
    }
  })();
}

async function main() {
  const { createServer } = requireFromInterface("vite");
  const server = await createServer({ root: resolve(root, "interface"), logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false } });
  const { buildKsefInvoiceXml, validateKsefXml } = await server.ssrLoadModule("/finance/ksefXml.ts");
  const { checkAgainstSchema, xmllintAvailable } = await server.ssrLoadModule("/finance/testing/ksefSchemas.ts");
  const work = mkdtempSync(join(tmpdir(), "quorvane-priced-lines-"));
  const answers = join(work, "dialog-answers.json");
  const csv = join(work, "invoice.csv");
  const jpk = join(work, "jpk.xml");
  writeFileSync(answers, JSON.stringify([{ kind: "save", path: csv }, { kind: "save", path: jpk }]));
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  const origin = new URL(host.url).origin;
  try {
    const { page, user } = await signIn(host, browser, { seed, path: "/stock" });
    await page.addInitScript(PRINT_RECORDER);
    const dialog = page.getByRole("dialog");
    const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
    const open = async (path, ready) => {
      await page.goto(`${origin}/#${path}`);
      await page.reload();
      await page.locator(ready).first().waitFor();
    };
    const sell = async (model, quantity) => {
      await open("/stock", '[data-testid="stock-list"] tbody tr');
      await page.getByTestId("stock-list").locator("tbody tr").filter({ hasText: model }).getByRole("button", { name: "Sprzedaj" }).click();
      await dialog.locator("input[name=quantity]").fill(String(quantity));
      await dialog.locator("select[name=contact]").selectOption({ label: "Pracownia Nowak" });
      await dialog.getByRole("button", { name: "Sprzedaj" }).click();
      await toast("Sprzedaż zapisana, wystawiono WZ i fakturę").waitFor();
      await dialog.waitFor({ state: "hidden" });
      const [fv] = rows(host, `SELECT d.* FROM documents d JOIN sales s ON s.id = d.sale_id WHERE s.model_id = ? AND d.doc_type = 'FV' AND d.user_id = ?`, model === "Haczyk ścienny" ? "m-hook" : "m-lamp", user.id);
      return fv;
    };
    const reachCorrection = async (p, invoice) => {
      await p.goto(`${origin}/#/documents?tab=warehouse`);
      await p.reload();
      await p.locator(".doc-register").waitFor();
      await p.getByRole("button", { name: /\(FK\)/ }).click();
      const d = p.getByRole("dialog");
      await d.locator("select[name=original] option").nth(1).waitFor({ state: "attached" });
      await d.locator("select[name=original]").selectOption(invoice.id);
      await d.locator("input[name=quantity-0]").waitFor();
    };
    const correct = async (invoice, quantity, gross) => {
      await reachCorrection(page, invoice);
      await dialog.locator("input[name=reason]").fill("Zwrot");
      await dialog.locator("input[name=quantity-0]").fill(String(quantity));
      await until(async () => zl(gross).test(await dialog.getByTestId("correction-diff").innerText()), `the gross difference ${gross}`);
      const shown = await dialog.getByTestId("correction-diff").innerText();
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "hidden" });
      const [fk] = rows(host, "SELECT * FROM documents WHERE user_id = ? AND doc_type = 'FK' AND original_invoice_id = ? ORDER BY rowid DESC LIMIT 1", user.id, invoice.id);
      return { fk, shown };
    };
    const seller = () => rows(host, "SELECT nip, company_name, street, postal_code, city FROM company_info WHERE user_id = ?", user.id)[0];
    const linesOf = (id) => rows(host, "SELECT * FROM document_items WHERE document_id = ? ORDER BY position", id);
    const eInvoice = async (doc, before) => {
      const original = before ? rows(host, "SELECT doc_number, issue_date, ksef_number FROM documents WHERE id = ?", doc.original_invoice_id)[0] : null;
      const built = buildKsefInvoiceXml(doc, linesOf(doc.id), seller(), "FA(3)", { original, linesBefore: before ? linesOf(before) : null });
      expect(built.success, JSON.stringify(built.errors));
      const check = validateKsefXml(built.xml);
      expect(check.valid, `the project's check refuses the e-invoice: ${JSON.stringify(check.errors)}`);
      if (xmllintAvailable()) {
        const schema = await checkAgainstSchema(built.xml, "FA(3)");
        expect(schema.valid, `the FA(3) schema refuses the e-invoice: ${schema.reason}`);
      }
      return built.xml;
    };
    const owed = (id) => rows(host, "SELECT round(total_gross + corrections_gross, 2) AS owed FROM documents WHERE id = ?", id)[0].owed;

    await s.step("2 × 89,00 zł sold from stock and corrected to nothing: the dialog, the stored correction and its e-invoice say -144,72 / -33,28 / -178,00 and nothing is owed", async () => {
      const fv = await sell("Haczyk ścienny", 2);
      expect(fv.total_net === 144.72 && fv.total_vat === 33.28 && fv.total_gross === 178, JSON.stringify(fv));
      const { fk, shown } = await correct(fv, 0, "-178,00");
      for (const want of ["-144,72", "-33,28", "-178,00"]) expect(zl(want).test(shown), `the dialog shows ${shown}`);
      expect(fk.total_net === -144.72 && fk.total_vat === -33.28 && fk.total_gross === -178, JSON.stringify(fk));
      expect(owed(fv.id) === 0, `the invoice is still owed ${owed(fv.id)}`);
      const xml = await eInvoice(fk, fv.id);
      expect(JSON.stringify([values(xml, "P_13_1"), values(xml, "P_14_1"), values(xml, "P_15")]) === JSON.stringify([["-144.72"], ["-33.28"], ["-178.00"]]), xml);
    });

    await s.step("299 × 8,90 zł corrected to 290 pieces: 80,10 zł less everywhere; the register and the contact show the sale as corrected; the printed line multiplies", async () => {
      const fv = await sell("Lampka Księżyc", 299);
      expect(fv.total_net === 2163.5 && fv.total_vat === 497.6 && fv.total_gross === 2661.1, JSON.stringify(fv));
      await reachCorrection(page, fv);
      await dialog.getByText("8,90 brutto").waitFor();
      await checkScreen(page, "correction-gross-priced", { camera, reach: (p) => reachCorrection(p, fv) });
      await page.keyboard.press("Escape");
      const { fk, shown } = await correct(fv, 290, "-80,10");
      for (const want of ["-65,13", "-14,97", "-80,10"]) expect(zl(want).test(shown), `the dialog shows ${shown}`);
      expect(fk.total_net === -65.13 && fk.total_vat === -14.97 && fk.total_gross === -80.1, JSON.stringify(fk));
      expect(owed(fv.id) === 2581, `the invoice is owed ${owed(fv.id)}, not 290 × 8,90 = 2 581,00`);
      const [after] = linesOf(fk.id);
      expect(after.quantity === 290 && after.gross_amount === 2581 && after.unit_gross_price === 8.9, JSON.stringify(after));
      await eInvoice(fk, fv.id);

      await open("/sales", ".sales-page tbody tr");
      const sale = page.locator(".sales-page tbody tr").filter({ hasText: "Lampka Księżyc" });
      await until(async () => /\b290\*/.test(await sale.innerText()) && zl("2 581,00").test(await sale.innerText()), "the sale at 290 pieces and 2 581,00 zł");
      // Revenue 2 581,00 less the cost of the 299 pieces that left the stock (598,00).
      expect(zl("1 983,00").test(await sale.innerText()), `the register shows ${await sale.innerText()}`);
      await checkScreen(page, "sales-corrected", { camera, reach: (p) => p.goto(`${origin}/#/sales`).then(() => p.locator(".sales-page tbody tr").first().waitFor()) });
      await open("/contacts", ".sales-page tbody tr");
      // The hooks corrected to nothing and the lamps to 290: 0,00 + 2 581,00 zł.
      await page.locator(".sales-page tbody tr").filter({ hasText: "Pracownia Nowak" }).filter({ hasText: zl("2 581,00") }).waitFor();
      expect(rows(host, "SELECT total_revenue FROM contacts WHERE id = 'c-nowak'")[0].total_revenue === 2581, "the contact's stored revenue");

      await open("/documents", ".documents-page tbody tr");
      await page.evaluate(() => { window.__prints = []; });
      await page.locator(".doc-section tbody tr").filter({ hasText: fv.doc_number }).getByRole("button", { name: "PDF" }).click();
      await until(async () => (await page.evaluate(() => (window.__prints ?? []).length)) >= 1, "a recorded print");
      const [print] = await page.evaluate(() => window.__prints);
      const plain = print.html.replace(/<[^>]+>/g, " ").replace(/\s+/g, " ");
      // 299 × 7,2358 = 2 163,50: the printed net price multiplies; 8,90 is the price it was sold at.
      expect(/299 szt\. 7,2358 8,90 brutto 2\s?163,50/.test(plain), `the printed line reads: ${plain}`);
    });

    await s.step("an invoice of two lines of 1,5 × 12,35 zł: the lines of the print, the sheet and the e-invoice add up to the totals 37,06 / 8,52 / 45,58", async () => {
      await open("/documents", ".documents-page");
      await page.getByRole("button", { name: "Nowa faktura" }).click();
      await dialog.locator("input[name=counterparty-name]").fill("Klient S.A.");
      await dialog.locator("input[name=counterparty-nip]").fill("1111111111");
      await dialog.getByRole("button", { name: "Dodaj pozycję" }).click();
      for (const i of [0, 1]) {
        await dialog.locator(`input[name=description-${i}]`).fill(`Uchwyt ${i + 1}`);
        await dialog.locator(`input[name=quantity-${i}]`).fill("1.5");
        await dialog.locator(`input[name=price-${i}]`).fill("12.35");
      }
      await until(async () => zl("45,58").test(await dialog.innerText()), "the form's total 45,58 zł");
      await dialog.getByRole("button", { name: "Wystaw" }).click();
      await dialog.waitFor({ state: "hidden" });
      const [fv] = rows(host, "SELECT * FROM documents WHERE user_id = ? AND doc_type = 'FV' AND counterparty_name = 'Klient S.A.'", user.id);
      expect(fv.total_net === 37.06 && fv.total_vat === 8.52 && fv.total_gross === 45.58, JSON.stringify(fv));
      const lines = linesOf(fv.id);
      expect(lines.every((l) => l.net_amount === 18.53 && l.vat_amount === 4.26 && l.gross_amount === 22.79), JSON.stringify(lines));

      const row = page.locator(".doc-section tbody tr").filter({ hasText: fv.doc_number });
      await page.evaluate(() => { window.__prints = []; });
      await row.getByRole("button", { name: "PDF" }).click();
      await until(async () => (await page.evaluate(() => (window.__prints ?? []).length)) >= 1, "a recorded print");
      const [print] = await page.evaluate(() => window.__prints);
      const plain = print.html.replace(/<[^>]+>/g, " ").replace(/\s+/g, " ");
      expect((plain.match(/1\.5 szt\. 12,35 18,53 23% 4,26 \(23%\)/g) ?? []).length === 2, `the printed lines read: ${plain}`);
      expect(/WARTOŚĆ NETTO 37,06 zł VAT 8,52 zł Razem do zapłaty 45,58 zł/.test(plain), `the printed totals read: ${plain}`);

      await row.getByRole("button", { name: "Excel" }).click();
      await until(() => { try { return readFileSync(csv, "utf8").includes("Razem"); } catch { return false; } }, "the sheet saved");
      const sheet = readFileSync(csv, "utf8").split("\r\n").map((r) => r.split(";"));
      const lineRows = sheet.filter((r) => r[0].startsWith("Uchwyt"));
      expect(lineRows.length === 2 && sumCents(lineRows.map((r) => r[3])) === 3706, `the sheet's lines: ${JSON.stringify(lineRows)}`);
      expect(sheet.some((r) => r[3] === "WARTOŚĆ NETTO" && /^37,06/.test(r[4])), `the sheet's totals: ${JSON.stringify(sheet)}`);

      const xml = await eInvoice(fv, null);
      expect(sumCents(values(xml, "P_11")) === 3706 && values(xml, "P_13_1")[0] === "37.06", xml);
      expect(sumCents(values(xml, "P_11Vat")) === 852 && values(xml, "P_14_1")[0] === "8.52" && values(xml, "P_15")[0] === "45.58", xml);
    });

    await s.step("three EUR invoices of 10,01 € VAT at 4,2910: the JPK tab, its check, the file and the export history carry P_38 128,85", async () => {
      const reachJpk = async (p) => {
        await p.goto(`${origin}/#/finance?tab=jpk`);
        await p.reload();
        await p.getByTestId("jpk-tab").waitFor();
        await p.locator("select[name=jpk_year]").selectOption(String(lastMonth.getFullYear()));
        await p.locator("select[name=jpk_month]").selectOption(String(lastMonth.getMonth() + 1));
        await p.getByText("FV/EUR/3").first().waitFor();
      };
      await reachJpk(page);
      const summary = page.getByTestId("jpk-summary");
      await until(async () => /P_38[^\n]*\n?\s*128,85\s*zł/.test(await summary.innerText()), "P_38 128,85 zł on screen");
      await page.getByRole("button", { name: "Waliduj" }).click();
      await toast("Walidacja zakończona — brak błędów").waitFor();
      await page.getByRole("button", { name: "Eksportuj XML" }).click();
      await toast("Plik JPK_V7M wyeksportowany").waitFor();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM jpk_exports WHERE user_id = ?", user.id)[0].n === 1, "the export recorded");
      const file = readFileSync(jpk, "utf8");
      expect(JSON.stringify([values(file, "P_38"), values(file, "PodatekNalezny"), values(file, "K_20")]) === JSON.stringify([["128.85"], ["128.85"], ["42.95", "42.95", "42.95"]]), file);
      const [recorded] = rows(host, "SELECT total_output_vat, vat_due, status FROM jpk_exports WHERE user_id = ?", user.id);
      expect(recorded.total_output_vat === 128.85 && recorded.vat_due === 128.85 && recorded.status === "validated", JSON.stringify(recorded));
      await page.getByTestId("jpk-history").locator("tbody tr").filter({ hasText: zl("128,85") }).waitFor();
      await camera.shoot(page, "jpk-eur-month");
    });
  } finally {
    await browser.close();
    await host.stop();
    await server.close();
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.log(`# ${e?.stack ?? e}`);
  process.exitCode = 1;
});
