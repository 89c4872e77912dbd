// Browser flows of the smaller things around documents: a PZ issued from the documents page is
// offered no step it cannot take in the register (a draft PZ still is); the payment methods are
// named in words; an order typed in without a number gets one, shown alike on the orders and
// shipping pages; a month's tax file exported a second time is proposed, and stored, as a
// correction; a pro forma's row opens the invoice form on that pro forma. Screen and stored rows
// are checked at each step.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { previousMonth, reloadedAt, seedCompany } from "../support/officeFixtures.mjs";

const s = suite("smaller-things");
const STEPS = 5;
const camera = screenshots("smaller-things");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

function seed(db, user) {
  const { year, month } = previousMonth();
  const today = new Date().toISOString().slice(0, 10);
  seedCompany(db, user.id);
  const doc = db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, counterparty_name, counterparty_nip, total_net, total_vat, total_gross, created_at)
    VALUES (?, ?, ?, ?, ?, ?, ?, '1111111111', 100, 23, 123, ?)`);
  const line = db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
    VALUES (?, ?, 1, 'Druk', 1, 100, 23, 100, 23, 123)`);
  doc.run("fv-month", user.id, "FV", "FV/010/2026", "issued", `${year}-${String(month).padStart(2, "0")}-12`, "Pracownia Nowak", new Date(Date.now() - 40 * 86_400_000).toISOString());
  line.run("fv-month-line", "fv-month");
  doc.run("pz-draft", user.id, "PZ", "PZ/050/2026", "draft", today, "Hurtownia", new Date().toISOString());
  line.run("pz-draft-line", "pz-draft");
  const pay = db.prepare("INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by) VALUES (?, ?, 'fv-month', ?, ?, ?, ?)");
  pay.run("pay-transfer", user.id, 60, "bank_transfer", today, user.id);
  pay.run("pay-cash", user.id, 40, "cash", today, user.id);
  db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, counterparty_name, counterparty_nip, counterparty_city,
      total_net, total_vat, total_gross, created_at) VALUES ('pro-lamps', ?, 'PRO', 'PRO/2026/12/001', 'issued', ?, 'Pracownia Nowak', '5260250274', 'Gdańsk', 80, 18.4, 98.4, ?)`)
    .run(user.id, today, new Date().toISOString());
  db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
    VALUES ('pro-lamps-line', 'pro-lamps', 1, 'Lampka Księżyc', 10, 8, 23, 80, 18.4, 98.4)`).run();
}

