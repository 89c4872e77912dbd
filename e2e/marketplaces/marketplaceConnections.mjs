// Browser flows of the marketplace connections page on the real core: three
// unconfigured cards, a connection test the core cannot answer (Save stays
// disabled), Sync Now failing as one batch with its log row, a seeded
// unmapped item resolved to a model, and the rights of an operator and a viewer.
import { randomUUID } from "node:crypto";
import {
  builtAssetsArgs, checkScreen, checkSearchChords, expect, launchChromium, screenshots, signIn, startHeadless, suite, withDb,
} from "../support/harness.mjs";

const camera = screenshots("marketplace-connections");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const STEPS = 8;
// A tab by its place (connections, mappings, sync log, unmapped): its name follows the language.
const tab = (page, index) => page.getByRole("tab").nth(index);

function seed(db, userId) {
  db.transaction(() => {
    db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-dragon', ?, 'Smok')").run(userId);
    for (const [order, sku] of [["ALG-1", "A-7"], ["ALG-2", "A-7"], ["ALG-3", "B-9"]]) {
      const id = randomUUID();
      db.prepare("INSERT INTO orders (id, user_id, customer_name, external_id, marketplace, has_unmapped_products) VALUES (?, ?, 'Jan', ?, 'allegro', 1)").run(id, userId, order);
      db.prepare("INSERT INTO order_items (id, order_id, sku, description) VALUES (?, ?, ?, ?)").run(randomUUID(), id, sku, `Produkt ${sku}`);
    }
    db.prepare("INSERT INTO sku_mappings (id, user_id, marketplace, external_sku, model_id) VALUES (?, ?, 'etsy', 'PLA-SPOOL', 'm-dragon')").run(randomUUID(), userId);
  })();
}

