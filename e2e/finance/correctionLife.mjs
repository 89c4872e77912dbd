// Browser flow of a correction after a payment: an invoice of 10 × 18,43 zł paid 150,00 zł is
// corrected to 5 pieces in the register's dialog. Its notice says the invoice is now overpaid by
// 36,66 zł; the correction is listed beside the invoice, and every print of it (the invoice list's,
// the register's) reads as a correction: the corrected invoice, the reason, the lines before and
// after, and the change. The finance page lists the 36,66 zł the farm owes back, and the payment
// dialog no longer offers the invoice. Screen and stored rows are checked at each step.
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { PRINT_RECORDER, printedText } from "../support/printRecorder.mjs";
import { reloadedAt } from "../support/officeFixtures.mjs";

const s = suite("correction-life");
const STEPS = 3;
const camera = screenshots("correction-life");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const zl = (text) => new RegExp(`${text.replace("-", "[-−]").replace(/ /g, "\\s?")}\\s*zł`);
const FV = "fv-paid-e2e";

function seed(db, user) {
  const today = new Date().toISOString().slice(0, 10);
  db.prepare(`INSERT INTO company_info (user_id, company_name, nip, street, postal_code, city, updated_at) VALUES (?, 'Drukarnia 3D', '5262840092', 'Polna 1', '00-950', 'Warszawa', ?)
    ON CONFLICT (user_id) DO UPDATE SET company_name = excluded.company_name, nip = excluded.nip`).run(user.id, new Date().toISOString());
  db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, due_date, counterparty_name, counterparty_nip, counterparty_postal, counterparty_city,
      total_net, total_vat, total_gross, created_at) VALUES (?, ?, 'FV', 'FV/001/2026', 'issued', ?, ?, 'Klient S.A.', '1111111111', '80-001', 'Gdańsk', 184.3, 42.39, 226.69, ?)`)
    .run(FV, user.id, today, today, new Date().toISOString());
  db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
    VALUES ('fv-paid-line', ?, 1, 'Figurka PLA', 10, 'szt.', 18.43, 23, 184.3, 42.39, 226.69)`).run(FV);
  // Another invoice, still open: the payment dialog's choice shows it once its search has answered.
  db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, counterparty_name, total_net, total_vat, total_gross, created_at)
    VALUES ('fv-open-e2e', ?, 'FV', 'FV/002/2026', 'issued', ?, 'Inny Klient', 10, 2.3, 12.3, ?)`).run(user.id, today, new Date().toISOString());
  db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
    VALUES ('fv-open-line', 'fv-open-e2e', 1, 'Usługa', 1, 'szt.', 10, 23, 10, 2.3, 12.3)`).run();
  db.prepare(`INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by) VALUES ('e2e-paid-150', ?, ?, 150, 'bank_transfer', ?, ?)`)
    .run(user.id, FV, today, user.id);
}