async function main() {
  const dir = mkdtempSync(join(tmpdir(), "quorvane-smaller-things-"));
  const answers = join(dir, "answers.json");
  writeFileSync(answers, "[]");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  try {
    const { page, user } = await signIn(host, browser, { seed, path: "/documents" });
    const origin = new URL(host.url).origin;
    const dialog = page.getByRole("dialog");
    const toast = (text) => page.getByTestId("toast").filter({ hasText: text });
    const reach = reloadedAt(origin);

    await s.step("a PZ issued from the documents page is offered no step in the register; a draft PZ is", async () => {
      await page.locator(".documents-page").waitFor();
      await page.getByRole("button", { name: "PZ", exact: true }).click();
      await dialog.locator("input[name=counterparty-name]").fill("Hurtownia Filamentu");
      await dialog.locator("input[name=description-0]").fill("Filament PLA");
      await dialog.locator("input[name=quantity-0]").fill("2");
      await dialog.locator("input[name=price-0]").fill("50");
      await dialog.getByRole("button", { name: "Wystaw" }).click();
      await dialog.waitFor({ state: "hidden" });
      const [pz] = rows(host, "SELECT doc_number, status FROM documents WHERE user_id = ? AND doc_type = 'PZ' AND id <> 'pz-draft'", user.id);
      expect(pz && pz.status === "issued", JSON.stringify(pz));
      await reach("/documents?tab=warehouse", ".doc-register")(page);
      const issued = page.locator(".doc-register tbody tr").filter({ hasText: pz.doc_number });
      const draft = page.locator(".doc-register tbody tr").filter({ hasText: "PZ/050/2026" });
      await draft.getByRole("button", { name: "Dalej" }).waitFor();
      await issued.getByRole("button", { name: "Drukuj" }).waitFor();
      expect(await issued.getByRole("button", { name: "Dalej" }).count() === 0, "the issued PZ is offered a step it cannot take");
      await checkScreen(page, "register-issued-pz", { camera, reach: reach("/documents?tab=warehouse", ".doc-register tbody tr") });
    });

    await s.step("the payment methods are named in words", async () => {
      await reach("/finance?tab=payments", ".finance-cards")(page);
      await page.getByRole("tab", { name: "Metody płatności" }).click();
      const listed = page.locator("[role=tabpanel]:not([hidden]) [role=tabpanel]:not([hidden]) tbody tr");
      await until(async () => (await listed.count()) === 2, "two methods");
      const text = (await listed.allInnerTexts()).join("\n");
      expect(text.includes("Przelew") && text.includes("Gotówka") && !/bank_transfer|cash/.test(text), text);
      await checkScreen(page, "payment-methods", { camera, reach: async (p) => {
        await reach("/finance?tab=payments", ".finance-cards")(p);
        await p.getByRole("tab", { name: /^(Metody płatności|Payment methods|Zahlungsarten)$/ }).click();
        await p.locator("[role=tabpanel]:not([hidden]) [role=tabpanel]:not([hidden]) tbody tr").first().waitFor();
      } });
    });

    await s.step("an order typed in without a number gets one, named alike on the orders and shipping pages", async () => {
      await reach("/orders", ".page-header")(page);
      await page.getByRole("button", { name: "Nowe zamówienie" }).click();
      await dialog.locator("input[name=customer_name]").fill("Szkoła nr 5");
      await dialog.locator("input[name=total_amount]").fill("120");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "hidden" });
      const [order] = rows(host, "SELECT id, order_number FROM orders WHERE user_id = ?", user.id);
      const want = `ZAM/001/${new Date().getFullYear()}`;
      expect(order && order.order_number === want, JSON.stringify(order));
      await page.locator("tbody tr").filter({ hasText: "Szkoła nr 5" }).filter({ hasText: want }).waitFor();
      await reach("/shipping", ".page-header")(page);
      await page.locator("tbody tr").filter({ hasText: "Szkoła nr 5" }).filter({ hasText: want }).waitFor();
      expect(!(await page.locator("tbody tr").filter({ hasText: "Szkoła nr 5" }).innerText()).includes(order.id.slice(0, 8)), "shipping names the order by a piece of its id");
    });

    await s.step("a month's tax file exported again is proposed and stored as a correction", async () => {
      const reachJpk = reach("/finance?tab=jpk", "[data-testid=jpk-summary]");
      await reachJpk(page);
      const box = page.locator("input[name=jpk_correction]");
      expect(!(await box.isChecked()) && (await page.getByTestId("jpk-earlier").count()) === 0, "a first export is proposed as a correction");
      const first = join(dir, "first.xml");
      writeFileSync(answers, JSON.stringify([{ kind: "save", path: first }]));
      await page.getByRole("button", { name: /Eksportuj XML/ }).click();
      await toast("Plik JPK_V7M wyeksportowany").first().waitFor();
      await page.getByTestId("jpk-earlier").filter({ hasText: "kolejny eksport jest korektą" }).waitFor();
      expect(await box.isChecked(), "the correction is not proposed after the first export");
      await reachJpk(page);
      await page.getByTestId("jpk-earlier").waitFor();
      await until(() => box.isChecked(), "the correction proposed on opening the month");
      await checkScreen(page, "jpk-exported-before", { camera, reach: async (p) => {
        await reachJpk(p);
        await p.getByTestId("jpk-earlier").waitFor();
      } });
      const second = join(dir, "second.xml");
      writeFileSync(answers, JSON.stringify([{ kind: "save", path: second }]));
      await page.getByRole("button", { name: /Eksportuj XML/ }).click();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM jpk_exports WHERE user_id = ?", user.id)[0].n === 2, "the second export recorded");
      const purposes = rows(host, "SELECT is_correction FROM jpk_exports WHERE user_id = ? ORDER BY julianday(created_at), rowid", user.id).map((r) => r.is_correction);
      expect(JSON.stringify(purposes) === "[0,1]", JSON.stringify(purposes));
      expect(readFileSync(first, "utf8").includes("<CelZlozenia>1</CelZlozenia>") && readFileSync(second, "utf8").includes("<CelZlozenia>2</CelZlozenia>"), "the files' purposes");
    });

    await s.step("a pro forma's row opens the invoice form on it, and the invoice issued there carries the form's GTU code", async () => {
      const reachProformas = reach("/documents?tab=proformas", "[role=tabpanel]:not([hidden]) tbody tr");
      await reachProformas(page);
      const row = page.locator("[role=tabpanel]:not([hidden]) tbody tr").filter({ hasText: "PRO/2026/12/001" });
      await row.getByRole("button", { name: "Wystaw fakturę" }).click();
      const form = dialog.filter({ hasText: "Nowa faktura" });
      await form.waitFor();
      // The form chooses the pro forma once it has opened, as a choice in its select does.
      await until(async () => (await form.locator("select[name=baseProforma]").inputValue()) === "pro-lamps", "the form on its pro forma");
      await until(async () => (await form.locator("input[name=counterparty-name]").inputValue()) === "Pracownia Nowak", "the buyer from the pro forma");
      expect(await form.locator("input[name=description-0]").inputValue() === "Lampka Księżyc", "the pro forma's line");
      expect(await form.locator("input[name=counterparty-city]").inputValue() === "Gdańsk", "the pro forma's city");
      expect(rows(host, "SELECT COUNT(*) AS n FROM documents WHERE source_proforma_id = 'pro-lamps'")[0].n === 0, "an invoice issued before the form was sent");
      await camera.shoot(page, "invoice-form-filled-from-proforma");
      await form.locator("input[name=GTU_06]").check();
      await form.getByRole("button", { name: "Wystaw" }).click();
      await form.waitFor({ state: "hidden" });
      const [fv] = rows(host, "SELECT doc_type, counterparty_name, total_gross, gtu_codes FROM documents WHERE source_proforma_id = 'pro-lamps'");
      expect(fv && fv.doc_type === "FV" && fv.counterparty_name === "Pracownia Nowak" && fv.total_gross === 98.4 && String(fv.gtu_codes).includes("GTU_06"), JSON.stringify(fv));
      expect(rows(host, "SELECT status FROM documents WHERE id = 'pro-lamps'")[0].status === "invoiced", "the pro forma is not marked invoiced");
      await reachProformas(page);
      await row.getByText("zafakturowana").waitFor();
      await row.getByRole("button", { name: "Wystaw fakturę" }).click();
      await dialog.filter({ hasText: "Ta pro forma została już zafakturowana" }).getByRole("button", { name: "Anuluj" }).click();
      await form.waitFor();
      await until(async () => (await form.locator("select[name=baseProforma]").inputValue()) === "", "a declined question leaves the pro forma chosen");
      await form.getByRole("button", { name: "Anuluj" }).click();
      expect(rows(host, "SELECT COUNT(*) AS n FROM documents WHERE source_proforma_id = 'pro-lamps'")[0].n === 1, "a second invoice issued");
      await checkScreen(page, "invoice-form-from-proforma", { camera, reach: async (p) => {
        await reachProformas(p);
        await p.locator("[role=tabpanel]:not([hidden]) tbody tr").filter({ hasText: "PRO/2026/12/001" }).getByRole("button").first().click();
        await p.getByRole("dialog").first().waitFor();
      } });
    });
  } finally {
    await browser.close();
    await host.stop();
    rmSync(dir, { recursive: true, force: true });
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.log(`# ${e?.stack ?? e}`);
  process.exitCode = 1;
});
