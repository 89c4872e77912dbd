// One farm's week followed through the pages, each amount to the grosz on every
// page that shows it: ten lamps sold from stock at 8,90 zł (the sale, its release
// note and invoice, the sales register, the contact's revenue, the dashboard and
// the payment dialog all carry 89,00 zł), the printed job moved to stock and still
// the month's material cost, the filament cost share of the analytics page, and a
// quote of three quantity tiers issued as a pro forma for the tier the customer took.
import {
  builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";

const camera = screenshots("sale-money");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const zl = (amount) => new RegExp(`${amount.replace(/ /g, "\\s")}\\s*zł`);

const QUOTE_ID = "q-tiers-e2e";
const YEAR = new Date().getFullYear();

function seed(db, user) {
  const now = new Date().toISOString();
  db.transaction(() => {
    db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-lamp', ?, 'Lampka Księżyc')").run(user.id);
    db.prepare("INSERT INTO stock (id, user_id, model_id, quantity, unit_cost, unit_price, location) VALUES ('s-lamp', ?, 'm-lamp', 12, 2, 8.9, 'A1')").run(user.id);
    db.prepare("INSERT INTO contacts (id, user_id, company_name, nip, city) VALUES ('c-nowak', ?, 'Pracownia Nowak', '5260250274', 'Kraków')").run(user.id);
    // The week's print: finished today with 7,59 zł of PLA; it goes to stock in a later step.
    db.prepare(`INSERT INTO print_jobs (id, user_id, model_id, quantity, status, filament_cost, total_cost, unit_cost, created_at, finished_at)
      VALUES ('j-lamp', ?, 'm-lamp', 1, 'finished', 7.59, 12, 12, ?, ?)`).run(user.id, now, now);
    db.prepare(`INSERT INTO orders (id, user_id, customer_name, status, total_amount, currency, created_at)
      VALUES ('o-week', ?, 'Pracownia Nowak', 'new', 226.69, 'PLN', ?)`).run(user.id, now);
    // A quote of tiers 1, 5 and 10 at 18,43 zł net each, as the quote dialog stores it.
    db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, counterparty_name, total_net, total_vat, total_gross, created_at)
      VALUES (?, ?, 'QUOTE', ?, 'issued', ?, 'Pracownia Nowak', 294.88, 67.82, 362.7, ?)`).run(QUOTE_ID, user.id, `WYC/001/${YEAR}`, now.slice(0, 10), now);
    const line = db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
      VALUES (?, ?, ?, ?, ?, 18.43, 23, ?, ?, ?)`);
    line.run("qt-1", QUOTE_ID, 1, "Druk 3D — partia 1 szt.", 1, 18.43, 4.24, 22.67);
    line.run("qt-5", QUOTE_ID, 2, "Druk 3D — partia 5 szt.", 5, 92.15, 21.19, 113.34);
    line.run("qt-10", QUOTE_ID, 3, "Druk 3D — partia 10 szt.", 10, 184.3, 42.39, 226.69);
    db.prepare("INSERT INTO quote_details (quote_id, quantity, validity_days, valid_until) VALUES (?, 10, 14, '2099-12-31')").run(QUOTE_ID);
  })();
}

