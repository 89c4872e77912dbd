// Browser flows of the price calculator and its detailed quote: a cost in euro at the
// stored rate, the commission of presets and of a custom percent, a filament that fills
// nozzle wear, the copy button, the quote dialog's tiers, STL views and saved quote, and a
// viewer without the quote button. Every step checks the screen and the database.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { binaryCube, fileOfSize } from "../support/stlFiles.mjs";
import { PRINT_RECORDER } from "../support/printRecorder.mjs";

const camera = screenshots("calculator");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
};

function seed(db, userId, tag = "") {
  db.prepare("INSERT OR IGNORE INTO settings (user_id) VALUES (?)").run(userId);
  db.prepare("UPDATE settings SET default_nozzle_wear_cost = 3.5, default_drying_cost = 1.25 WHERE user_id = ?").run(userId);
  db.prepare("INSERT INTO printers (id, user_id, name, power_w, purchase_price) VALUES ('p-calc' || ?, ?, 'Prusa MK4', 120, 0)").run(tag, userId);
  db.prepare("INSERT INTO filaments (id, user_id, name, material, purchase_price, weight_initial_g, weight_current_g, is_abrasive) VALUES ('f-pla' || ?, ?, 'PLA Basic', 'PLA', 80, 1000, 600, 0)").run(tag, userId);
  db.prepare("INSERT INTO filaments (id, user_id, name, material, purchase_price, weight_initial_g, weight_current_g, is_abrasive) VALUES ('f-cf' || ?, ?, 'Nylon CF', 'PA', 200, 1000, 1000, 1)").run(tag, userId);
  db.prepare("INSERT OR REPLACE INTO fx_rates (id, table_code, currency_code, rate_date, rate_mid) VALUES ('fx-eur', 'A', 'EUR', ?, 4.3)").run(today());
}

async function shot(page, screen, reach) {
  for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  await checkScreen(page, screen, { camera, reach });
}

