// Browser flow of an invoice's buyer: a stock sale without a customer or contact says before it
// is made that only the release note will be issued, and afterwards that no invoice was, and
// stores the WZ alone; the same sale to a contact issues both. The month's tax file, holding an
// invoice kept from before without a buyer's name, is exported as the user asks, and its notice
// names the error it was exported with. Screen, stored rows and the file are checked.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { previousMonth, seedCompany } from "../support/officeFixtures.mjs";

const s = suite("sale-buyer");
const STEPS = 3;
const camera = screenshots("sale-buyer");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

function seed(db, user) {
  const { year, month } = previousMonth();
  seedCompany(db, user.id);
  db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-lamp', ?, 'Lampka Księżyc')").run(user.id);
  db.prepare("INSERT INTO stock (id, user_id, model_id, quantity, unit_cost, unit_price) VALUES ('s-lamp', ?, 'm-lamp', 20, 3, 8.9)").run(user.id);
  db.prepare("INSERT INTO contacts (id, user_id, company_name, nip, city, postal_code) VALUES ('c-nowak', ?, 'Pracownia Nowak', '5260250274', 'Gdańsk', '80-001')").run(user.id);
  // An invoice kept from before that names no buyer.
  db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, counterparty_name, total_net, total_vat, total_gross)
    VALUES ('fv-nobody', ?, 'FV', 'FV/009/2026', 'issued', ?, NULL, 72.36, 16.64, 89)`).run(user.id, `${year}-${String(month).padStart(2, "0")}-10`);
  db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
    VALUES ('fv-nobody-line', 'fv-nobody', 1, 'Lampka', 10, 7.236, 23, 72.36, 16.64, 89)`).run();
}

async function main() {
  const dir = mkdtempSync(join(tmpdir(), "quorvane-sale-buyer-"));
  const answers = join(dir, "answers.json");
  writeFileSync(answers, "[]");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  try {
    const { page, user } = await signIn(host, browser, { seed, path: "/stock" });
    const origin = new URL(host.url).origin;
    const dialog = page.getByRole("dialog");
    const toast = (text) => page.getByTestId("toast").filter({ hasText: text });
    const openSale = async (p) => {
      await p.getByTestId("stock-list").locator("tbody tr").filter({ hasText: "Lampka Księżyc" }).getByRole("button", { name: /Sprzedaj|Sell|Verkaufen/ }).click();
      await p.getByRole("dialog").locator("input[name=quantity]").waitFor();
    };
    const docsOf = (saleId) => rows(host, "SELECT doc_type, counterparty_name, counterparty_postal FROM documents WHERE sale_id = ? ORDER BY doc_type DESC", saleId);
    const newestSale = () => rows(host, "SELECT id FROM sales WHERE user_id = ? ORDER BY sold_at DESC, rowid DESC LIMIT 1", user.id)[0];

    await s.step("a sale without a buyer says first that only the WZ will be issued, then that no invoice was; only the WZ is stored", async () => {
      await page.getByTestId("stock-list").locator("tbody tr").first().waitFor();
      await openSale(page);
      await dialog.locator("input[name=quantity]").fill("10");
      await dialog.getByTestId("no-buyer").filter({ hasText: "tylko WZ" }).waitFor();
      await checkScreen(page, "sale-without-buyer", { camera, reach: async (p) => {
        await p.getByTestId("stock-list").locator("tbody tr").first().waitFor();
        await openSale(p);
      } });
      // The last language pass left the dialog open, as the Polish user sees it.
      if (!(await dialog.count())) await openSale(page);
      await dialog.locator("input[name=quantity]").fill("10");
      await dialog.getByRole("button", { name: "Sprzedaj" }).click();
      await toast("Faktury nie wystawiono").waitFor();
      const sale = newestSale();
      const docs = docsOf(sale.id);
      expect(JSON.stringify(docs) === JSON.stringify([{ doc_type: "WZ", counterparty_name: null, counterparty_postal: null }]), JSON.stringify(docs));
      expect(rows(host, "SELECT quantity FROM stock WHERE id = 's-lamp'")[0].quantity === 10, "the stock was not lowered to 10");
    });

    await s.step("the same sale to a contact names the buyer on both documents", async () => {
      await openSale(page);
      await dialog.locator("input[name=quantity]").fill("2");
      await dialog.locator("select[name=contact]").selectOption({ label: "Pracownia Nowak" });
      expect(await dialog.getByTestId("no-buyer").count() === 0, "the no-buyer hint is still shown");
      await dialog.getByRole("button", { name: "Sprzedaj" }).click();
      await toast("wystawiono WZ i fakturę").waitFor();
      const docs = docsOf(newestSale().id);
      expect(JSON.stringify(docs) === JSON.stringify([
        { doc_type: "WZ", counterparty_name: "Pracownia Nowak", counterparty_postal: "80-001" }, { doc_type: "FV", counterparty_name: "Pracownia Nowak", counterparty_postal: "80-001" },
      ]), JSON.stringify(docs));
    });

    await s.step("the month's tax file is exported as asked, and its notice names the error it was exported with", async () => {
      await page.goto(`${origin}/#/finance?tab=jpk`);
      await page.reload();
      await page.getByTestId("jpk-summary").waitFor();
      await page.locator("[data-testid=jpk-tab] tbody tr").filter({ hasText: "FV/009/2026" }).first().waitFor();
      const file = join(dir, "jpk.xml");
      writeFileSync(answers, JSON.stringify([{ kind: "save", path: file }]));
      await page.getByRole("button", { name: /Eksportuj XML/ }).click();
      const notice = toast("wyeksportowany z błędami");
      await notice.waitFor();
      const said = await notice.innerText();
      expect(said.includes("Nazwa kontrahenta jest wymagana (wiersz 1)"), said);
      await camera.shoot(page, "jpk-exported-with-errors");
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM jpk_exports WHERE user_id = ?", user.id)[0].n === 1, "the export recorded");
      expect(readFileSync(file, "utf8").includes("<NazwaKontrahenta></NazwaKontrahenta>"), "the file as exported");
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
