// Browser flow of a correction through the pages that show its amounts: an invoice
// for 10 pieces issued through the form and paid in part, corrected to 8 pieces in
// the register's dialog, then read on the register, the finance page's revenue,
// overdue list and aging, and in the payment dialog, where a payment of the old
// open amount is warned of as an overpayment. Every figure is checked to the grosz
// on the screen and in the stored rows.
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";

const s = suite("corrections");
const STEPS = 4;
const camera = screenshots("corrections");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
// Amounts as the Polish formatter writes them, whatever space or minus sign it uses.
const zl = (text) => new RegExp(`${text.replace("-", "[-−]").replace(/ /g, "\\s?")}\\s*zł`);
const isoDaysAgo = (days) => {
  const d = new Date(Date.now() - days * 86_400_000);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
};

function seed(db, user) {
  db.prepare(`INSERT INTO company_info (user_id, company_name, nip, street, postal_code, city, updated_at) VALUES (?, 'Drukarnia 3D', '5262840092', 'Polna 1', '00-950', 'Warszawa', ?)
    ON CONFLICT (user_id) DO UPDATE SET company_name = excluded.company_name, nip = excluded.nip`).run(user.id, new Date().toISOString());
}

async function main() {
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  try {
    const { page, user } = await signIn(host, browser, { seed, path: "/documents" });
    const origin = new URL(host.url).origin;
    const dialog = page.getByRole("dialog");
    const reachRegister = async (p) => {
      await p.goto(`${origin}/#/documents?tab=warehouse`);
      await p.reload();
      await p.locator(".doc-register").waitFor();
    };
    const reachCorrection = async (p) => {
      await reachRegister(p);
      await p.getByRole("button", { name: /\(FK\)/ }).click();
      await p.getByRole("dialog").locator("select[name=original] option").nth(1).waitFor({ state: "attached" });
    };
    const reachPayments = async (p) => {
      await p.goto(`${origin}/#/finance?tab=payments`);
      await p.reload();
      await p.locator(".finance-cards").waitFor();
    };
    const reachPaymentDialog = async (p) => {
      await reachPayments(p);
      await p.locator(".finance-cards ~ div .btn-primary").click();
      await p.getByRole("dialog").locator("select[name=invoiceId]").waitFor();
    };
    let fv;

    await s.step("an invoice for 10 pieces at 18,43 zł is issued through the form and 100 zł of it is paid", async () => {
      await page.locator(".documents-page").waitFor();
      await page.getByRole("button", { name: "Nowa faktura" }).click();
      await dialog.locator("input[name=counterparty-name]").fill("Klient S.A.");
      await dialog.locator("input[name=counterparty-nip]").fill("1111111111");
      await dialog.locator("input[name=description-0]").fill("Figurka PLA");
      await dialog.locator("input[name=quantity-0]").fill("10");
      await dialog.locator("input[name=price-0]").fill("18.43");
      await dialog.locator("input[name=dueDate]").fill(isoDaysAgo(40));
      await dialog.getByRole("button", { name: "Wystaw" }).click();
      await dialog.waitFor({ state: "hidden" });
      [fv] = rows(host, "SELECT id, doc_number, total_net, total_vat, total_gross FROM documents WHERE user_id = ? AND doc_type = 'FV'", user.id);
      expect(fv && fv.total_net === 184.3 && fv.total_vat === 42.39 && fv.total_gross === 226.69, JSON.stringify(fv));
      withDb(host.dbPath, (db) => db.prepare(`INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by)
        VALUES ('e2e-first-payment', ?, ?, 100, 'bank_transfer', ?, ?)`).run(user.id, fv.id, isoDaysAgo(1), user.id));
    });

    await s.step("the correction dialog lowers it to 8 pieces, shows the differences, and stores them as the correction's totals", async () => {
      await reachCorrection(page);
      await dialog.locator("select[name=original]").selectOption({ label: `${fv.doc_number} — Klient S.A.` });
      await dialog.locator("input[name=quantity-0]").waitFor();
      await dialog.locator("input[name=reason]").fill("Zwrot dwóch sztuk");
      await dialog.locator("input[name=quantity-0]").fill("8");
      const diff = dialog.getByTestId("correction-diff");
      await until(async () => zl("-45,34").test(await diff.innerText()), "the gross difference");
      const shown = await diff.innerText();
      for (const want of ["-36,86", "-8,48", "-45,34"]) expect(zl(want).test(shown), `the dialog shows ${shown}`);
      await checkScreen(page, "correction-dialog", { reach: async (p) => {
        await reachCorrection(p);
        await p.getByRole("dialog").locator("select[name=original]").selectOption({ index: 1 });
        await p.getByRole("dialog").getByTestId("correction-diff").waitFor();
      }, camera });
      // The passes reopened the dialog in other languages: fill it again.
      await reachCorrection(page);
      await dialog.locator("select[name=original]").selectOption({ label: `${fv.doc_number} — Klient S.A.` });
      await dialog.locator("input[name=reason]").fill("Zwrot dwóch sztuk");
      await dialog.locator("input[name=quantity-0]").fill("8");
      await until(async () => zl("-45,34").test(await dialog.getByTestId("correction-diff").innerText()), "the gross difference");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "hidden" });
      const [fk] = rows(host, "SELECT doc_number, original_invoice_id, correction_reason, total_net, total_vat, total_gross FROM documents WHERE user_id = ? AND doc_type = 'FK'", user.id);
      expect(fk && fk.original_invoice_id === fv.id && fk.correction_reason === "Zwrot dwóch sztuk"
        && fk.total_net === -36.86 && fk.total_vat === -8.48 && fk.total_gross === -45.34, JSON.stringify(fk));
      const [line] = rows(host, "SELECT i.quantity, i.net_amount FROM document_items i JOIN documents d ON d.id = i.document_id WHERE d.user_id = ? AND d.doc_type = 'FK'", user.id);
      expect(line && line.quantity === 8 && line.net_amount === 147.44, JSON.stringify(line));
      await page.locator("select[name=registerType]").selectOption("FK");
      const row = page.locator(".doc-register tbody tr").filter({ hasText: fk.doc_number });
      await row.waitFor();
      expect(zl("-45,34").test(await row.innerText()), `the register shows ${await row.innerText()}`);
      await camera.shoot(page, "register-correction");
    });

    await s.step("the finance page counts the change: revenue, what is overdue and the aging", async () => {
      await reachPayments(page);
      const cards = page.locator(".finance-cards");
      await until(async () => zl("147,44").test(await cards.innerText()), "the month's revenue 147,44 zł");
      expect(zl("81,35").test(await cards.innerText()), `the cards show ${await cards.innerText()}`);
      await page.getByRole("tab", { name: "Przeterminowane" }).click();
      const overdue = page.locator("[role=tabpanel]:not([hidden]) tbody tr").first();
      await until(async () => /181,35[\s\S]*100,00[\s\S]*81,35/.test(await overdue.innerText()), "the overdue row 181,35 / 100,00 / 81,35");
      await page.getByRole("tab", { name: "Wiekowanie" }).click();
      const aging = page.locator("[role=tabpanel]:not([hidden]) tbody tr").filter({ hasText: "Klient S.A." });
      // Due 40 days ago: the whole open amount in "31-60" and in the total.
      await until(async () => (await aging.innerText()).match(new RegExp(zl("81,35").source, "g"))?.length === 2, "the aging row 81,35 zł twice");
      await checkScreen(page, "finance-after-correction", { reach: reachPayments, camera });
    });

    await s.step("the payment dialog shows 81,35 zł open and warns that 126,69 zł overpays 45,34 zł; the payment is kept", async () => {
      await reachPaymentDialog(page);
      await dialog.getByRole("searchbox").fill(fv.doc_number);
      const select = dialog.locator("select[name=invoiceId]");
      await until(async () => (await select.locator("option").allTextContents()).includes(`${fv.doc_number} — Klient S.A.`), "the invoice offered");
      await select.selectOption({ label: `${fv.doc_number} — Klient S.A.` });
      await until(async () => zl("81,35").test(await dialog.getByTestId("payment-open").innerText().catch(() => "")), "the open amount 81,35 zł");
      await dialog.locator("input[name=amount]").fill("126.69");
      const warning = dialog.getByRole("alert");
      await until(async () => /Nadpłata/.test(await warning.innerText().catch(() => "")) && zl("45,34").test(await warning.innerText()), "the overpayment of 45,34 zł");
      await camera.shoot(page, "payment-overpaid");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "hidden" });
      const paid = rows(host, "SELECT amount FROM payments WHERE user_id = ? AND invoice_id = ? ORDER BY created_at", user.id, fv.id);
      expect(paid.length === 2 && paid[1].amount === 126.69, JSON.stringify(paid));
      await checkScreen(page, "payment-dialog-open-amount", { reach: async (p) => {
        await reachPaymentDialog(p);
      }, camera });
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