async function main() {
  const t = suite("marketplace-connections");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { keyring: true });
  const browser = await launchChromium();
  let page;
  let admin;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const dialog = () => page.getByRole("dialog");
  const card = (platform) => page.getByTestId(`connection-${platform}`);
  const closeToasts = async () => {
    for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  };
  try {
    await t.step("three unconfigured cards, 15 min and no last sync, in the interface's language", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/marketplace" }));
      for (const platform of ["allegro", "amazon", "etsy"]) {
        // The state badge and the card's line both read in the language.
        await card(platform).locator(".mp-badge").filter({ hasText: "Nie skonfigurowano" }).waitFor();
        await card(platform).locator("p").filter({ hasText: "Nie skonfigurowano" }).waitFor();
        const text = await card(platform).innerText();
        expect(text.includes("Interwał synchronizacji: 15 min") && !text.includes("Ostatnia synchronizacja"), text);
      }
      await checkScreen(page, "connections", { camera, reach: (p) => p.getByTestId("connection-allegro").waitFor() });
    });

    await t.step("Ctrl+K searches in its dialog, not in the page's box; Ctrl+F focuses the box", async () => {
      await checkSearchChords(page, { query: "smok", finds: "Smok" });
    });

    await t.step("a test the core cannot answer shows Service unreachable and keeps Save disabled", async () => {
      await card("amazon").getByRole("button", { name: "Konfiguruj" }).click();
      await dialog().getByLabel("Seller ID").fill("A1B2C3");
      await dialog().getByLabel("MWS Auth Token").fill("amzn.mws.secret");
      await dialog().getByRole("button", { name: "Testuj połączenie" }).click();
      await dialog().getByText("Usługa niedostępna").waitFor();
      expect(await dialog().getByRole("button", { name: "Zapisz" }).isDisabled(), "Save enabled after a failed test");
      await camera.shoot(page, "configure-unreachable");
      await dialog().getByRole("button", { name: "Anuluj" }).click();
      expect(rows(host, "SELECT COUNT(*) AS n FROM marketplace_connections")[0].n === 0, "a connection was saved");
    });

    await t.step("the SKU mappings list and its search", async () => {
      await page.getByRole("tab", { name: "Mapowania SKU" }).click();
      await page.getByRole("cell", { name: "PLA-SPOOL" }).waitFor();
      await page.getByRole("searchbox", { name: "Szukaj" }).fill("smo");
      await page.getByRole("cell", { name: "Smok" }).waitFor();
      await page.getByRole("searchbox", { name: "Szukaj" }).fill("nothing-like-it");
      await page.getByRole("cell", { name: "PLA-SPOOL" }).waitFor({ state: "detached" });
      await page.getByRole("searchbox", { name: "Szukaj" }).fill("   ");
      await page.getByRole("cell", { name: "PLA-SPOOL" }).waitFor();
      await checkScreen(page, "mappings", { camera, reach: async (p) => { await tab(p, 1).click(); await p.getByRole("cell", { name: "PLA-SPOOL" }).waitFor(); } });
    });

    await t.step("Sync Now fails as one batch: a notice in the interface's language saying why, a failed log row, nothing stamped", async () => {
      await page.getByRole("tab", { name: "Dziennik synchronizacji" }).click();
      await page.getByRole("button", { name: "Synchronizuj teraz" }).click();
      await toast("Nie udało się pobrać zamówień: ta wersja Quorvane nie synchronizuje jeszcze marketplace'ów.").waitFor();
      await page.getByRole("cell", { name: "failed" }).waitFor();
      const [log] = rows(host, "SELECT status, errors_count, error_details FROM marketplace_sync_log WHERE user_id = ?", admin.id);
      expect(log.status === "failed" && log.errors_count === 1 && log.error_details === '[{"orderId":"batch","message":"Import failed"}]', JSON.stringify(log));
      await closeToasts();
      await checkScreen(page, "sync-log", { camera, reach: async (p) => { await tab(p, 2).click(); await p.getByRole("cell", { name: "failed" }).waitFor(); } });
    });

    await t.step("an unmapped item is resolved and its SKU's other items follow", async () => {
      await page.getByRole("tab", { name: /Niezmapowane produkty/ }).click();
      const row = page.getByRole("row").filter({ hasText: "ALG-1" });
      await row.getByRole("button", { name: "Przypisz" }).click();
      expect(await dialog().getByRole("button", { name: "Zapisz" }).isDisabled(), "Save enabled without a model");
      await dialog().getByLabel("Przypisz do modelu Quorvane").selectOption({ label: "Smok" });
      await dialog().getByRole("button", { name: "Zapisz" }).click();
      await page.getByRole("row").filter({ hasText: "ALG-1" }).waitFor({ state: "detached" });
      await page.getByRole("cell", { name: "B-9", exact: true }).waitFor();
      const items = rows(host, "SELECT i.sku, i.model_id FROM order_items i JOIN orders o ON o.id = i.order_id WHERE o.user_id = ? ORDER BY o.external_id", admin.id);
      expect(JSON.stringify(items) === JSON.stringify([{ sku: "A-7", model_id: "m-dragon" }, { sku: "A-7", model_id: "m-dragon" }, { sku: "B-9", model_id: null }]), JSON.stringify(items));
      const [mapping] = rows(host, "SELECT model_id FROM sku_mappings WHERE user_id = ? AND marketplace = 'allegro' AND external_sku = 'A-7'", admin.id);
      expect(mapping?.model_id === "m-dragon", JSON.stringify(mapping));
      await closeToasts();
      await checkScreen(page, "unmapped", { camera, reach: async (p) => { await tab(p, 3).click(); await p.getByRole("cell", { name: "B-9", exact: true }).waitFor(); } });
    });

    await t.step("an operator reads the page with every write disabled", async () => {
      const next = await browser.context.newPage();
      await page.close();
      ({ page } = await signIn(host, browser, { role: "operator", page: next, path: "/marketplace" }));
      await card("allegro").waitFor();
      expect(await card("allegro").getByRole("button", { name: "Konfiguruj" }).isDisabled(), "Configure enabled");
      await page.getByRole("tab", { name: "Dziennik synchronizacji" }).click();
      expect(await page.getByRole("button", { name: "Synchronizuj teraz" }).isDisabled(), "Sync Now enabled");
    });

    await t.step("a viewer gets the no-access state", async () => {
      const next = await browser.context.newPage();
      await page.close();
      ({ page } = await signIn(host, browser, { role: "viewer", page: next, path: "/marketplace" }));
      await page.getByText("Brak dostępu", { exact: false }).first().waitFor();
      expect((await page.getByTestId("connection-allegro").count()) === 0, "the cards show for a viewer");
    });
  } finally {
    await browser.close();
    await host.stop();
  }
  t.finish(STEPS);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
