// Browser flow of what is owed: two unpaid EUR invoices without a due date, issued 40 days ago,
// are aged and overdue as due at their issue date in every figure of the finance page; a pro forma
// with a due date is in none, and the payment dialog offers invoices only. A correction of the
// undated invoice lowers what it owes everywhere. The invoice the form issues from the pro forma, with no due date, is
// owed from its issue date while the pro forma reads invoiced; a quote made a pro forma says so,
// naming it, before it is invoiced too, and its pro forma then reads invoiced. Screen and stored
// rows are checked at each step.
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";

const s = suite("receivables-proformas");
const STEPS = 4;
const camera = screenshots("receivables-proformas");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const zl = (text) => new RegExp(`${text.replace("-", "[-−]").replace(/ /g, "\\s?")}\\s*zł`);
const localDate = (daysAgo) => {
  const d = new Date(Date.now() - daysAgo * 86_400_000);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
};
const ISSUED = localDate(40);

function seed(db, user) {
  const at = new Date(Date.now() - 40 * 86_400_000).toISOString();
  db.prepare("INSERT OR IGNORE INTO company_info (user_id, company_name, nip, updated_at) VALUES (?, 'Drukarnia 3D', '5262840092', ?)").run(user.id, at);
  const doc = db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, due_date, counterparty_name, currency, fx_rate, fx_rate_date,
      total_net, total_vat, total_gross, source_quote_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
  const line = db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
    VALUES (?, ?, 1, ?, ?, 'szt.', ?, 23, ?, ?, ?)`);
  // 2 × 15,35 € net, without a due date (as the form leaves it); the other with an empty one.
  doc.run("fv-eur-1", user.id, "FV", "FV/001/2026", "issued", ISSUED, null, "Farma A", "EUR", 4.3, ISSUED, 30.7, 7.06, 37.76, null, at);
  line.run("l-eur-1", "fv-eur-1", "Uchwyt", 2, 15.35, 30.7, 7.06, 37.76);
  doc.run("fv-eur-2", user.id, "FV", "FV/002/2026", "issued", ISSUED, "", "Farma A", "EUR", 4.3, ISSUED, 20, 4.6, 24.6, null, at);
  line.run("l-eur-2", "fv-eur-2", "Klips", 1, 20, 20, 4.6, 24.6);
  doc.run("pro-fablab", user.id, "PRO", "PRO/2026/05/001", "issued", ISSUED, ISSUED, "FabLab Poznan", "PLN", null, null, 721.92, 166.04, 887.96, null, at);
  line.run("l-pro", "pro-fablab", "Zestaw edukacyjny", 1, 721.92, 721.92, 166.04, 887.96);
  doc.run("quote-school", user.id, "QUOTE", "WYC/2026/05/001", "issued", localDate(1), null, "Szkoła nr 5", "PLN", null, null, 135.7, 31.21, 166.91, null, new Date().toISOString());
  line.run("l-quote", "quote-school", "Figurki 10 szt.", 1, 135.7, 135.7, 31.21, 166.91);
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
    const innerTab = (name) => page.getByRole("tab", { name }).click();
    const panelRows = () => page.locator("[role=tabpanel]:not([hidden]) [role=tabpanel]:not([hidden]) tbody tr");
    const panelText = async () => (await panelRows().allInnerTexts()).join("\n");
    const cardValue = async (label) => page.locator(".finance-card").filter({ hasText: label }).locator(".value").innerText();
    const statusOf = (id) => rows(host, "SELECT status FROM documents WHERE id = ?", id)[0]?.status;
    const stored = () => rows(host, "SELECT id, due_date, remaining FROM open_receivables WHERE user_id = ? ORDER BY id", user.id);
    const storedText = () => JSON.stringify(stored());
    // What the screen shows of the receivables: the dashboard's cards, the overdue list and the aging.
    const expectFigures = async ({ count, total, overdue, aging }) => {
      await reachPayments(page);
      await until(async () => (await cardValue("Przeterminowane faktury")).trim() === String(count), `${count} overdue invoices counted`);
      const sum = await cardValue("Suma przeterminowanych");
      expect(zl(total).test(sum), `overdue total ${sum}, wanted ${total}`);
      await innerTab("Przeterminowane");
      await until(async () => (await panelRows().count()) === overdue.length, `${overdue.length} overdue rows`);
      const listed = await panelText();
      for (const [id, remaining] of overdue) {
        const row = (await panelRows().filter({ hasText: id.slice(0, 8) }).innerText().catch(() => ""));
        expect(zl(remaining).test(row) && row.includes("40"), `overdue ${id}: ${row || listed}`);
      }
      expect(!listed.includes("pro-fabl"), `the pro forma is listed overdue: ${listed}`);
      await innerTab("Wiekowanie");
      await until(async () => (await panelRows().count()) === aging.length, `${aging.length} aging rows`);
      for (const [customer, ...amounts] of aging) {
        const row = await panelRows().filter({ hasText: customer }).innerText();
        expect(amounts.every((a) => zl(a).test(row)), `aging ${customer}: ${row}`);
      }
      expect(!(await panelText()).includes("FabLab") || aging.some(([c]) => c === "FabLab Poznan"), "the pro forma is aged as owed");
      await innerTab("Przegląd");
    };

    await s.step("the invoices without a due date are overdue and aged from their issue date in every figure; the pro forma is in none", async () => {
      // 37,76 € and 24,60 € at 4,30: 162,37 + 105,78 zł, 40 days past their issue date.
      await expectFigures({ count: 2, total: "268,15", overdue: [["fv-eur-1", "162,37"], ["fv-eur-2", "105,78"]], aging: [["Farma A", "268,15"]] });
      expect(storedText() === JSON.stringify([{ id: "fv-eur-1", due_date: ISSUED, remaining: 162.37 }, { id: "fv-eur-2", due_date: ISSUED, remaining: 105.78 }]), storedText());
      const days = rows(host, "SELECT due_date, open_count, open_cents FROM receivable_days WHERE user_id = ?", user.id);
      expect(JSON.stringify(days) === JSON.stringify([{ due_date: ISSUED, open_count: 2, open_cents: 26815 }]), JSON.stringify(days));
      const customers = rows(host, "SELECT customer, open_cents FROM receivable_customers WHERE user_id = ?", user.id);
      expect(JSON.stringify(customers) === JSON.stringify([{ customer: "Farma A", open_cents: 26815 }]), JSON.stringify(customers));
      await page.locator(".finance-cards ~ div .btn-primary").click();
      const options = () => dialog.locator("select[name=invoiceId] option").allTextContents();
      await until(async () => (await options()).includes("FV/001/2026 — Farma A") && (await options()).includes("FV/002/2026 — Farma A"), "the invoices offered");
      expect(!(await options()).some((o) => o.includes("PRO/")), "a pro forma is offered for payment");
      await dialog.getByRole("button", { name: "Anuluj" }).click();
      await checkScreen(page, "aging-undated", { camera, reach: async (p) => {
        await reachPayments(p);
        await p.getByRole("tab", { name: /^(Wiekowanie|Aging|Altersstruktur)$/ }).click();
        await p.locator("[role=tabpanel]:not([hidden]) [role=tabpanel]:not([hidden]) tbody tr").first().waitFor();
      } });
    });

    await s.step("a correction of the undated invoice to one piece lowers what it owes in every figure", async () => {
      await reach("/documents?tab=warehouse", ".doc-register")(page);
      await page.getByRole("button", { name: /\(FK\)/ }).click();
      await dialog.locator("select[name=original] option").nth(1).waitFor({ state: "attached" });
      await dialog.locator("select[name=original]").selectOption({ label: "FV/001/2026 — Farma A" });
      await dialog.locator("input[name=quantity-0]").waitFor();
      await dialog.locator("input[name=reason]").fill("Zwrot jednej sztuki");
      await dialog.locator("input[name=quantity-0]").fill("1");
      await until(async () => /18,88/.test(await dialog.getByTestId("correction-diff").innerText()), "the gross difference of 18,88 €");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "hidden" });
      await until(() => rows(host, "SELECT id FROM documents WHERE user_id = ? AND doc_type = 'FK'", user.id).length === 1, "the correction stored");
      const [fk] = rows(host, "SELECT total_gross, currency, original_invoice_id FROM documents WHERE user_id = ? AND doc_type = 'FK'", user.id);
      expect(fk.total_gross === -18.88 && fk.currency === "EUR" && fk.original_invoice_id === "fv-eur-1", JSON.stringify(fk));
      // 18,88 € left at 4,30: 81,18 zł, still due at the invoice's issue date.
      await expectFigures({ count: 2, total: "186,96", overdue: [["fv-eur-1", "81,18"], ["fv-eur-2", "105,78"]], aging: [["Farma A", "186,96"]] });
      expect(storedText() === JSON.stringify([{ id: "fv-eur-1", due_date: ISSUED, remaining: 81.18 }, { id: "fv-eur-2", due_date: ISSUED, remaining: 105.78 }]), storedText());
      await innerTab("Przeterminowane");
      await panelRows().filter({ hasText: "81,18" }).waitFor();
      await camera.shoot(page, "overdue-corrected");
    });

    await s.step("the invoice issued from the pro forma's row without a due date is owed from its issue date today, and the pro forma then reads invoiced", async () => {
      await reach("/documents?tab=proformas", ".documents-page")(page);
      const row = page.locator("[role=tabpanel]:not([hidden]) tbody tr").filter({ hasText: "PRO/2026/05/001" });
      await row.getByRole("button", { name: "Wystaw fakturę" }).click();
      // The invoice form opens on the pro forma; its due date is left empty, as the form has it.
      const form = dialog.filter({ hasText: "Nowa faktura" });
      await until(async () => (await form.locator("input[name=counterparty-name]").inputValue()) === "FabLab Poznan", "the buyer from the pro forma");
      expect((await form.locator("input[name=dueDate]").inputValue()) === "", "the form proposes a due date");
      await form.getByRole("button", { name: "Wystaw" }).click();
      await form.waitFor({ state: "hidden" });
      await until(() => statusOf("pro-fablab") === "invoiced", "the pro forma invoiced");
      const [fv] = rows(host, "SELECT doc_number, total_gross, counterparty_name FROM documents WHERE source_proforma_id = 'pro-fablab' AND doc_type = 'FV'");
      expect(fv && fv.total_gross === 887.96 && fv.counterparty_name === "FabLab Poznan", JSON.stringify(fv));
      await row.getByText("zafakturowana").waitFor();
      // The invoice names no due date: it is owed from today, not yet overdue; the pro forma still owes nothing.
      const [owed] = rows(host, "SELECT r.due_date, r.remaining FROM open_receivables r JOIN documents d ON d.id = r.id WHERE d.source_proforma_id = 'pro-fablab'");
      expect(owed && owed.due_date === localDate(0) && owed.remaining === 887.96, JSON.stringify(owed));
      expect(!stored().some((r) => r.id === "pro-fablab"), storedText());
      await expectFigures({ count: 2, total: "186,96", overdue: [["fv-eur-1", "81,18"], ["fv-eur-2", "105,78"]], aging: [["Farma A", "186,96"], ["FabLab Poznan", "887,96"]] });
      await reach("/documents?tab=proformas", ".documents-page")(page);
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
