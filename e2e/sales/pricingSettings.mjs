// Browser flows of the pricing desk's sections on the settings page: one save in each, a
// refusal where a section checks its values, and the read-only fee presets, each checked
// on screen and in the database.
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { showSettingsSections } from "../support/harness.mjs";

const camera = screenshots("pricing-settings");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

async function main() {
  const t = suite("pricing-settings");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  let page;
  let admin;
  const section = (name) => page.getByTestId(name);
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const closeToasts = async () => {
    for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  };
  const ready = async (p, name) => {
    await showSettingsSections(p);
    await p.getByTestId(name).locator('[aria-busy="false"]').first().waitFor();
  };
  try {
    await t.step("costs and pricing: a margin of 100 is refused, then the labour rate is saved", async () => {
      ({ page, user: admin } = await signIn(host, browser, { path: "/settings" }));
      await ready(page, "PricingSettingsSection");
      const pricing = section("PricingSettingsSection");
      await pricing.locator("[name=default_margin_percent]").fill("100");
      await pricing.getByRole("button", { name: "Zapisz" }).click();
      await pricing.getByText("Marża musi być niższa niż 100%").waitFor();
      expect(rows(host, "SELECT default_margin_percent FROM settings WHERE user_id = ?", admin.id)[0]?.default_margin_percent === 30, "the margin of 100 was stored");
      await pricing.locator("[name=default_margin_percent]").fill("35");
      await pricing.locator("[name=labor_rate_per_hour]").fill("48");
      await pricing.getByRole("button", { name: "Zapisz" }).click();
      await toast("Zapisano ustawienia").waitFor();
      const [row] = rows(host, "SELECT labor_rate_per_hour, default_margin_percent FROM settings WHERE user_id = ?", admin.id);
      expect(row.labor_rate_per_hour === 48 && row.default_margin_percent === 35, JSON.stringify(row));
    });

    await t.step("the fee presets list the seeded marketplaces read-only", async () => {
      const presets = section("MarketplacePresetsSection");
      await presets.locator("tbody tr").nth(4).waitFor();
      const platforms = await presets.locator("tbody tr td:first-child").allInnerTexts();
      expect(JSON.stringify(platforms) === JSON.stringify(["Allegro", "Amazon", "Ebay", "Etsy", "Olx"]), `platforms ${platforms}`);
      expect((await presets.locator("input, button").count()) === 0, "the presets can be edited");
    });

    await t.step("quoting defaults: the print speed is saved", async () => {
      await ready(page, "AutoQuotingSettingsSection");
      const quoting = section("AutoQuotingSettingsSection");
      await quoting.locator("[name=quote_print_speed]").fill("80");
      await quoting.getByRole("button", { name: "Zapisz" }).click();
      await until(() => rows(host, "SELECT quote_print_speed FROM settings WHERE user_id = ?", admin.id)[0]?.quote_print_speed === 80, "the print speed was not stored");
    });

    await t.step("customer scoring: 150/−50 is refused, 30/30/30/0 is saved with the scaling shown", async () => {
      await ready(page, "CustomerScoringSettingsSection");
      const scoring = section("CustomerScoringSettingsSection");
      const weights = async (w) => {
        for (const [i, name] of ["weight_order_count", "weight_revenue", "weight_recency", "weight_payment"].entries()) await scoring.locator(`[name=${name}]`).fill(w[i]);
      };
      // the sign-in's scoring check may have written the built-in row already
      const before = JSON.stringify(rows(host, "SELECT * FROM scoring_config WHERE user_id = ?", admin.id));
      await weights(["150", "-50", "0", "0"]);
      await scoring.getByRole("button", { name: "Zapisz" }).click();
      await toast("Waga nie może być ujemna").waitFor();
      expect(JSON.stringify(rows(host, "SELECT * FROM scoring_config WHERE user_id = ?", admin.id)) === before, "the negative weight was stored");
      await weights(["30", "30", "30", "0"]);
      await scoring.getByTestId("weights-sum").getByText("każda waga liczy się jako jej udział w sumie").waitFor();
      await closeToasts();
      await scoring.getByRole("button", { name: "Zapisz" }).click();
      await toast("Zapisano").waitFor();
      // The notice of an earlier save may still be there: the stored row decides.
      const weightsRow = () => rows(host, "SELECT weight_order_count, weight_revenue, weight_recency, weight_payment FROM scoring_config WHERE user_id = ?", admin.id)[0];
      await until(() => weightsRow()?.weight_order_count === 30 && weightsRow()?.weight_payment === 0, "the weights 30/30/30/0 stored")
        .catch((e) => { throw new Error(`${e.message}: ${JSON.stringify(weightsRow())}`); });
      await scoring.getByRole("button", { name: "Przelicz wszystkie oceny" }).click();
      await toast("Przeliczono 0 klientów (0 zmian poziomu)").waitFor();
    });

    await t.step("dynamic pricing: 80/80 is refused, then the configuration and a rule are saved", async () => {
      await ready(page, "DynamicPricingSettingsSection");
      const dp = section("DynamicPricingSettingsSection");
      await dp.locator("[name=low_utilization_threshold]").fill("80");
      await dp.getByRole("button", { name: "Zapisz" }).first().click();
      await toast("Próg niski musi być mniejszy niż próg wysoki").waitFor();
      await dp.locator("[name=low_utilization_threshold]").fill("40");
      await dp.locator("[name=enabled]").selectOption("1");
      await dp.getByRole("button", { name: "Zapisz" }).first().click();
      await until(() => rows(host, "SELECT enabled FROM dynamic_pricing_config WHERE user_id = ?", admin.id)[0]?.enabled === 1, "the configuration was not stored");
      await dp.getByRole("button", { name: "Dodaj regułę" }).click();
      await dp.locator("[name=rule_name]").fill("Stali klienci");
      await dp.getByTestId("rule-editor").getByRole("button", { name: "Zapisz" }).click();
      await dp.getByTestId("pricing-rules").getByText("Stali klienci").waitFor();
      expect(rows(host, "SELECT tier, discount_pct FROM dynamic_pricing_rules WHERE name = 'Stali klienci'")[0]?.tier === "vip", "the rule was not stored");
      await closeToasts();
      await checkScreen(page, "pricing-settings", { camera, reach: async (p) => ready(p, "DynamicPricingSettingsSection") });
    });
  } finally {
    await browser.close();
    await host.stop();
  }
  t.finish(5);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