async function main() {
  const t = suite("sale-money");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  const origin = new URL(host.url).origin;
  let page;
  let admin;
  let saleId;
  const dialog = () => page.getByRole("dialog");
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const open = async (path, ready) => {
    await page.goto(`${origin}/#${path}`);
    await page.locator(ready).first().waitFor();
  };
  const closeToasts = async () => {
    for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  };
  try {
    await t.step("ten lamps sold from stock at 8,90 zł: the sale, its WZ and its FV carry 89,00 zł gross and 72,36 zł net", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed, path: "/stock" }));
      const row = page.getByTestId("stock-list").locator("tbody tr").filter({ hasText: "Lampka Księżyc" });
      await row.getByRole("button", { name: "Sprzedaj" }).click();
      await dialog().locator("input[name=quantity]").fill("10");
      await dialog().locator("select[name=contact]").selectOption({ label: "Pracownia Nowak" });
      await until(async () => zl("89,00").test(await dialog().locator("[data-figure=total]").textContent()), "the total 89,00 zł");
      expect(zl("72,36").test(await dialog().locator("[data-figure=net]").textContent()), "the dialog's net is not 72,36 zł");
      expect(zl("16,64").test(await dialog().locator("[data-figure=vat]").textContent()), "the dialog's VAT is not 16,64 zł");
      await dialog().getByRole("button", { name: "Sprzedaj" }).click();
      await toast("Sprzedaż zapisana, wystawiono WZ i fakturę").waitFor();
      const [sale] = rows(host, "SELECT id, total_price, gross_price, net_price, vat_amount FROM sales WHERE user_id = ?", admin.id);
      expect(sale.total_price === 89 && sale.gross_price === 89 && sale.net_price === 72.36 && sale.vat_amount === 16.64, JSON.stringify(sale));
      saleId = sale.id;
      const docs = rows(host, `SELECT d.doc_type, d.total_net, d.total_vat, d.total_gross, SUM(i.gross_amount) AS lines_gross, SUM(i.net_amount) AS lines_net
        FROM documents d JOIN document_items i ON i.document_id = d.id WHERE d.sale_id = ? GROUP BY d.id ORDER BY d.doc_type DESC`, saleId);
      const expected = (type) => ({ doc_type: type, total_net: 72.36, total_vat: 16.64, total_gross: 89, lines_gross: 89, lines_net: 72.36 });
      expect(JSON.stringify(docs) === JSON.stringify([expected("WZ"), expected("FV")]), JSON.stringify(docs));
    });

    await t.step("the sales register, the contact's revenue and the dashboard show 89,00 zł", async () => {
      // The launcher at "/" leads on: the sales register chosen there, the dashboard is reached from the sidebar later.
      await open("/", '.system-tile[data-system="sales"]');
      await page.locator('.system-tile[data-system="sales"]').click();
      await page.locator('.module-tile[data-module="sales"]').click();
      await page.locator(".sales-page tbody tr").first().waitFor();
      await page.locator(".sales-page tbody tr").filter({ hasText: "Lampka Księżyc" }).filter({ hasText: zl("89,00") }).waitFor();
      await open("/contacts", ".sales-page tbody tr");
      await page.locator(".sales-page tbody tr").filter({ hasText: "Pracownia Nowak" }).filter({ hasText: zl("89,00") }).waitFor();
      expect(rows(host, "SELECT total_revenue FROM contacts WHERE id = 'c-nowak'")[0].total_revenue === 89, "the contact's stored revenue is not 89");
      await page.locator('.sidebar a[data-module="dashboard"]').click();
      await page.getByTestId("figure-kpi_sales").filter({ hasText: zl("89,00") }).waitFor();
    });

    await t.step("the documents page lists the invoice at 89,00 zł, and the payment dialog settles it with 89,00 zł", async () => {
      const [fv] = rows(host, "SELECT id, doc_number FROM documents WHERE sale_id = ? AND doc_type = 'FV'", saleId);
      await open("/documents", ".documents-page tbody tr");
      await page.locator(".documents-page tbody tr").filter({ hasText: fv.doc_number }).filter({ hasText: zl("89,00") }).waitFor();
      await open("/finance", ".finance-cards");
      await page.getByRole("button", { name: "Zarejestruj płatność" }).click();
      await dialog().getByRole("searchbox").fill(fv.doc_number);
      const invoice = dialog().locator("select[name=invoiceId]");
      await invoice.locator(`option[value="${fv.id}"]`).waitFor({ state: "attached" });
      await invoice.selectOption(fv.id);
      // One grosz above the sale is an overpayment; the sale's own amount is not.
      await dialog().locator("input[name=amount]").fill("89.01");
      await dialog().getByRole("alert").filter({ hasText: zl("0,01") }).waitFor();
      await dialog().locator("input[name=amount]").fill("89");
      await until(async () => (await dialog().getByRole("alert").count()) === 0, "no overpayment warning at 89,00");
      await dialog().getByRole("button", { name: "Zapisz" }).click();
      await dialog().waitFor({ state: "hidden" });
      const paid = rows(host, "SELECT amount FROM payments WHERE invoice_id = ?", fv.id);
      expect(paid.length === 1 && paid[0].amount === 89, JSON.stringify(paid));
    });

    await t.step("the finished print goes to stock and stays the month's material cost in the P&L", async () => {
      await open("/print-jobs", "tbody tr");
      const job = page.locator("tbody tr").filter({ hasText: "Lampka Księżyc" });
      await job.getByRole("button", { name: "Kontrola jakości" }).click();
      await dialog().getByRole("button", { name: "Zalicz", exact: true }).click();
      await toast("Kontrola jakości zaliczona").waitFor();
      await job.getByRole("button", { name: "Przenieś na magazyn" }).click();
      await dialog().getByRole("button", { name: "Potwierdź" }).click();
      await dialog().waitFor({ state: "detached" });
      await until(() => rows(host, "SELECT status FROM print_jobs WHERE id = 'j-lamp'")[0].status === "archived", "the job archived");
      await open("/finance", ".finance-cards");
      await page.getByRole("tab", { name: "Rachunek wyników" }).click();
      const pnl = page.getByTestId("pnl");
      // Revenue: the invoice's net 72,36; material 7,59; 64,77 left, 89,51 % of the revenue.
      await pnl.locator("tr").filter({ hasText: "Koszty materiałów" }).filter({ hasText: zl("-7,59") }).waitFor();
      const text = (await pnl.innerText()).replace(/\s+/g, " ");
      for (const figure of [/Przychód 72,36\szł/, /Zysk netto 64,77\szł/, /Marża 89,51%/]) expect(figure.test(text), `the P&L reads: ${text}`);
      await closeToasts();
      await camera.shoot(page, "pnl");
    });

    await t.step("analytics shows the filament cost share rounded once to one decimal: 7,59 of 226,69 is 3,3 %", async () => {
      await open("/analytics", '[data-testid="kpi-filament_cost_pct"]');
      await until(async () => /(^|\s)3,3\s*%/.test(await page.getByTestId("kpi-filament_cost_pct").innerText()), "the share 3,3 %");
    });

    await t.step("a quote of tiers 1, 5 and 10 asks which tier the customer took and issues a pro forma of that tier alone", async () => {
      const reach = async (p) => {
        await p.goto(`${origin}/#/documents?tab=quotes`);
        await p.locator(".doc-section tr").filter({ hasText: `WYC/001/${YEAR}` }).getByRole("button", { name: /Wystaw pro formę|Issue pro forma|Proforma ausstellen/ }).click();
        await p.getByRole("dialog").locator("input[name=tier]").first().waitFor();
      };
      await reach(page);
      expect(await dialog().locator("input[name=tier]").count() === 3, "the dialog does not offer three tiers");
      await dialog().getByText(/10 szt\. — Druk 3D — partia 10 szt\. — 226,69\szł brutto/).waitFor();
      await checkScreen(page, "quote-tier-choice", { camera, reach });
      // Issued without a choice: refused, nothing written.
      await dialog().getByRole("button", { name: "Wystaw dla wybranego progu" }).click();
      await toast("Wybierz próg ilościowy, który klient przyjął").waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM documents WHERE source_quote_id = ?", QUOTE_ID)[0].n === 0, "a pro forma was issued without a tier");
      await dialog().getByRole("radio", { name: /^10 szt\./ }).check();
      await dialog().getByRole("button", { name: "Wystaw dla wybranego progu" }).click();
      await dialog().waitFor({ state: "detached" });
      const [pro] = rows(host, "SELECT id, doc_number, total_net, total_vat, total_gross FROM documents WHERE source_quote_id = ? AND doc_type = 'PRO'", QUOTE_ID);
      expect(pro && pro.total_net === 184.3 && pro.total_vat === 42.39 && pro.total_gross === 226.69, JSON.stringify(pro));
      const lines = rows(host, "SELECT quantity, unit_net_price, gross_amount FROM document_items WHERE document_id = ?", pro.id);
      expect(JSON.stringify(lines) === JSON.stringify([{ quantity: 10, unit_net_price: 18.43, gross_amount: 226.69 }]), JSON.stringify(lines));
      expect(rows(host, "SELECT status FROM documents WHERE id = ?", QUOTE_ID)[0].status === "accepted", "the quote is not accepted");
      await page.getByRole("tab", { name: "Pro formy" }).click();
      await page.locator(".doc-section tr").filter({ hasText: pro.doc_number }).filter({ hasText: zl("226,69") }).waitFor();
    });
  } finally {
    await browser.close();
    await host.stop();
  }
  t.finish(6);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