async function main() {
  const t = suite("calculator");
  const work = mkdtempSync(join(tmpdir(), "quorvane-calculator-e2e-"));
  const cube = join(work, "cube.stl");
  const huge = join(work, "huge.stl");
  writeFileSync(cube, binaryCube(20));
  fileOfSize(huge, 60 * 1024 * 1024);
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  let page;
  let admin;
  let quoteNumber;
  let quoteId;
  const field = (name) => page.locator(`[name="${name}"]`);
  const amount = (testId) => page.getByTestId(testId).locator(".calc-amount").innerText();
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const dialog = () => page.getByTestId("quote-dialog");
  const reach = async (p) => {
    await p.getByTestId("row-setup").waitFor();
  };
  try {
    await t.step("the administrator opens the calculator with the account's lists", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/calculator" }));
      await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(host.url).origin });
      await page.getByTestId("row-setup").waitFor();
      expect((await field("printer_id").locator("option").allInnerTexts()).includes("Prusa MK4 (120W)"), "the printer is not listed with its power");
      await shot(page, "calculator", reach);
    });

    await t.step("a setup cost of 10 EUR at 4.30 enters the computation as 43.00 PLN", async () => {
      await page.getByRole("combobox", { name: "Waluta kosztów" }).selectOption("EUR");
      await page.getByText("1 EUR = 4,3000 PLN").waitFor();
      await field("setup_cost").fill("10");
      await until(async () => (await amount("row-setup")).replace(/\s/g, " ") === "43,00 zł", "the setup row does not show 43,00 zł");
      expect(rows(host, "SELECT COUNT(*) AS n FROM documents WHERE user_id = ?", admin.id)[0].n === 0, "the calculator wrote a document");
    });

    await t.step("the allegro preset gives 10 %, ebay then custom keeps 12.5 %", async () => {
      await field("marketplace_mode").selectOption({ label: "allegro (10%)" });
      await page.getByTestId("marketplace-price").getByText("(10%)").waitFor();
      await field("marketplace_mode").selectOption({ label: "ebay (12.5%)" });
      await page.getByTestId("marketplace-price").getByText("(12.5%)").waitFor();
      await field("marketplace_mode").selectOption({ label: "Własny procent" });
      expect((await field("marketplace_fee_pct").inputValue()) === "12.5", "the custom field does not start at 12.5");
      await field("marketplace_mode").selectOption({ label: "Bez marketplace" });
      await page.getByTestId("marketplace-price").waitFor({ state: "detached" });
    });

    await t.step("an abrasive filament fills nozzle wear over a typed value; a plain one sets it to 0", async () => {
      await field("nozzle_wear_cost").fill("9");
      await field("filament_id").selectOption({ label: "Nylon CF" });
      await until(async () => (await field("nozzle_wear_cost").inputValue()) === "3.5", "nozzle wear was not filled from the settings");
      await page.getByLabel("Uzupełnione na podstawie filamentu").first().waitFor();
      await field("filament_id").selectOption({ label: "PLA Basic" });
      await until(async () => (await field("nozzle_wear_cost").inputValue()) === "0", "nozzle wear stayed for a plain filament");
    });

    await t.step("copy writes the unit price with a point and two decimals", async () => {
      await page.getByRole("combobox", { name: "Waluta kosztów" }).selectOption("PLN");
      await field("setup_cost").fill("0");
      await field("filament_used_g").fill("30");
      await field("duration_minutes").fill("0");
      // 30 g at 0.08 = 2.40 cost; suggested at 30 % margin: 2.40 / 0.7 = 3.43
      await until(async () => (await amount("suggested-price")).replace(/\s/g, " ") === "3,43 zł", "the suggested price is not 3,43 zł");
      await page.getByTestId("suggested-price").getByRole("button").click();
      await toast("Skopiowano!").waitFor();
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      expect(copied === "3.43", `the clipboard holds ${copied}`);
    });

    await t.step("the quote dialog takes quantity 3, and 10 lowers the unit cost", async () => {
      await field("setup_cost").fill("12");
      await field("quantity").fill("3");
      const calculatorUnit = await amount("unit-cost");
      await page.getByRole("button", { name: "Generuj ofertę" }).click();
      await dialog().waitFor();
      expect((await field("quote_quantity").inputValue()) === "3", "the dialog does not start at quantity 3");
      const unit = async () => (await page.getByTestId("quote-unit-cost").locator(".calc-amount").innerText()).replace(/\s/g, " ");
      expect((await unit()) === calculatorUnit.replace(/\s/g, " "), `the dialog's unit cost ${await unit()} differs from ${calculatorUnit}`);
      await field("quote_quantity").fill("10");
      // 30 g (2.40) a piece and setup 12 a job: 10 pieces cost 24 + 12 = 36, 3.60 a piece, against 19.20 / 3 = 6.40
      await until(async () => (await unit()) === "3,60 zł", "the unit cost did not fall to 3,60 zł");
      await shot(page, "quote-dialog", async (p) => {
        await p.getByTestId("row-setup").waitFor();
        await p.getByRole("button", { name: /Generate quote|Generuj ofertę|Angebot erstellen/ }).click();
        await p.getByTestId("quote-dialog").waitFor();
      });
      await dialog().waitFor();
      await field("quote_quantity").fill("10");
    });

    await t.step("tiers add 20, removing all shows no data and saving is refused, then adding gives 1", async () => {
      const tierCells = () => page.getByTestId("quote-tiers").locator("tbody tr td:first-child").allInnerTexts();
      await page.getByRole("button", { name: "Dodaj próg" }).click();
      expect(JSON.stringify(await tierCells()) === JSON.stringify(["1", "5", "10", "20"]), `tiers ${await tierCells()}`);
      for (const q of ["20", "10", "5", "1"]) await page.getByRole("button", { name: `Usuń ${q}` }).click();
      await page.getByTestId("quote-tiers").getByText("Brak danych").waitFor();
      await page.getByRole("button", { name: "Zapisz ofertę" }).click();
      await toast("Dokument musi zawierać co najmniej jedną pozycję").waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM documents WHERE user_id = ?", admin.id)[0].n === 0, "a quote without tiers was stored");
      await page.getByRole("button", { name: "Dodaj próg" }).click();
      expect(JSON.stringify(await tierCells()) === JSON.stringify(["1"]), `tiers after adding ${await tierCells()}`);
      await page.getByRole("button", { name: "Dodaj próg" }).click();
    });

    await t.step("a 60 MB file is refused unread; a cube gives four 1024×768 views with colour", async () => {
      await page.getByTestId("quote-stl-input").setInputFiles(huge);
      await toast("Plik STL przekracza limit 50 MB").waitFor();
      expect((await page.getByRole("button", { name: "Wygeneruj widoki" }).count()) === 0, "the large file was taken");
      await page.getByTestId("quote-stl-input").setInputFiles(cube);
      await page.getByRole("button", { name: "Wygeneruj widoki" }).click();
      await page.getByTestId("quote-snapshots").locator("img").nth(3).waitFor();
      const views = await page.getByTestId("quote-snapshots").locator("img").evaluateAll(async (imgs) =>
        Promise.all(imgs.map(async (img) => {
          await img.decode();
          const c = document.createElement("canvas");
          c.width = img.naturalWidth;
          c.height = img.naturalHeight;
          const g = c.getContext("2d");
          g.drawImage(img, 0, 0);
          const px = g.getImageData(0, 0, c.width, c.height).data;
          let coloured = 0;
          for (let i = 0; i < px.length; i += 4) if (px[i] < 250 || px[i + 1] < 250 || px[i + 2] < 250) coloured++;
          return { w: img.naturalWidth, h: img.naturalHeight, png: img.src.startsWith("data:image/png;base64,"), coloured };
        })));
      expect(views.length === 4 && views.every((v) => v.w === 1024 && v.h === 768 && v.png && v.coloured > 1000), JSON.stringify(views));
    });

    await t.step("the saved quote has a line per tier and four views", async () => {
      await field("counterparty_name").fill("Pracownia Nowak");
      await page.getByRole("button", { name: "Zapisz ofertę" }).click();
      await dialog().waitFor({ state: "detached" });
      const [doc] = rows(host, "SELECT id, doc_type, doc_number, counterparty_name FROM documents WHERE user_id = ?", admin.id);
      expect(doc?.doc_type === "QUOTE" && doc.counterparty_name === "Pracownia Nowak", JSON.stringify(doc));
      await toast(doc.doc_number).waitFor();
      const items = rows(host, "SELECT quantity, unit_net_price FROM document_items WHERE document_id = ? ORDER BY quantity", doc.id);
      expect(JSON.stringify(items.map((i) => i.quantity)) === JSON.stringify([1, 2]) && items.every((i) => i.unit_net_price === items[0].unit_net_price), JSON.stringify(items));
      const views = rows(host, "SELECT perspective, width, height FROM quote_snapshots WHERE quote_id = ? ORDER BY perspective", doc.id);
      expect(views.length === 4 && views.every((v) => v.width === 1024 && v.height === 768), JSON.stringify(views));
      expect(rows(host, "SELECT quantity FROM quote_details WHERE quote_id = ?", doc.id)[0]?.quantity === 10, "the details do not carry quantity 10");
    });

    // One hook as the slicer gives it: 6,02 g and 33 min, on the 120 W printer (its rate from the settings, 2,50/h)
    // with PLA at 0,08/g. Ten hooks: 60,2 g = 4,816; 5,5 h: energy 0,66, labour 192,50, wear 13,75 -> 211,73, 21,17 a piece.
    await t.step("ten hooks from one hook's figures cost ten hooks, and one margin gives one price", async () => {
      await page.reload();
      await page.getByTestId("row-setup").waitFor();
      await field("printer_id").selectOption({ label: "Prusa MK4 (120W)" });
      await field("filament_id").selectOption({ label: "PLA Basic" });
      for (const [name, value] of [["filament_used_g", "6.02"], ["duration_minutes", "33"], ["quantity", "10"], ["setup_cost", "0"]]) await field(name).fill(value);
      const zl = async (testId) => (await amount(testId)).replace(/\s/g, " ");
      await until(async () => (await zl("unit-cost")) === "21,17 zł", "the unit cost of ten hooks is not 21,17 zł");
      expect((await zl("total-cost")) === "211,73 zł", `the total cost reads ${await zl("total-cost")}`);
      // 21,17 / 0,7 = 30,24 both as the suggested price and at the form's own 30 %
      expect((await zl("suggested-price")) === "30,24 zł" && (await zl("custom-price")) === "30,24 zł",
        `suggested ${await zl("suggested-price")}, own margin ${await zl("custom-price")}`);

      await page.getByRole("button", { name: "Generuj ofertę" }).click();
      await dialog().waitFor();
      expect((await field("quote_quantity").inputValue()) === "10", "the dialog does not start at quantity 10");
      const quoted = async (testId) => (await page.getByTestId(testId).locator(".calc-amount").innerText()).replace(/\s/g, " ");
      expect((await quoted("quote-unit-cost")) === "21,17 zł", `the dialog's unit cost reads ${await quoted("quote-unit-cost")}`);
      // 50 % chosen: 21,17 / 0,5 = 42,34 on every tier
      await field("quote_margin").fill("50");
      await until(async () => (await quoted("quote-unit-price")) === "42,34 zł", "the price at 50 % is not 42,34 zł");
      const tierPrices = await page.getByTestId("quote-tiers").locator("tbody tr td:nth-child(2)").allInnerTexts();
      expect(tierPrices.length === 3 && tierPrices.every((p) => p.replace(/\s/g, " ") === "42,34 zł"), JSON.stringify(tierPrices));
      await field("counterparty_name").fill("Haki Kowalski");
      await page.getByRole("button", { name: "Zapisz ofertę" }).click();
      await dialog().waitFor({ state: "detached" });
      const [quote] = rows(host, "SELECT id, doc_number, total_net, total_vat, total_gross FROM documents WHERE user_id = ? AND counterparty_name = 'Haki Kowalski'", admin.id);
      // the quote totals its first tier: 42,34 + 9,74 VAT = 52,08, never the 16 pieces of all tiers
      expect(quote && quote.total_net === 42.34 && quote.total_vat === 9.74 && quote.total_gross === 52.08, JSON.stringify(quote));
      const [details] = rows(host, `SELECT quantity, filament_used_g, duration_minutes, total_cost, unit_cost, custom_margin_percent, custom_unit_price,
          unit_gross_price FROM quote_details WHERE quote_id = ?`, quote.id);
      expect(JSON.stringify(details) === JSON.stringify({ quantity: 10, filament_used_g: 60.2, duration_minutes: 330, total_cost: 211.73, unit_cost: 21.17,
        custom_margin_percent: 50, custom_unit_price: 42.34, unit_gross_price: 52.08 }), JSON.stringify(details));
      const lines = rows(host, "SELECT quantity, unit_net_price, net_amount, vat_amount, gross_amount FROM document_items WHERE document_id = ? ORDER BY position", quote.id);
      expect(JSON.stringify(lines) === JSON.stringify([
        { quantity: 1, unit_net_price: 42.34, net_amount: 42.34, vat_amount: 9.74, gross_amount: 52.08 },
        { quantity: 5, unit_net_price: 42.34, net_amount: 211.7, vat_amount: 48.69, gross_amount: 260.39 },
        { quantity: 10, unit_net_price: 42.34, net_amount: 423.4, vat_amount: 97.38, gross_amount: 520.78 },
      ]), JSON.stringify(lines));
      quoteNumber = quote.doc_number;
      quoteId = quote.id;
    });

    await t.step("the quotes list shows the first tier, the print states the chosen price with its gross, the invoice bills ten at it", async () => {
      await page.addInitScript(PRINT_RECORDER);
      await page.goto(`${new URL(host.url).origin}/#/documents?tab=quotes`);
      const row = page.locator(".doc-section tbody tr").filter({ hasText: quoteNumber });
      await row.filter({ hasText: /52,08\s*zł/ }).waitFor();
      await row.getByRole("button", { name: "PDF" }).click();
      await until(async () => (await page.evaluate(() => (window.__prints ?? []).length)) >= 1, "a recorded print");
      const printed = await page.context().newPage();
      await printed.setContent((await page.evaluate(() => window.__prints.at(-1))).html);
      const text = (await printed.locator("body").innerText()).replace(/\s+/g, " ");
      await printed.close();
      for (const figure of [/SUMA KOSZTÓW 211,73 zł/, /Cena z marżą \(50,00%\) 42,34 zł/, /Cena brutto \(VAT 23%\) 52,08 zł/,
        /10 szt\. 42,34 zł 423,40 zł 520,78 zł/, /Ilość sztuk 10/]) {
        expect(figure.test(text), `the printed quote lacks ${figure}: ${text}`);
      }
      expect(!/2,12 zł/.test(text), `the printed quote carries one hook's cost spread over ten: ${text}`);

      await row.getByRole("button", { name: "Wystaw fakturę" }).click();
      await page.getByRole("dialog").getByRole("radio", { name: /^10 szt\./ }).check();
      await page.getByRole("dialog").getByRole("button", { name: "Wystaw dla wybranego progu" }).click();
      await page.getByRole("dialog").waitFor({ state: "detached" });
      const [invoice] = rows(host, "SELECT id, total_net, total_vat, total_gross FROM documents WHERE source_quote_id = ? AND doc_type = 'FV'", quoteId);
      expect(invoice && invoice.total_net === 423.4 && invoice.total_vat === 97.38 && invoice.total_gross === 520.78, JSON.stringify(invoice));
      const billed = rows(host, "SELECT quantity, unit_net_price FROM document_items WHERE document_id = ?", invoice.id);
      expect(JSON.stringify(billed) === JSON.stringify([{ quantity: 10, unit_net_price: 42.34 }]), JSON.stringify(billed));
    });

    await t.step("an account without printers or filaments prices figures typed by hand from the empty state", async () => {
      await signIn(host, browser, { role: "viewer", page });
      await page.goto(`${new URL(host.url).origin}/#/calculator`);
      await page.getByText("Brak kalkulacji").waitFor();
      await shot(page, "calculator-empty");
      await page.getByRole("button", { name: "Wpisz dane ręcznie" }).click();
      await field("duration_minutes").fill("60");
      await until(async () => (await amount("unit-cost")) !== "0,00 zł", "no unit cost for figures typed by hand");
    });

    await t.step("a viewer sees the figures but no quote button", async () => {
      const { user: viewer } = await signIn(host, browser, { role: "viewer", page });
      withDb(host.dbPath, (db) => seed(db, viewer.id, "-viewer"));
      await page.goto(`${new URL(host.url).origin}/#/calculator`);
      await page.reload();
      await page.getByTestId("row-setup").waitFor();
      await field("setup_cost").fill("5");
      await until(async () => (await amount("unit-cost")) !== "0,00 zł", "no unit cost for the viewer");
      expect((await page.getByRole("button", { name: "Generuj ofertę" }).count()) === 0, "the viewer sees the quote button");
      expect(await page.getByRole("combobox", { name: "Waluta kosztów" }).isDisabled(), "the viewer may choose the currency");
    });
  } finally {
    await browser.close();
    await host.stop();
    rmSync(work, { recursive: true, force: true });
  }
  t.finish(13);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
