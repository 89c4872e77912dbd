// Browser flow of what is owed: two unpaid EUR invoices without a due date, issued 40 days ago,
// are aged and overdue as due at their issue date; a pro forma with a due date is neither, and the
// payment dialog offers invoices only. The pro forma's row issues its invoice and then reads
// invoiced; a quote made a pro forma says so, naming it, before it is invoiced too, and its pro
// forma then reads invoiced. Screen and stored rows are checked at each step.
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";

const s = suite("receivables-proformas");
const STEPS = 3;
const camera = screenshots("receivables-proformas");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const zl = (text) => new RegExp(`${text.replace(/ /g, "\\s?")}\\s*zł`);
const localDate = (daysAgo) => {
  const d = new Date(Date.now() - daysAgo * 86_400_000);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
};

function seed(db, user) {
  const issued = localDate(40);
  const at = new Date(Date.now() - 40 * 86_400_000).toISOString();
  db.prepare("INSERT OR IGNORE INTO company_info (user_id, company_name, nip, updated_at) VALUES (?, 'Drukarnia 3D', '5262840092', ?)").run(user.id, at);
  const doc = db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, due_date, counterparty_name, currency, fx_rate, fx_rate_date,
      total_net, total_vat, total_gross, source_quote_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
  const line = db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
    VALUES (?, ?, 1, ?, 1, 'szt.', ?, 23, ?, ?, ?)`);
  doc.run("fv-eur-1", user.id, "FV", "FV/001/2026", "issued", issued, null, "Farma A", "EUR", 4.3, issued, 30.7, 7.06, 37.76, null, at);
  line.run("l-eur-1", "fv-eur-1", "Uchwyt", 30.7, 30.7, 7.06, 37.76);
  doc.run("fv-eur-2", user.id, "FV", "FV/002/2026", "issued", issued, "", "Farma A", "EUR", 4.3, issued, 20, 4.6, 24.6, null, at);
  line.run("l-eur-2", "fv-eur-2", "Klips", 20, 20, 4.6, 24.6);
  doc.run("pro-fablab", user.id, "PRO", "PRO/2026/05/001", "issued", issued, issued, "FabLab Poznan", "PLN", null, null, 721.92, 166.04, 887.96, null, at);
  line.run("l-pro", "pro-fablab", "Zestaw edukacyjny", 721.92, 721.92, 166.04, 887.96);
  doc.run("quote-school", user.id, "QUOTE", "WYC/2026/05/001", "issued", localDate(1), null, "Szkoła nr 5", "PLN", null, null, 135.7, 31.21, 166.91, null, new Date().toISOString());
  line.run("l-quote", "quote-school", "Figurki 10 szt.", 135.7, 135.7, 31.21, 166.91);
  db.prepare("INSERT INTO quote_details (quote_id, quantity, validity_days, valid_until) VALUES ('quote-school', 10, 30, ?)").run(localDate(-29));
}

async function main() {
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  try {
    const { page, user } = await signIn(host, browser, { seed, path: "/finance?tab=payments" });
    const origin = new URL(host.url).origin;
    const dialog = page.getByRole("dialog");
    const toast = (text) => page.getByTestId("toast").filter({ hasText: text });
    const reach = (path, ready) => async (p) => {
      await p.goto(`${origin}/#${path}`);
      await p.reload();
      await p.locator(ready).first().waitFor();
    };
    const reachPayments = reach("/finance?tab=payments", ".finance-cards");
    const panelRows = () => page.locator("[role=tabpanel]:not([hidden]) [role=tabpanel]:not([hidden]) tbody tr");
    const statusOf = (id) => rows(host, "SELECT status FROM documents WHERE id = ?", id)[0]?.status;

    await s.step("the invoices without a due date are aged and overdue from their issue date; the pro forma is not", async () => {
      await reachPayments(page);
      await until(async () => /^\s*2\s*$/m.test(await page.locator(".finance-card").first().innerText()), "two overdue invoices counted");
      await page.getByRole("tab", { name: "Wiekowanie" }).click();
      // 37,76 € and 24,60 € at 4,30: 162,37 + 105,78 zł, 40 days past their issue date.
      const farm = panelRows().filter({ hasText: "Farma A" });
      await until(async () => (await farm.innerText().catch(() => "")).match(new RegExp(zl("268,15").source, "g"))?.length === 2, "Farma A 268,15 zł in 31-60 and in total");
      expect(!(await panelRows().allInnerTexts()).some((r) => r.includes("FabLab")), "the pro forma is aged as owed");
      await page.getByRole("tab", { name: "Przeterminowane" }).click();
      await until(async () => (await panelRows().count()) === 2, "two overdue rows");
      const overdue = (await panelRows().allInnerTexts()).join("\n");
      expect(zl("162,37").test(overdue) && zl("105,78").test(overdue) && /40/.test(overdue), overdue);
      const counted = rows(host, "SELECT id FROM open_receivables WHERE user_id = ? ORDER BY id", user.id).map((r) => r.id);
      expect(JSON.stringify(counted) === JSON.stringify(["fv-eur-1", "fv-eur-2"]), JSON.stringify(counted));
      await checkScreen(page, "aging-undated", { camera, reach: async (p) => {
        await reachPayments(p);
        await p.getByRole("tab", { name: /^(Wiekowanie|Aging|Altersstruktur)$/ }).click();
        await p.locator("[role=tabpanel]:not([hidden]) [role=tabpanel]:not([hidden]) tbody tr").first().waitFor();
      } });
    });

    await s.step("the payment dialog offers invoices only; the pro forma's row issues its invoice and then reads invoiced", async () => {
      await reachPayments(page);
      await page.locator(".finance-cards ~ div .btn-primary").click();
      const select = dialog.locator("select[name=invoiceId]");
      await until(async () => (await select.locator("option").allTextContents()).includes("FV/001/2026 — Farma A"), "the invoices offered");
      expect(!(await select.locator("option").allTextContents()).some((o) => o.includes("PRO/")), "a pro forma is offered for payment");
      await dialog.getByRole("button", { name: "Anuluj" }).click();
      await reach("/documents?tab=proformas", ".documents-page")(page);
      const row = page.locator("[role=tabpanel]:not([hidden]) tbody tr").filter({ hasText: "PRO/2026/05/001" });
      await row.getByRole("button", { name: "Wystaw fakturę" }).click();
      await until(() => statusOf("pro-fablab") === "invoiced", "the pro forma invoiced");
      const [fv] = rows(host, "SELECT doc_number, total_gross, counterparty_name FROM documents WHERE source_proforma_id = 'pro-fablab' AND doc_type = 'FV'");
      expect(fv && fv.total_gross === 887.96 && fv.counterparty_name === "FabLab Poznan", JSON.stringify(fv));
      await row.getByText("zafakturowana").waitFor();
      await checkScreen(page, "proformas-invoiced", { camera, reach: async (p) => {
        await reach("/documents?tab=proformas", ".documents-page")(p);
        await p.locator("[role=tabpanel]:not([hidden]) tbody tr").first().waitFor();
      } });
    });

    await s.step("a quote made a pro forma names it before it is invoiced too, and its pro forma then reads invoiced", async () => {
      await reach("/documents?tab=quotes", ".documents-page")(page);
      const quote = page.locator("[role=tabpanel]:not([hidden]) tbody tr").filter({ hasText: "WYC/2026/05/001" });
      await quote.getByRole("button", { name: "Wystaw pro formę" }).click();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM documents WHERE source_quote_id = 'quote-school' AND doc_type = 'PRO'")[0].n === 1, "the pro forma");
      const [pro] = rows(host, "SELECT id, doc_number FROM documents WHERE source_quote_id = 'quote-school' AND doc_type = 'PRO'");
      await quote.getByText(pro.doc_number).waitFor();
      await quote.getByRole("button", { name: "Wystaw fakturę" }).click();
      const asked = dialog.filter({ hasText: pro.doc_number });
      await asked.waitFor();
      expect((await asked.innerText()).includes("wystawiono już"), await asked.innerText());
      await camera.shoot(page, "quote-converted-already");
      await asked.getByRole("button", { name: "Potwierdź" }).click();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM documents WHERE source_quote_id = 'quote-school' AND doc_type = 'FV'")[0].n === 1, "the invoice");
      await toast("Gotowe").first().waitFor();
      expect(statusOf(pro.id) === "invoiced" && statusOf("quote-school") === "accepted", `${statusOf(pro.id)} ${statusOf("quote-school")}`);
      await reach("/documents?tab=proformas", ".documents-page")(page);
      await page.locator("[role=tabpanel]:not([hidden]) tbody tr").filter({ hasText: pro.doc_number }).getByText("zafakturowana").waitFor();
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
