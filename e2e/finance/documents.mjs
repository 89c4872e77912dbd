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
  builtAssetsArgs, expectOneSelectionBar, expectRefusedField, checkScreen, expect, launchChromium, requireFromInterface, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";
import { showSettingsSections } from "../support/harness.mjs";
import { PRINT_RECORDER } from "../support/printRecorder.mjs";

const camera = screenshots("documents");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const run = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).run(...params));

async function shot(page, screen, reach) {
  for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  await checkScreen(page, screen, { camera, reach });
}

const QUOTE_ID = "q-expired-e2e";
const ACCEPTED_ID = "fv-accepted-e2e";

function seed(db, user) {
  const now = new Date().toISOString();
  db.prepare(`INSERT INTO company_info (user_id, company_name, street, postal_code, city, nip, bank_name, bank_account, country, updated_at)
    VALUES (?, 'Drukarnia 3D', 'Polna 1', '00-950', 'Warszawa', '5252248481', 'mBank', 'PL61109010140000071219812874', 'Polska', ?)`).run(user.id, now);
  db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-a', ?, 'Smok'), ('m-b', ?, 'Kot')").run(user.id, user.id);
  db.prepare("INSERT INTO stock (id, user_id, model_id, quantity) VALUES ('s-a', ?, 'm-a', 4), ('s-b', ?, 'm-b', 5)").run(user.id, user.id);
}

