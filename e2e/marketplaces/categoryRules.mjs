// Browser flow of the category rules section on the settings page: the empty
// state, loading the default rules, deleting one, categorising the seeded
// models, and a tree download refused for an account without a token. Every
// step checks the screen and the database; both passes run on the section.
import { randomUUID } from "node:crypto";
import {
  builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";
import { showSettingsSections } from "../support/harness.mjs";

const camera = screenshots("category-rules");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

function seed(db, userId) {
  db.transaction(() => {
    for (const name of ["Wazon spiralny doniczka", "Brelok smok", "Figurka smoka", "Uchwyt na telefon", "Zwykła rzecz"]) {
      db.prepare("INSERT INTO models (id, user_id, name) VALUES (?, ?, ?)").run(randomUUID(), userId, name);
    }
    db.prepare("INSERT INTO marketplace_accounts (id, user_id, platform, account_label, client_id) VALUES (?, ?, 'allegro', 'Sklep główny', 'cid')")
      .run(randomUUID(), userId);
  })();
}

async function main() {
  const t = suite("category-rules");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  let page;
  let admin;
  const section = () => page.getByTestId("CategoryRulesSection");
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  try {
    await t.step("the section shows its empty state and the account's download button", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/settings" }));
      await showSettingsSections(page);
      await section().scrollIntoViewIfNeeded();
      await section().getByText("Brak reguł.", { exact: false }).waitFor();
      await section().getByRole("button", { name: "🔄 allegro (Sklep główny)" }).waitFor();
      await camera.shoot(page, "empty");
    });

    await t.step("loading the defaults lists 25 rules, highest priority first", async () => {
      await section().getByRole("button", { name: /Załaduj domyślne/ }).click();
      await toast("Załadowano 25 domyślnych reguł").waitFor();
      await until(async () => (await section().locator("tbody tr").count()) === 25, "25 rule rows");
      const first = await section().locator("tbody tr").first().innerText();
      expect(first.includes("filament,pla,petg,abs,tpu,druk 3d") && first.includes("15"), first);
      expect(rows(host, "SELECT COUNT(*) AS n FROM category_rules WHERE user_id = ?", admin.id)[0].n === 25, "rules in the database");
      await camera.shoot(page, "rules");
    });

    await t.step("the section passes the language and accessibility checks", async () => {
      await checkScreen(page, "category rules", {
        reach: async (p) => {
          await showSettingsSections(p);
          await p.getByTestId("CategoryRulesSection").locator("tbody tr").first().waitFor();
        },
        // The page's other sections belong to their own suites.
        exclude: ['.settings-section:not([data-testid="CategoryRulesSection"])'],
      });
    });

    await t.step("a rule is deleted at once", async () => {
      const row = section().locator("tbody tr").first();
      await row.getByRole("button", { name: "Usuń" }).click();
      await until(async () => (await section().locator("tbody tr").count()) === 24, "24 rule rows");
      expect(rows(host, "SELECT COUNT(*) AS n FROM category_rules WHERE user_id = ? AND category_external_id = '261350'", admin.id)[0].n === 0, "the rule stayed");
    });

    await t.step("categorising all models reports the counts and writes the mappings", async () => {
      await section().getByRole("button", { name: /Kategoryzuj wszystkie modele/ }).click();
      await toast("Skategoryzowano").waitFor();
      const text = await toast("Skategoryzowano").innerText();
      const mapped = rows(host, "SELECT COUNT(DISTINCT model_id) AS n FROM model_category_mappings WHERE user_id = ?", admin.id)[0].n;
      expect(text.includes(`Skategoryzowano ${mapped} modeli (pominięto ${5 - mapped})`) && mapped > 0, `${text} with ${mapped} mapped`);
    });

    await t.step("a download for an account without a token names the platform and the cause", async () => {
      await section().getByRole("button", { name: "🔄 allegro (Sklep główny)" }).click();
      await toast("allegro: Allegro: not authenticated").waitFor();
      await camera.shoot(page, "download-refused");
      expect(rows(host, "SELECT COUNT(*) AS n FROM marketplace_categories")[0].n === 0, "categories were written");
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
