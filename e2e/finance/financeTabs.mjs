// Browser flows of the finance page's tax-file and invoicing-sync tabs and its
// payment dialog: a month checked and exported through a scripted save dialog
// with its history row; a payment against an invoice found by its number; a connection added, previewed and synced against a loopback HTTPS peer
// under the service's real name. Each screen gets the language and
// accessibility passes; each step checks the database or the file.
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { startRecordingPeer } from "../../interface/shell/testing/recordingPeer.mjs";
import { makeTestCa } from "../../interface/shell/testing/testCa.mjs";
import { testRoutingEnv } from "../../interface/shell/testing/testRouting.mjs";
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { previousMonth, reloadedAt, seedCompany } from "../support/officeFixtures.mjs";

const s = suite("finance-tabs");
const STEPS = 4;
const camera = screenshots("finance-tabs");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const API_KEY = "e2e-wfirma-key-51d0";

function seed(db, userId, { year, month }) {
  const day = `${year}-${String(month).padStart(2, "0")}-05`;
  seedCompany(db, userId, "Druk & Druk");
  const doc = db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, counterparty_name, counterparty_nip, total_net, total_vat, total_gross, gtu_codes, updated_at)
    VALUES (?, ?, ?, ?, 'issued', ?, ?, ?, ?, ?, ?, ?, ?)`);
  const item = db.prepare("INSERT INTO document_items (id, document_id, position, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount) VALUES (?, ?, 1, 'x', ?, ?, ?, ?, ?, ?)");
  doc.run("e2e-fv-1", userId, "FV", "FV/1/E2E", day, "Klient & Syn", "1111111111", 100, 23, 123, "GTU_06,12", "2026-01-01 00:00:00");
  item.run("e2e-i-1", "e2e-fv-1", 1, 100, 23, 100, 23, 123);
  doc.run("e2e-pz-1", userId, "PZ", "PZ/1/E2E", day, "Hurt", "5262840092", 50, 11.5, 61.5, null, "2026-01-01 00:00:00");
  item.run("e2e-i-2", "e2e-pz-1", 1, 50, 23, 50, 11.5, 61.5);
}

async function main() {
  const dir = mkdtempSync(join(tmpdir(), "quorvane-finance-tabs-"));
  const answers = join(dir, "answers.json");
  writeFileSync(answers, "[]");
  const ca = makeTestCa(dir, ["api2.wfirma.pl"]);
  const peer = await startRecordingPeer({ tls: ca, answers: { "POST /invoices/add": { body: { invoices: [{ invoice: { id: 314 } }] } } } });
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], {
    keyring: true,
    env: { QUORVANE_DIALOG_ANSWERS: answers, ...testRoutingEnv({ caFile: ca.caFile, routes: [["api2.wfirma.pl", 443, peer.port]] }) },
  });
  const browser = await launchChromium();
  const period = previousMonth();
  try {
    const { page, user } = await signIn(host, browser, { path: "/finance?tab=jpk" });
    const userId = user.id;
    withDb(host.dbPath, (db) => seed(db, userId, period));
    const origin = new URL(host.url).origin;
    // The page reads its tab from the address when it opens: a new address within it needs a reload.
    const reach = (path, testId) => reloadedAt(origin)(path, (p) => p.getByTestId(testId));
    const reachJpk = reach("/finance?tab=jpk", "jpk-tab");
    const dialog = page.getByRole("dialog");
    // The dashboard's button is named in the language of the moment: it is the cards' primary action.
    const reachPaymentDialog = async (p) => {
      await p.goto(`${origin}/#/finance?tab=payments`);
      await p.reload();
      await p.locator(".finance-cards ~ div .btn-primary").click();
      await p.getByRole("dialog").locator("select[name=invoiceId]").waitFor();
    };
    /** Finds an invoice in the dialog by what the user types and chooses it by the name the list shows. */
    const chooseInvoice = async (typed, shown) => {
      await dialog.getByRole("searchbox").fill(typed);
      const select = dialog.locator("select[name=invoiceId]");
      await until(async () => (await select.locator("option").allTextContents()).includes(shown), `"${shown}" offered for "${typed}"`);
      await select.selectOption({ label: shown });
    };
    const reachSync = reach("/finance?tab=sync", "accounting-sync-tab");
    await reachJpk(page);

    await s.step("the tax-file tab shows the month's summary and documents, and its check finds the month sound", async () => {
      const summary = page.getByTestId("jpk-summary");
      await summary.getByText("23,00").first().waitFor();
      await page.getByRole("button", { name: /Waliduj/ }).click();
      await page.getByTestId("toast").filter({ hasText: "Walidacja zakończona — brak błędów" }).waitFor();
      await page.getByTestId("jpk-check-result").getByText("Wszystkie dane poprawne — gotowe do eksportu").waitFor();
      await checkScreen(page, "jpk-tab", { reach: reachJpk, camera });
    });

    await s.step("the export saves the file where the dialog says and records it as checked", async () => {
      await page.getByRole("button", { name: /Waliduj/ }).click();
      await page.getByTestId("jpk-check-result").waitFor();
      const file = join(dir, "jpk.xml");
      writeFileSync(answers, JSON.stringify([{ kind: "save", path: file }]));
      await page.getByRole("button", { name: /Eksportuj XML/ }).click();
      await page.getByTestId("toast").filter({ hasText: "Plik JPK_V7M wyeksportowany" }).waitFor();
      await page.getByTestId("jpk-history").getByText("Zwalidowany").waitFor();
      const xml = readFileSync(file, "utf8");
      expect(xml.includes("<NazwaKontrahenta>Klient &amp; Syn</NazwaKontrahenta>") && xml.includes("<GTU_06>1</GTU_06><GTU_12>1</GTU_12>"), xml.slice(0, 400));
      expect(xml.includes("<P_38>23.00</P_38><P_48>11.50</P_48><P_51>11.50</P_51><P_53>11.50</P_53><P_54>0.00</P_54>"), "declaration figures");
      const [record] = rows(host, "SELECT status, period_year, period_month, vat_due, file_path FROM jpk_exports WHERE user_id = ?", userId);
      expect(record && record.status === "validated" && record.period_month === period.month && record.vat_due === 11.5 && record.file_path === file, JSON.stringify(record));
      await camera.shoot(page, "jpk-exported");
    });

    await s.step("a wFirma connection is added, previewed and synced; its key is sealed and never shown again", async () => {
      await reachSync(page);
      await page.getByText("Brak połączeń. Dodaj platformę księgową.").waitFor();
      await checkScreen(page, "sync-tab-empty", { reach: reachSync, camera });
      await page.getByRole("button", { name: "Dodaj połączenie" }).click();
      await page.getByLabel("Dane dostępowe (JSON)").fill(`{"api_key": "${API_KEY}"}`);
      await page.getByRole("region", { name: "Dodaj połączenie" }).getByRole("button", { name: "Dodaj połączenie" }).click();
      await page.getByTestId("toast").filter({ hasText: "Połączenie dodane" }).waitFor();
      await page.getByTestId("accounting-connection").waitFor();
      await page.getByRole("button", { name: /Podgląd/ }).click();
      await page.getByTestId("accounting-preview").getByText("Do eksportu (1)").waitFor();
      await page.getByRole("button", { name: /Synchronizuj/ }).click();
      await page.getByTestId("toast").filter({ hasText: "Synchronizacja zakończona: wyeksportowano 1, błędów 0" }).waitFor();
      await until(() => peer.requestsTo("POST /invoices/add").length === 1, "the export request");
      const sent = peer.requestsTo("POST /invoices/add")[0];
      expect(sent.headers.host === "api2.wfirma.pl" && sent.headers.authorization === `Bearer ${API_KEY}`, JSON.stringify(sent.headers));
      expect(JSON.parse(sent.body).number === "FV/1/E2E", sent.body);
      const [exported] = rows(host, "SELECT status, external_id FROM accounting_exports WHERE user_id = ?", userId);
      expect(exported && exported.status === "exported" && exported.external_id === "314", JSON.stringify(exported));
      const appData = dirname(host.dbPath);
      const inClear = readdirSync(appData).some((f) => f.startsWith("quorvane.db") && readFileSync(join(appData, f)).includes(Buffer.from(API_KEY)));
      expect(!inClear && !(await page.locator("body").innerText()).includes(API_KEY), "the key is readable in clear");
      await checkScreen(page, "sync-tab", { reach: reachSync, camera });
    });

    await s.step("a payment is registered against an invoice found by its number; refusals read in the interface's language", async () => {
      // Added now, so that the tax-file and sync steps count only their own documents.
      withDb(host.dbPath, (db) => {
        const doc = db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, counterparty_name, total_net, total_vat, total_gross)
          VALUES (?, ?, 'FV', ?, 'issued', '2026-05-04', ?, ?, ?, ?)`);
        doc.run("e2e-fv-open", userId, "FV/2026/05/001", "Zielona Sp.", 200, 46, 246);
        doc.run("e2e-fv-gone", userId, "FV/2026/04/001", "Znikająca Sp.", 100, 23, 123);
      });
      await reachPaymentDialog(page);
      await chooseInvoice("05/001", "FV/2026/05/001 — Zielona Sp.");
      expect((await dialog.locator("select[name=invoiceId] option").allTextContents()).every((o) => !o.includes("04/001")), "a number that does not hold the text is offered");
      await dialog.locator("input[name=amount]").fill("0");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.getByRole("alert").filter({ hasText: "Kwota płatności musi być większa od zera" }).waitFor();
      await camera.shoot(page, "payment-refused-amount");
      await dialog.locator("input[name=amount]").fill("100");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await page.getByTestId("toast").filter({ hasText: "Gotowe" }).first().waitFor();
      await dialog.waitFor({ state: "detached" });
      const paid = rows(host, "SELECT invoice_id, amount, payment_method, registered_by FROM payments WHERE user_id = ?", userId);
      expect(paid.length === 1 && paid[0].invoice_id === "e2e-fv-open" && paid[0].amount === 100 && paid[0].payment_method === "bank_transfer" && paid[0].registered_by === userId, JSON.stringify(paid));

      // An invoice deleted elsewhere while the dialog was open is refused in words, and nothing is written.
      await reachPaymentDialog(page);
      await chooseInvoice("znikająca", "FV/2026/04/001 — Znikająca Sp.");
      withDb(host.dbPath, (db) => db.prepare("DELETE FROM documents WHERE id = 'e2e-fv-gone'").run());
      await dialog.locator("input[name=amount]").fill("50");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await page.getByTestId("toast").filter({ hasText: "Nie znaleziono faktury — wybierz ją z listy" }).waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM payments WHERE user_id = ?", userId)[0].n === 1, "a payment against a deleted invoice was written");
      for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
      await checkScreen(page, "payment-dialog", { reach: reachPaymentDialog, camera });
    });
  } finally {
    await browser.close();
    await host.stop();
    await peer.close();
    rmSync(dir, { recursive: true, force: true });
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