async function main() {
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  try {
    const { page, user } = await signIn(host, browser, { seed, path: "/documents" });
    await page.addInitScript(PRINT_RECORDER);
    const origin = new URL(host.url).origin;
    const dialog = page.getByRole("dialog");
    const toast = (text) => page.getByTestId("toast").filter({ hasText: text });
    const reach = reloadedAt(origin);
    const reachRegister = reach("/documents?tab=warehouse", ".doc-register");
    const reachInvoices = reach("/documents?tab=invoices", ".documents-page .doc-section");
    const reachPayments = reach("/finance?tab=payments", ".finance-cards");
    const lastPrint = async (before) => {
      await until(async () => (await page.evaluate(() => (window.__prints ?? []).length)) > before, "a recorded print", 8000);
      return printedText((await page.evaluate(() => window.__prints.at(-1))).html);
    };
    const printCount = () => page.evaluate(() => (window.__prints ?? []).length);
    let fk;

    await s.step("the correction to 5 pieces is saved, and its notice says 36,66 zł is owed back", async () => {
      await reachRegister(page);
      await page.getByRole("button", { name: /\(FK\)/ }).click();
      await dialog.locator("select[name=original] option").nth(1).waitFor({ state: "attached" });
      await dialog.locator("select[name=original]").selectOption({ label: "FV/001/2026 — Klient S.A." });
      await dialog.locator("input[name=quantity-0]").waitFor();
      await dialog.locator("input[name=reason]").fill("Zwrot pięciu sztuk");
      await dialog.locator("input[name=quantity-0]").fill("5");
      await until(async () => zl("-113,35").test(await dialog.getByTestId("correction-diff").innerText()), "the gross difference -113,35 zł");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "hidden" });
      const notice = toast("nadpłacona");
      await notice.waitFor();
      const said = await notice.innerText();
      expect(said.includes("FV/001/2026") && zl("36,66").test(said) && said.includes("zwrócić klientowi"), said);
      await camera.shoot(page, "overpaid-notice");
      [fk] = rows(host, "SELECT id, doc_number, total_gross, original_invoice_id FROM documents WHERE user_id = ? AND doc_type = 'FK'", user.id);
      expect(fk && fk.total_gross === -113.35 && fk.original_invoice_id === FV, JSON.stringify(fk));
      const [owed] = rows(host, "SELECT total_gross + corrections_gross AS owed, paid_total FROM documents WHERE id = ?", FV);
      expect(Math.round(owed.owed * 100) === 11334 && owed.paid_total === 150, JSON.stringify(owed));
    });

    await s.step("the correction is listed with its invoice and prints as a correction from the list and from the register", async () => {
      await reachInvoices(page);
      const listed = page.locator("[role=tabpanel]:not([hidden]) .doc-section").first().locator("tbody tr");
      await listed.filter({ hasText: fk.doc_number }).waitFor();
      expect((await listed.allInnerTexts()).some((r) => r.includes("FV/001/2026")), "the invoice beside it");
      const wants = [`Faktura korygująca nr ${fk.doc_number}`, "Faktura korygowana: FV/001/2026", "Przyczyna korekty: Zwrot pięciu sztuk", "Przed korektą", "Po korekcie", "80-001 Gdańsk"];
      const check = (text, where) => {
        for (const want of wants) expect(text.includes(want), `${where} lacks "${want}": ${text.slice(0, 600)}`);
        expect(text.indexOf("Przed korektą") < text.indexOf("184,30") && text.indexOf("184,30") < text.indexOf("Po korekcie")
          && text.indexOf("Po korekcie") < text.indexOf("92,15"), `${where}: the lines before and after`);
        expect(/Kwota korekty [-−]113,35/.test(text), `${where}: the change ${text.slice(-400)}`);
      };
      let before = await printCount();
      await listed.filter({ hasText: fk.doc_number }).getByRole("button", { name: "PDF" }).click();
      check(await lastPrint(before), "the list's print");
      await checkScreen(page, "invoices-with-correction", { reach: reachInvoices, camera });
      await reachRegister(page);
      await page.locator("select[name=registerType]").selectOption("FK");
      const row = page.locator(".doc-register tbody tr").filter({ hasText: fk.doc_number });
      await row.waitFor();
      before = await printCount();
      await row.getByRole("button", { name: "Drukuj" }).click();
      check(await lastPrint(before), "the register's print");
    });

    await s.step("the finance page lists what is owed back, and the payment dialog no longer offers the invoice", async () => {
      await reachPayments(page);
      const cards = page.locator(".finance-cards");
      await until(async () => /FV\/001\/2026/.test(await cards.innerText()) && zl("36,66").test(await cards.innerText()), "the card of what is owed back");
      await page.getByRole("tab", { name: "Nadpłaty" }).click();
      const row = page.locator("[role=tabpanel]:not([hidden]) tbody tr").filter({ hasText: "FV/001/2026" });
      await until(async () => /113,34[\s\S]*150,00[\s\S]*36,66/.test(await row.innerText().catch(() => "")), "the row 113,34 / 150,00 / 36,66");
      expect((await row.innerText()).includes("Klient S.A."), await row.innerText());
      await checkScreen(page, "finance-overpaid", { camera, reach: async (p) => {
        await reachPayments(p);
        await p.getByRole("tab", { name: /^(Nadpłaty|Overpayments|Überzahlungen)$/ }).click();
        await p.getByTestId("overpaid").locator("tbody tr").first().waitFor();
      } });
      await reachPayments(page);
      await page.locator(".finance-cards ~ div .btn-primary").click();
      const select = dialog.locator("select[name=invoiceId]");
      await select.waitFor();
      await dialog.getByRole("searchbox").fill("FV/00");
      await until(async () => (await select.locator("option").allTextContents()).includes("FV/002/2026 — Inny Klient"), "the open invoice offered");
      expect(!(await select.locator("option").allTextContents()).some((o) => o.includes("FV/001/2026")), "the overpaid invoice is offered for payment");
    });
  } finally {
    await browser.close();
    await host.stop();
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.log(`# ${e?.stack ?? e}`);
  process.exitCode = 1;
});
