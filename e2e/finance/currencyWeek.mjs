// One farm's week with a euro customer, through the documents and finance
// pages: an invoice issued in euros while the rate tables are out of reach is
// kept without a rate and marked, a part payment is registered against it,
// every PLN figure leaves the euros out and says so; a fetch that fails keeps
// it waiting, one that succeeds gives it the rate of the business day before
// its issue date, and then every figure converts it, to the grosz. The form
// shows the rate an invoice will store; a rate is entered by hand for another.
// The rate tables are a loopback peer. Each step checks the screen and the rows.
import { createServer } from "node:http";
import {
  builtAssetsArgs, checkScreen, expect, expectRefusedField, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";
import { reloadedAt } from "../support/officeFixtures.mjs";

const s = suite("currency-week");
const STEPS = 7;
const camera = screenshots("currency-week");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
// The rate of the day a document's rate comes from, and the current table's (dated today).
const RATE_DAY_MID = 4.315;
const TODAY_MID = 4.215;

const pad = (n) => String(n).padStart(2, "0");
const localDate = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const TODAY = localDate(new Date());
const IN_A_WEEK = localDate(new Date(Date.now() + 7 * 86_400_000));
// Texts with amounts compared without their spaces: the Polish formatter groups thousands only
// from five digits on (1112,15 zł, 12 345,00 zł) and writes non-breaking ones.
const plain = (text) => text.replace(/[\s\u00a0\u202f]/g, "");

/** The rate tables: out of reach (503) until `back`, then table A of any asked day, and the current one dated today. */
async function startRateTables() {
  const asked = [];
  const peer = { out: true, asked };
  const server = createServer((req, res) => {
    const m = /^\/api\/exchangerates\/tables\/([AC])\/(?:(\d{4}-\d{2}-\d{2})\/)?\?format=json$/.exec(req.url ?? "");
    if (m?.[2]) asked.push(m[2]);
    if (peer.out || !m) return void res.writeHead(503).end();
    if (m[1] === "C") return void res.writeHead(404).end("404 NotFound");
    const date = m[2] ?? TODAY;
    res.writeHead(200, { "Content-Type": "application/json" });
    res.end(JSON.stringify([{ table: "A", no: `1/A/NBP/${date.slice(0, 4)}`, effectiveDate: date, rates: [{ currency: "euro", code: "EUR", mid: m[2] ? RATE_DAY_MID : TODAY_MID }] }]));
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  peer.baseUrl = `http://127.0.0.1:${server.address().port}/api`;
  peer.close = () => new Promise((ok) => server.close(ok));
  return peer;
}

function seed(db, user, baseUrl) {
  db.prepare(`INSERT OR IGNORE INTO company_info (user_id, company_name, street, postal_code, city, nip, email, country)
    VALUES (?, 'Drukarnia Wschód', 'Polna 1', '00-950', 'Warszawa', '5252248481', 'biuro@druk.pl', 'Polska')`).run(user.id);
  db.prepare(`INSERT INTO integrations_config (id, service_name, config_key, config_value) VALUES ('e2e-nbp', 'nbp', 'base_url', ?)
    ON CONFLICT (service_name, config_key) DO UPDATE SET config_value = excluded.config_value`).run(baseUrl);
  // A złoty invoice of the week, paid by transfer: 81.30 net + 18.70 VAT = 100.00.
  db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, sale_date, due_date, counterparty_name, counterparty_nip,
      total_net, total_vat, total_gross, currency, created_at) VALUES ('e2e-pln', ?, 'FV', 'FV/100/2026', 'issued', ?, ?, ?, 'Kowalski', '5260250274', 81.3, 18.7, 100, 'PLN', ?)`)
    .run(user.id, TODAY, TODAY, IN_A_WEEK, new Date(Date.now() - 60_000).toISOString());
  db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
    VALUES ('e2e-pln-1', 'e2e-pln', 1, 'Figurki', 1, 81.3, 23, 81.3, 18.7, 100)`).run();
  db.prepare(`INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by) VALUES ('e2e-pay-pln', ?, 'e2e-pln', 100, 'bank_transfer', ?, ?)`)
    .run(user.id, TODAY, user.id);
}

async function main() {
  const peer = await startRateTables();
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  try {
    const { page, user } = await signIn(host, browser, { seed: (db, u) => seed(db, u, peer.baseUrl), path: "/documents" });
    const origin = new URL(host.url).origin;
    const dialog = page.getByRole("dialog");
    const toast = (text) => page.getByTestId("toast").filter({ hasText: text }).first();
    const closeToasts = async () => {
      for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
    };
    const reach = reloadedAt(origin);
    const reachDocuments = reach("/documents", (p) => p.locator(".documents-page .doc-sections"));
    const reachFinance = reach("/finance?tab=payments", (p) => p.locator(".finance-cards"));
    const reachJpk = reach("/finance?tab=jpk", (p) => p.getByTestId("jpk-summary"));
    const euro = () => rows(host, "SELECT id, doc_number, total_gross, fx_rate, fx_rate_date FROM documents WHERE user_id = ? AND currency = 'EUR' ORDER BY created_at", user.id);
    const cardValue = async (label) => plain(await page.locator(".finance-card").filter({ hasText: label }).locator(".value").innerText());
    const cardNote = async (label) => plain(await page.locator(".finance-card").filter({ hasText: label }).innerText());
    const innerTab = async (name) => page.getByRole("tab", { name, exact: true }).click();
    await reachDocuments(page);

    await s.step("an invoice in euros issued while the rate tables are out of reach is kept without a rate, and the page marks it", async () => {
      await page.getByRole("button", { name: "Nowa faktura" }).click();
      await dialog.locator("input[name=counterparty-name]").fill("Kunde GmbH");
      await dialog.getByLabel("Waluta").selectOption("EUR");
      await dialog.locator("input[name=dueDate]").fill(IN_A_WEEK);
      await dialog.locator("input[name=description-0]").fill("Druk 3D — prototypy");
      await dialog.locator("input[name=price-0]").fill("238.90");
      // The form says before issuing that no rate can be had for the day.
      await dialog.getByTestId("document-rate").filter({ hasText: "Brak kursu dla tej daty" }).waitFor({ timeout: 20_000 });
      await camera.shoot(page, "form-without-rate");
      await dialog.getByRole("button", { name: "Wystaw" }).click();
      await dialog.waitFor({ state: "detached", timeout: 20_000 });
      const [doc] = euro();
      expect(doc && doc.total_gross === 293.85 && doc.fx_rate === null && doc.fx_rate_date === null, JSON.stringify(doc));
      const notice = page.getByTestId("rateless-notice");
      await notice.getByTestId("rateless-document").filter({ hasText: doc.doc_number }).waitFor();
      expect(plain(await notice.innerText()).includes("293,85€"), await notice.innerText());
      await page.locator("tr").filter({ hasText: doc.doc_number }).getByTestId("no-rate").first().waitFor();
      await closeToasts();
      await checkScreen(page, "documents-without-rate", { reach: reachDocuments, camera });
    });

    await s.step("a part payment of 100 € is registered, and no PLN figure of the finance page adds the euros: each says what it leaves out", async () => {
      const [doc] = euro();
      await reachFinance(page);
      await page.locator(".finance-cards ~ div .btn-primary").click();
      await dialog.getByRole("searchbox").fill(doc.doc_number);
      const select = dialog.locator("select[name=invoiceId]");
      await until(async () => (await select.locator("option").allTextContents()).some((o) => o.includes(doc.doc_number)), "the invoice offered");
      await select.selectOption({ label: `${doc.doc_number} — Kunde GmbH` });
      await dialog.locator("input[name=amount]").fill("100");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      const paid = rows(host, "SELECT amount, payment_method FROM payments WHERE invoice_id = ?", doc.id);
      expect(paid.length === 1 && paid[0].amount === 100 && paid[0].payment_method === "bank_transfer", JSON.stringify(paid));

      await until(async () => (await cardValue("Przychód")) === "81,30zł", "revenue of the złoty invoice alone");
      expect((await cardNote("Przychód")).includes("PominiętewsumachPLN(dokumentybezkursu):238,90€"), await cardNote("Przychód"));
      expect((await cardValue("Suma przeterminowanych")) === "0,00zł", await cardValue("Suma przeterminowanych"));
      await innerTab("Wiekowanie");
      const aging = page.getByRole("tabpanel").last();
      await aging.getByTestId("without-rate").filter({ hasText: "193,85 €" }).waitFor();
      expect(!(await aging.innerText()).includes("Kunde GmbH"), "the euro receivable is in a złoty aging row");
      await innerTab("Metody płatności");
      const methods = page.getByRole("tabpanel").last();
      await methods.getByTestId("without-rate").filter({ hasText: "100,00 €" }).waitFor();
      const row = plain(await methods.locator("tr").filter({ hasText: "Przelew" }).innerText());
      expect(row.includes("2") && row.includes("100,00zł") && !row.includes("200,00"), row);
      await closeToasts();
      await innerTab("Przegląd");
      await checkScreen(page, "finance-without-rate", { reach: reachFinance, camera });
    });

    await s.step("the tax-file summary names the invoice it cannot count, and its check refuses the month naming it", async () => {
      const [doc] = euro();
      await reachJpk(page);
      const month = String(Number(TODAY.slice(5, 7)));
      await page.locator("select[name=jpk_year]").selectOption(TODAY.slice(0, 4));
      await page.locator("select[name=jpk_month]").selectOption(month);
      const summary = page.getByTestId("jpk-summary");
      await summary.getByTestId("jpk-without-rate").filter({ hasText: `${doc.doc_number} (EUR)` }).waitFor();
      expect(plain(await summary.innerText()).includes("18,70zł"), await summary.innerText());
      await page.getByRole("button", { name: /Waliduj/ }).click();
      await page.getByTestId("jpk-check-result").getByText(`Brak kursu waluty EUR dla dokumentu "${doc.doc_number}"`).first().waitFor();
      await closeToasts();
      await checkScreen(page, "jpk-without-rate", {
        reach: async (p) => {
          await reachJpk(p);
          await p.locator("select[name=jpk_month]").selectOption(month);
          await p.getByTestId("jpk-without-rate").waitFor();
        },
        camera,
      });
    });

    await s.step("fetching the rate while the tables are out keeps the invoice waiting; once they are back it takes the rate of the day before its issue date", async () => {
      const [doc] = euro();
      await reachDocuments(page);
      const item = page.getByTestId("rateless-document").filter({ hasText: doc.doc_number });
      await item.getByRole("button", { name: "Pobierz kurs" }).click();
      await toast("Nie udało się pobrać kursu").waitFor({ timeout: 20_000 });
      expect(euro()[0].fx_rate === null, "a rate was stored while the tables were out");
      await closeToasts();
      peer.out = false;
      peer.asked.length = 0;
      await item.getByRole("button", { name: "Pobierz kurs" }).click();
      await toast("Kurs otrzymało dokumentów: 1").waitFor({ timeout: 20_000 });
      const [taken] = euro();
      const rateDay = peer.asked[0];
      expect(rateDay && rateDay < TODAY && taken.fx_rate === RATE_DAY_MID && taken.fx_rate_date === rateDay, JSON.stringify({ taken, asked: peer.asked }));
      await page.getByTestId("rateless-notice").waitFor({ state: "detached" });
      expect(await page.locator("tr").filter({ hasText: doc.doc_number }).getByTestId("no-rate").count() === 0, "the invoice is still marked");
    });

    await s.step("with its rate every figure converts the invoice: revenue, overdue, aging, payment methods and the tax file, to the grosz", async () => {
      await reachFinance(page);
      // 81.30 + 238.90 × 4.315 (1 030.8535) = 1 112.15; nothing is left out any more.
      await until(async () => (await cardValue("Przychód")) === "1112,15zł", "revenue with the euro invoice converted");
      expect(!(await cardNote("Przychód")).includes("Pominięte"), await cardNote("Przychód"));
      await innerTab("Wiekowanie");
      // 293.85 × 4.315 = 1 267.96 less 100 € paid at the same rate (431.50) = 836.46 open, due in a week.
      const agingRow = plain(await page.getByRole("tabpanel").last().locator("tr").filter({ hasText: "Kunde GmbH" }).innerText());
      expect(agingRow.includes("836,46zł"), agingRow);
      await innerTab("Metody płatności");
      // 100.00 zł plus 100 € at its invoice's rate (431.50 zł).
      const methodRow = plain(await page.getByRole("tabpanel").last().locator("tr").filter({ hasText: "Przelew" }).innerText());
      expect(methodRow.includes("531,50zł"), methodRow);
      expect(await page.getByTestId("without-rate").count() === 0, "a note on left-out amounts remains");
      await reachJpk(page);
      await page.locator("select[name=jpk_month]").selectOption(String(Number(TODAY.slice(5, 7))));
      // 18.70 zł plus 54.95 € VAT × 4.315 (237.11) = 255.81.
      await page.getByTestId("jpk-summary").getByText("255,81 zł").first().waitFor();
      expect(await page.getByTestId("jpk-without-rate").count() === 0, "the tax file still leaves the invoice out");
      await camera.shoot(page, "jpk-converted");
    });

    await s.step("the form shows the rate an invoice will store, the day before's, not today's table, and the invoice stores it", async () => {
      withDb(host.dbPath, (db) => db.prepare("INSERT OR IGNORE INTO fx_rates (id, table_code, currency_code, rate_date, rate_mid, publication_no) VALUES ('e2e-today', 'A', 'EUR', ?, ?, 'e2e')").run(TODAY, TODAY_MID));
      await reachDocuments(page);
      await page.getByRole("button", { name: "Nowa faktura" }).click();
      await dialog.locator("input[name=counterparty-name]").fill("Kunde GmbH");
      await dialog.getByLabel("Waluta").selectOption("EUR");
      await dialog.locator("input[name=description-0]").fill("Druk 3D — seria");
      await dialog.locator("input[name=price-0]").fill("10");
      const shown = dialog.getByTestId("document-rate");
      await until(async () => plain(await shown.innerText()).includes("1EUR=4,3150PLN"), "the rate of the day before shown");
      expect(!plain(await shown.innerText()).includes("4,2150"), await shown.innerText());
      await camera.shoot(page, "form-rate");
      await dialog.getByRole("button", { name: "Wystaw" }).click();
      await dialog.waitFor({ state: "detached", timeout: 20_000 });
      const second = euro()[1];
      expect(second && second.fx_rate === RATE_DAY_MID && second.fx_rate_date === euro()[0].fx_rate_date, JSON.stringify(second));
    });

    await s.step("a rate entered by hand: a bad one is refused beside its field, a good one is stored on the invoice", async () => {
      peer.out = true;
      withDb(host.dbPath, (db) => {
        db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, sale_date, counterparty_name, total_net, total_vat, total_gross, currency, created_at)
          VALUES ('e2e-eur-late', ?, 'FV', 'FV/101/2026', 'issued', ?, ?, 'Kunde GmbH', 10, 2.3, 12.3, 'EUR', ?)`).run(user.id, TODAY, TODAY, new Date().toISOString());
        db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
          VALUES ('e2e-eur-late-1', 'e2e-eur-late', 1, 'Druk', 1, 10, 23, 10, 2.3, 12.3)`).run();
      });
      await reachDocuments(page);
      const item = page.getByTestId("rateless-document").filter({ hasText: "FV/101/2026" });
      await item.getByRole("button", { name: "Wpisz kurs" }).click();
      await dialog.locator("input[name=rate]").fill("0");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await expectRefusedField(dialog, "rate", "Kurs musi być liczbą większą od zera");
      expect(rows(host, "SELECT fx_rate FROM documents WHERE id = 'e2e-eur-late'")[0].fx_rate === null, "a refused rate was stored");
      await checkScreen(page, "enter-rate-refused", {
        reach: async (p) => {
          await reachDocuments(p);
          await p.getByTestId("rateless-document").filter({ hasText: "FV/101/2026" }).getByRole("button").nth(1).click();
          await p.getByRole("dialog").locator("input[name=rate]").waitFor();
        },
        camera,
      });
      await dialog.locator("input[name=rate]").fill("4,3012");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      const [stored] = rows(host, "SELECT fx_rate, fx_rate_date, fx_table FROM documents WHERE id = 'e2e-eur-late'");
      expect(stored.fx_rate === 4.3012 && stored.fx_rate_date === euro()[0].fx_rate_date && stored.fx_table === "A", JSON.stringify(stored));
      await page.getByTestId("rateless-notice").waitFor({ state: "detached" });
    });
  } finally {
    await browser.close();
    await host.stop();
    await peer.close();
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