/** Documents the later steps work on, added once the first screens are seen. */
function seedDocuments(db, user) {
  const doc = db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, counterparty_name, total_net, total_vat, total_gross, ksef_status, ksef_number, created_at)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
  const line = db.prepare(`INSERT INTO document_items (id, document_id, position, description, model_id, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
    VALUES (?, ?, 1, ?, ?, ?, 10, 23, ?, ?, ?)`);
  doc.run(QUOTE_ID, user.id, "QUOTE", "WYC/001/2026", "issued", "2026-01-02", "Stary Klient", 100, 23, 123, "draft", null, "2026-01-02T10:00:00.000Z");
  line.run("l-q", QUOTE_ID, "Figurka", null, 10, 100, 23, 123);
  db.prepare("INSERT INTO quote_details (quote_id, quantity, validity_days, valid_until) VALUES (?, 10, 14, '2026-01-16')").run(QUOTE_ID);
  doc.run(ACCEPTED_ID, user.id, "FV", "FV/900/2026", "issued", "2026-02-01", "Przyjęta", 10, 2.3, 12.3, "accepted", "KSEF-1", "2026-02-01T10:00:00.000Z");
  line.run("l-acc", ACCEPTED_ID, "Usługa", null, 1, 10, 2.3, 12.3);
  doc.run("pz-draft-e2e", user.id, "PZ", "PZ/001/2026", "draft", "2026-03-01", "Dostawca", 30, 6.9, 36.9, "draft", null, "2026-03-01T10:00:00.000Z");
  line.run("l-pz", "pz-draft-e2e", "Kot", "m-b", 3, 30, 6.9, 36.9);
  doc.run("wz-draft-e2e", user.id, "WZ", "WZ/001/2026", "draft", "2026-03-02", "Odbiorca", 100, 23, 123, "draft", null, "2026-03-02T10:00:00.000Z");
  line.run("l-wz", "wz-draft-e2e", "Smok", "m-a", 10, 100, 23, 123);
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

    await t.step("quantity 0, no counterparty and a tax number 123 are refused beside their fields; an invoice is issued with a suggested GTU code", async () => {
      await page.getByRole("button", { name: "Nowa faktura" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("input[name=counterparty-nip]").fill("123");
      await dialog.locator("input[name=description-0]").fill("Laptop Dell <b>pro</b>");
      await dialog.locator("input[name=quantity-0]").fill("0");
      await dialog.locator("input[name=price-0]").fill("100");
      await dialog.getByRole("button", { name: "Wystaw" }).click();
      await expectRefusedField(dialog, "quantity-0", "Ilość musi być większa od zera");
      expect(await dialog.locator("input[name=description-0]").inputValue() === "Laptop Dell <b>pro</b>", "the form lost its line");
      await dialog.locator("input[name=quantity-0]").fill("2");
      await dialog.getByRole("button", { name: "Wystaw" }).click();
      await expectRefusedField(dialog, "counterparty-name", "Podaj nazwę kontrahenta");
      await dialog.locator("input[name=counterparty-name]").fill("Kupiec <Test>");
      await dialog.getByRole("button", { name: "Wystaw" }).click();
      await expectRefusedField(dialog, "counterparty-nip", "NIP musi mieć 10 cyfr");
      await camera.shoot(page, "invoice-refused");
      expect(rows(host, "SELECT COUNT(*) AS n FROM documents WHERE user_id = ?", admin.id)[0].n === 0, "a document was written");
      await dialog.locator("input[name=counterparty-nip]").fill("526-284-00-92");
      await dialog.getByRole("button", { name: "+06" }).click();
      expect(await dialog.locator("input[name=GTU_06]").isChecked(), "the suggestion was not taken");
      await shot(page, "invoice-form", async (p) => {
        await reachDocuments(p);
        await p.getByRole("button", { name: /New invoice|Nowa faktura|Neue Rechnung/ }).click();
      }).catch((e) => { throw e; });
      // The language passes reopened the form: fill it again in Polish.
      if (!(await dialog.count())) await page.getByRole("button", { name: "Nowa faktura" }).click();
      await dialog.locator("input[name=counterparty-name]").fill("Kupiec <Test>");
      await dialog.locator("input[name=description-0]").fill("Laptop Dell <b>pro</b>");
      await dialog.locator("input[name=quantity-0]").fill("2");
      await dialog.locator("input[name=price-0]").fill("100");
      if (!(await dialog.locator("input[name=GTU_06]").isChecked())) await dialog.getByRole("button", { name: "+06" }).click();
      await dialog.getByRole("button", { name: "Wystaw" }).click();
      await dialog.waitFor({ state: "hidden" });
      const [fv] = rows(host, "SELECT * FROM documents WHERE user_id = ? AND doc_type = 'FV'", admin.id);
      expect(fv && fv.gtu_codes === "GTU_06" && fv.total_gross === 246 && fv.status === "issued", JSON.stringify(fv));
      await page.locator(".doc-section tbody tr").filter({ hasText: fv.doc_number }).waitFor();
    });

    await t.step("printing twice leaves one frame, and the page prints as one A4 page with its lines and totals", async () => {
      const row = page.locator(".doc-section tbody tr").filter({ hasText: "FV/001" });
      await row.getByRole("button", { name: "PDF" }).click();
      await row.getByRole("button", { name: "PDF" }).click();
      await until(async () => (await page.evaluate(() => (window.__prints ?? []).length)) >= 1, "a recorded print");
      await page.waitForTimeout(600);
      const prints = await page.evaluate(() => window.__prints);
      expect(prints.length === 1, `printed ${prints.length} times`);
      expect(prints[0].frames === 1 && prints[0].title.startsWith("FV FV/001/"), JSON.stringify({ frames: prints[0].frames, title: prints[0].title }));
      const printed = await page.context().newPage();
      await printed.setContent(prints[0].html);
      const pdf = join(work, "invoice.pdf");
      await printed.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
      await printed.close();
      const info = execFileSync("pdfinfo", [pdf], { encoding: "utf8" });
      expect(/Pages:\s+1\b/.test(info), info);
      expect(/Page size:.*\(A4\)/.test(info), info);
      const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
      for (const want of ["Faktura VAT nr FV/001/", "Laptop Dell <b>pro</b>", "Kupiec <Test>", "Razem do zapłaty", "246,00 zł", "Drukarnia 3D"]) {
        expect(text.includes(want), `the PDF lacks ${want}:\n${text}`);
      }
    });

    await t.step("the invoice is saved as XLSX and as CSV through the save dialog", async () => {
      const row = page.locator(".doc-section tbody tr").filter({ hasText: "FV/001" });
      await row.getByRole("button", { name: "Excel" }).click();
      await until(() => existsSync(xlsx), "the workbook");
      await row.getByRole("button", { name: "Excel" }).click();
      await until(() => existsSync(csv), "the CSV file");
      const ExcelJS = requireFromInterface("exceljs");
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(xlsx);
      const sheet = book.worksheets[0];
      expect(sheet.name === "Faktura" && String(sheet.getCell("A1").value).startsWith("Faktura VAT nr FV/001/"), `${sheet.name} ${sheet.getCell("A1").value}`);
      const text = readFileSync(csv, "utf8");
      expect(text.includes("Laptop Dell <b>pro</b>;2 szt.;100;200;46,00 (23%)") && text.includes("\r\n"), text);
    });

    await t.step("a bulk status change marks the selected invoice paid", async () => {
      const row = page.locator(".doc-section tbody tr").filter({ hasText: "FV/001" });
      await row.getByRole("checkbox").check();
      await expectOneSelectionBar(page, 1);
      await page.locator("select[name=bulkStatus]").selectOption("paid");
      await page.getByRole("button", { name: "Zmień status" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Zmień status" }).click();
      await until(() => rows(host, "SELECT status FROM documents WHERE user_id = ? AND doc_type = 'FV'", admin.id)[0].status === "paid", "the paid status");
    });

    await t.step("an expired quote asks first and is then issued as a pro forma; an accepted invoice is not deleted", async () => {
      withDb(host.dbPath, (db) => seedDocuments(db, admin));
      await page.reload();
      await page.getByRole("tab", { name: "Wyceny" }).click();
      const quote = page.locator("tr").filter({ hasText: "WYC/001/2026" }).last();
      await quote.getByText("wygasła").waitFor();
      await quote.getByRole("button", { name: "Wystaw pro formę" }).click();
      await page.getByRole("dialog").getByText("Wycena wygasła").waitFor();
      await page.getByRole("dialog").getByRole("button", { name: "Potwierdź" }).click();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM documents WHERE source_quote_id = ? AND doc_type = 'PRO'", QUOTE_ID)[0].n === 1, "the pro forma");
      await page.getByRole("tab", { name: "Faktury" }).click();
      const accepted = page.locator(".doc-section tbody tr").filter({ hasText: "FV/900/2026" });
      await accepted.getByRole("button", { name: "Usuń" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Usuń" }).click();
      await toast("Faktury przyjętej przez KSeF").waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM documents WHERE id = ?", ACCEPTED_ID)[0].n === 1, "the accepted invoice was deleted");
      await shot(page, "documents-lists", reachDocuments);
    });

    await t.step("the register advances a draft PZ with its stock and confirms a short WZ through its dialog", async () => {
      await page.getByRole("tab", { name: "Magazynowe" }).click();
      const pz = page.locator(".doc-register tbody tr").filter({ hasText: "PZ/001/2026" });
      await pz.getByRole("button", { name: "Dalej" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Potwierdź" }).click();
      await toast("Ruchy magazynowe zastosowane").waitFor();
      expect(rows(host, "SELECT quantity FROM stock WHERE model_id = 'm-b'")[0].quantity === 8, "the PZ did not add to stock");
      const wz = page.locator(".doc-register tbody tr").filter({ hasText: "WZ/001/2026" });
      await wz.getByRole("button", { name: "Dalej" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByText("Niewystarczające stany magazynowe").waitFor();
      expect((await dialog.locator("tbody tr").innerText()).replace(/\s+/g, " ").includes("Smok 10 4"), await dialog.innerText());
      await camera.shoot(page, "stock-validation");
      await dialog.getByRole("button", { name: "Zatwierdź i zastosuj ruchy magazynowe" }).click();
      await until(() => rows(host, "SELECT quantity FROM stock WHERE model_id = 'm-a'")[0].quantity === -6, "the WZ's stock");
      expect(rows(host, "SELECT status FROM documents WHERE id = 'wz-draft-e2e'")[0].status === "confirmed", "the WZ was not confirmed");
      const before = await page.evaluate(() => (window.__prints ?? []).length);
      await page.locator(".doc-register tbody tr").filter({ hasText: "WZ/001/2026" }).getByRole("button", { name: "Drukuj" }).click();
      await until(async () => (await page.evaluate(() => (window.__prints ?? []).length)) > before, "the print window's print", 5000);
      const last = await page.evaluate(() => window.__prints.at(-1));
      expect(last.html.includes("Wydanie Zewnętrzne (WZ) nr WZ/001/2026"), last.html.slice(0, 300));
      await shot(page, "register", async (p) => {
        await p.goto(`${host.url.split("?")[0]}#/documents?tab=warehouse`);
        await p.locator(".doc-register").waitFor();
      });
    });

    await t.step("each tab lists the kind it names, and a new document's dialog is titled by what it makes", async () => {
      await reachDocuments(page);
      // Tabs stay mounted while hidden: only the shown panel counts.
      const listed = async (where) => (await page.locator(`[role=tabpanel]:not([hidden]) ${where} tbody tr`).allInnerTexts()).join("\n");
      const tab = async (name, where) => {
        await page.getByRole("tab", { name, exact: true }).click();
        await page.locator(`[role=tabpanel]:not([hidden]) ${where} tbody tr`).first().waitFor();
        return listed(where);
      };
      const invoices = await tab("Faktury", ".doc-section");
      expect(invoices.includes("FV/900/2026") && !/PZ\/001|WZ\/001|WYC\/001|PRO\//.test(invoices), `the invoices tab lists:\n${invoices}`);
      const register = await tab("Magazynowe", ".doc-register");
      expect(register.includes("PZ/001/2026") && register.includes("WZ/001/2026") && !/FV\/|WYC\//.test(register), `the warehouse tab lists:\n${register}`);
      const kinds = await page.locator("select[name=registerType] option").allInnerTexts();
      expect(kinds.includes("Oferta") && !kinds.includes("OFFER"), `the type filter offers ${kinds.join(", ")}`);
      await page.locator("select[name=registerType]").selectOption({ label: "Wszystkie typy" });
      await until(async () => (await listed(".doc-register")).includes("FV/900/2026"), "every type listed on request");
      const proformas = await tab("Pro formy", ".doc-section");
      expect(/PRO\//.test(proformas) && !/FV\/900|PZ\/001|WYC\/001/.test(proformas), `the pro forma tab lists:\n${proformas}`);
      const quotes = await tab("Wyceny", ".doc-section");
      expect(quotes.includes("WYC/001/2026") && !/FV\/900|PZ\/001/.test(quotes), `the quotes tab lists:\n${quotes}`);
      for (const [button, title] of [["Nowa faktura", "Nowa faktura"], ["PZ", "Nowe przyjęcie zewnętrzne (PZ)"], ["WZ", "Nowe wydanie zewnętrzne (WZ)"]]) {
        await page.locator(".page-header").getByRole("button", { name: button, exact: true }).click();
        const heading = await page.getByRole("dialog").locator(".modal-title").innerText();
        expect(heading === title, `the dialog of "${button}" is titled "${heading}"`);
        await page.keyboard.press("Escape");
        await page.getByRole("dialog").waitFor({ state: "detached" });
      }
    });

    await t.step("the finance page registers a payment and a cost", async () => {
      await page.goto(`${host.url.split("?")[0]}#/finance`);
      await page.getByRole("button", { name: "Zarejestruj płatność" }).click();
      const dialog = page.getByRole("dialog");
      // The invoice is found by its number and chosen from what the search offers.
      await dialog.getByRole("searchbox").fill("900/2026");
      const invoice = dialog.locator("select[name=invoiceId]");
      await invoice.locator(`option[value="${ACCEPTED_ID}"]`).waitFor({ state: "attached" });
      await invoice.selectOption(ACCEPTED_ID);
      await dialog.locator("input[name=amount]").fill("20");
      await dialog.getByText("Nadpłata").waitFor();
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "hidden" });
      const [paid] = rows(host, "SELECT amount, payment_method, invoice_id FROM payments WHERE user_id = ?", admin.id);
      expect(paid && paid.amount === 20 && paid.payment_method === "bank_transfer" && paid.invoice_id === ACCEPTED_ID, JSON.stringify(paid));
      await page.getByRole("tab", { name: "Koszty operacyjne" }).click();
      await page.locator("input[name=costDescription]").fill("Czynsz");
      await page.locator("input[name=costAmount]").fill("1500");
      await page.locator("select[name=costCategory]").selectOption("rent");
      await page.getByRole("form").getByRole("button", { name: "Zapisz" }).click();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM operating_costs WHERE user_id = ? AND amount = 1500 AND category = 'rent'", admin.id)[0].n === 1, "the cost");
      await page.getByRole("tab", { name: "Przegląd" }).click();
      await shot(page, "finance", async (p) => {
        await p.goto(`${host.url.split("?")[0]}#/finance`);
        await p.locator(".finance-cards").waitFor();
      });
      await page.getByRole("tab", { name: "Eksport JPK" }).click();
      await page.getByRole("tab", { name: "Synchronizacja" }).click();
    });

    await t.step("the exchange-rate section of the settings page saves the active currencies and shows the stale banner", async () => {
      const reachSettings = async (p) => {
        await p.goto(`${host.url.split("?")[0]}#/settings`);
        await showSettingsSections(p);
        await p.getByTestId("FxRatesSection").locator(".fx-section").waitFor();
      };
      await reachSettings(page);
      const section = page.getByTestId("FxRatesSection");
      await section.getByText("Kursy walut mogą być nieaktualne").waitFor();
      const save = section.getByRole("button", { name: "Zapisz" });
      expect(await save.isDisabled(), "save is enabled before any change");
      await section.getByRole("checkbox", { name: "GBP" }).uncheck();
      await section.locator("input[name=refreshInterval]").fill("30");
      expect(await section.locator("input[name=refreshInterval]").inputValue() === "24", "the interval was not clamped");
      await save.click();
      await toast("Zapisano ustawienia").waitFor();
      const [row] = rows(host, "SELECT active_currencies, refresh_interval_hours FROM currency_settings WHERE id = 1");
      expect(!JSON.parse(row.active_currencies).includes("GBP") && row.refresh_interval_hours === 24, JSON.stringify(row));
      await section.scrollIntoViewIfNeeded();
      await camera.shoot(page, "fx-section");
    });

    await t.step("a viewer sees the documents without write buttons", async () => {
      const viewer = await signIn(host, browser, { role: "viewer", path: "/documents" });
      await viewer.page.locator(".documents-page").waitFor();
      expect(await viewer.page.getByRole("button", { name: "Nowa faktura" }).count() === 0, "a viewer may issue invoices");
      expect(await viewer.page.getByRole("button", { name: "Usuń" }).count() === 0, "a viewer may delete");
      await viewer.page.close();
    });
  } finally {
    await browser.close();
    await host.stop();
    rmSync(work, { recursive: true, force: true });
    t.finish(11);
  }
}

main().catch((e) => {
  console.log(`# ${e?.stack ?? e}`);
  process.exitCode = 1;
});
