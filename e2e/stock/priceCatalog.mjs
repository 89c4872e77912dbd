// Browser flows of the price catalog: the default price standing in for a missing
// catalogue price, a currency without a stored rate kept in PLN and said so, EUR
// converted at its rate, the price history panel with its change in percent, and
// the spreadsheet saved as CSV and read back.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { randomUUID } from "node:crypto";
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until } from "../support/harness.mjs";

const camera = screenshots("price-catalog");

function seed(db, adminId) {
  db.transaction(() => {
    const model = db.prepare("INSERT INTO models (id, user_id, name, sku, category, default_price, min_price, catalog_price) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    model.run("m-vase", adminId, "Wazon <b>Duży</b>", "WZ-1", "Dom", 42.7, 30, 0);
    model.run("m-hook", adminId, "Hak", null, "Warsztat", 8.54, 0, 12.81);
    db.prepare("INSERT INTO stock (id, user_id, model_id, quantity) VALUES (?, ?, 'm-vase', 3)").run(randomUUID(), adminId);
    db.prepare("INSERT INTO price_history (id, user_id, entity_type, entity_id, field_name, old_value, new_value) VALUES (?, ?, 'model', 'm-vase', 'default_price', 34.16, 42.7)").run(randomUUID(), adminId);
    db.prepare("INSERT INTO fx_rates (id, table_code, currency_code, rate_date, rate_mid) VALUES (?, 'A', 'EUR', '2020-01-02', 4.27)").run(randomUUID());
  })();
}

async function main() {
  const t = suite("price-catalog");
  const work = mkdtempSync(join(tmpdir(), "quorvane-catalog-e2e-"));
  const csv = join(work, "cennik.csv");
  const answers = join(work, "dialog-answers.json");
  writeFileSync(answers, JSON.stringify([{ kind: "save", path: csv }]));
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  let page;
  const row = (text) => page.locator(".stock-page tbody tr").filter({ hasText: text });
  try {
    await t.step("the catalogue lists the models with the default price standing in for a missing catalogue price", async () => {
      ({ page } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/price-catalog" }));
      await row("Wazon <b>Duży</b>").filter({ hasText: "42,70" }).waitFor();
      expect((await row("Hak").textContent()).includes("12,81"), "the catalogue price of the hook is missing");
      await shot(page, "catalog");
    });

    await t.step("CHF without a rate stays in PLN and says so; EUR is converted at its rate", async () => {
      const picker = page.getByRole("combobox", { name: "Waluta" });
      await picker.selectOption("CHF");
      await page.getByRole("status").filter({ hasText: "Brak kursu CHF" }).waitFor();
      expect((await row("Wazon").textContent()).includes("42,70"), "the PLN amount changed without a rate");
      await picker.selectOption("EUR");
      await until(async () => (await row("Wazon").textContent())?.includes("10,00"), "42.70 PLN shown as 10,00 EUR");
      expect((await row("Hak").textContent()).includes("3,00"), "12.81 PLN is not 3,00 EUR");
      await picker.selectOption("PLN");
    });

    await t.step("a model's row opens its price history with the change in percent", async () => {
      await row("Wazon").click();
      const entry = page.getByTestId("price-history-entry").first();
      await entry.filter({ hasText: "+25,0 %" }).waitFor();
      expect((await entry.textContent()).includes("Wazon <b>Duży</b>"), "the entry does not name the model as text");
      await checkScreen(page, "catalog-history", { camera, reach: async (p) => {
        await p.locator(".stock-page tbody tr").filter({ hasText: "Wazon" }).click();
        await p.getByTestId("price-history-entry").first().waitFor();
      } });
      await page.keyboard.press("Escape");
    });

    await t.step("the spreadsheet saved as CSV holds the title, the header and the stored prices", async () => {
      await page.getByRole("button", { name: "Excel" }).click();
      await page.locator(".toast").filter({ hasText: "Gotowe" }).first().waitFor();
      const lines = readFileSync(csv, "utf8").split("\r\n");
      expect(lines[0] === "CENNIK PRODUKTÓW — Quorvane" && lines[2] === "", JSON.stringify(lines.slice(0, 3)));
      expect(lines[3] === "Nazwa;SKU;Kategoria;Cena min.;Cena katalogowa;Cena domyślna;W magazynie", lines[3]);
      expect(lines.includes("Wazon <b>Duży</b>;WZ-1;Dom;30;;42.7;3") && lines.includes("Hak;;Warsztat;;12.81;8.54;0"), JSON.stringify(lines.slice(4)));
    });
  } finally {
    await browser.close();
    await host.stop();
    rmSync(work, { recursive: true, force: true });
  }
  t.finish(4);
}

async function shot(page, screen) {
  await checkScreen(page, screen, { camera, reach: async (p) => p.locator(".stock-page tbody tr").first().waitFor() });
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
