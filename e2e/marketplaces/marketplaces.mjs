// Browser flows of the Marketplaces page against loopback marketplaces:
// Allegro configured and signed in through its device code, a listing made
// with a category from a loaded tree, a fee override of 0, a refresh; eBay
// and Etsy connected by pasting the redirect address (a foreign state
// refused), a failing opener falling back to a new tab, and a viewer who may
// only look. Every step checks the screen and the database.
import { randomUUID } from "node:crypto";
import {
  builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";
import { startMarketplacePeers } from "../support/marketplacePeers.mjs";

const camera = screenshots("marketplaces");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const SEALED = /^qvsealed:v1:/;
const CONSENT = "https://allegro.pl/skojarz-aplikacje?code=KOD-123";
const STEPS = 13;
// Texts of these pages that are the same in every language (product and field names, the platforms' own words).
const FIXED = ["Allegro", "eBay", "Etsy", "Amazon", "OLX", "Allegro ID", "ID", "(sandbox)", "leaf", "Client ID", "Client Secret", "Sandbox", "Marketplaces"];

function seed(db, userId) {
  db.prepare("INSERT INTO models (id, user_id, name, default_price, description) VALUES ('m-vase', ?, 'Wazon spiralny', 59.9, 'Wazon drukowany w 3D')").run(userId);
}

function scriptAllegro(allegro) {
  allegro.answer("POST /auth/oauth/device", { body: { device_code: "DEV-1", user_code: "KOD-123", verification_uri: "https://allegro.pl/skojarz-aplikacje", verification_uri_complete: CONSENT, expires_in: 3600, interval: 5 } });
  allegro.answer("POST /auth/oauth/token", { body: { access_token: "allegro-access", refresh_token: "allegro-refresh", expires_in: 43200 } });
  allegro.answer("GET /sale/categories", (request) => {
    const parent = request.query["parent.id"];
    if (!parent) return { body: { categories: [{ id: "5", name: "Dom i Ogród", leaf: false }] } };
    if (parent === "5") return { body: { categories: [{ id: "51", name: "Dekoracje", leaf: false }] } };
    if (parent === "51") return { body: { categories: [{ id: "515", name: "Wazony", leaf: true }] } };
    return { body: { categories: [] } };
  });
  allegro.answer("POST /sale/product-offers", { status: 201, body: { id: "offer-777" } });
  allegro.answer("GET /sale/offers", { body: { offers: [{ id: "offer-777", name: "Wazon spiralny", sellingMode: { price: { amount: "59.90" } }, stock: { available: 2 }, publication: { status: "ACTIVE" } }, { id: "offer-778", name: "Inny" }] } });
}

async function main() {
  const t = suite("marketplaces");
  const peers = await startMarketplacePeers();
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { keyring: true, env: peers.env });
  const browser = await launchChromium();
  let page;
  let admin;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const dialog = () => page.getByRole("dialog");
  const status = () => page.getByTestId("mp-status");
  const tab = (name) => page.getByRole("tab", { name });
  const closeToasts = async () => {
    for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  };
  try {
    await t.step("the page opens on Allegro, not configured, and passes both checks", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/marketplaces" }));
      await status().getByText("Nie skonfigurowano").waitFor();
      await page.getByText("Brak ofert").waitFor();
      await checkScreen(page, "marketplaces-allegro-empty", { camera, allow: FIXED, reach: (p) => p.getByTestId("mp-status").waitFor() });
    });

    await t.step("Allegro's configuration is saved with its secret sealed", async () => {
      await status().getByRole("button", { name: "Konfiguracja" }).click();
      await dialog().getByLabel("Client ID").fill("  allegro-client  ");
      await dialog().getByLabel("Client Secret").fill("allegro-secret");
      await dialog().getByRole("button", { name: "Zapisz" }).click();
      await status().getByText("Wymaga autoryzacji").waitFor();
      const [config] = rows(host, "SELECT client_id, client_secret, enabled FROM allegro_config WHERE user_id = ?", admin.id);
      expect(config.client_id === "allegro-client" && SEALED.test(config.client_secret) && config.enabled === 1, JSON.stringify(config));
      const [account] = rows(host, "SELECT client_id, client_secret FROM marketplace_accounts WHERE user_id = ? AND platform = 'allegro'", admin.id);
      expect(account.client_id === "allegro-client" && SEALED.test(account.client_secret), JSON.stringify(account));
    });

    await t.step("authorizing opens the code's page and the first poll connects, tokens sealed", async () => {
      scriptAllegro(peers.allegro);
      await status().getByRole("button", { name: "Autoryzuj" }).click();
      await page.getByTestId("allegro-waiting").getByText("KOD-123").waitFor();
      await until(() => host.opened().some((call) => call[0] === CONSENT), "xdg-open with the code's page");
      await camera.shoot(page, "allegro-waiting");
      await status().getByText("Połączono").waitFor({ timeout: 30_000 });
      expect(peers.allegro.requestsTo("POST /auth/oauth/token").length === 1, "one poll");
      const [account] = rows(host, "SELECT access_token, refresh_token FROM marketplace_accounts WHERE user_id = ? AND platform = 'allegro'", admin.id);
      const [config] = rows(host, "SELECT access_token FROM allegro_config WHERE user_id = ?", admin.id);
      expect([account.access_token, account.refresh_token, config.access_token].every((v) => SEALED.test(v)), "tokens in the clear");
      await status().getByText("Token aktywny — połączenie działa").waitFor();
    });

    await t.step("a listing with a category from the loaded tree is listed and stored", async () => {
      await status().getByRole("button", { name: "Nowa oferta" }).click();
      await dialog().getByLabel("Model").selectOption({ label: "Wazon spiralny" });
      expect((await dialog().getByLabel("Tytuł oferty").inputValue()) === "Wazon spiralny", "title from the model");
      await dialog().getByRole("button", { name: "Załaduj drzewo kategorii" }).click();
      await dialog().getByRole("treeitem", { name: /Dom i Ogród/ }).waitFor();
      await dialog().getByRole("button", { name: "Dom i Ogród" }).click();
      await dialog().getByRole("button", { name: "Dekoracje" }).click();
      await dialog().getByText("Wazony").click();
      await dialog().getByText("Wybrana kategoria: Dom i Ogród > Dekoracje > Wazony").waitFor();
      await camera.shoot(page, "new-listing");
      await dialog().getByRole("button", { name: "Zapisz" }).click();
      await page.getByRole("cell", { name: "Wazon spiralny" }).first().waitFor();
      // the stored state "draft" in the interface's words
      const pill = page.locator("tr").filter({ hasText: "Wazon spiralny" }).getByText("Szkic", { exact: true });
      await pill.waitFor();
      // The status pill has the planned colour on this page too, whichever page was opened before.
      const [shown, planned] = await pill.evaluate((el) => {
        const probe = el.parentElement.appendChild(document.createElement("span"));
        probe.style.background = "var(--purple-soft)";
        const colours = [getComputedStyle(el).backgroundColor, getComputedStyle(probe).backgroundColor];
        probe.remove();
        return colours;
      });
      expect(shown === planned, `the draft pill's background ${shown}, not ${planned}`);
      const [listing] = rows(host, "SELECT title, category_external_id, price, external_id, model_id FROM marketplace_listings WHERE user_id = ?", admin.id);
      expect(listing.category_external_id === "515" && listing.external_id === "offer-777" && listing.model_id === "m-vase" && listing.price === 59.9, JSON.stringify(listing));
      const [sent] = peers.allegro.requestsTo("POST /sale/product-offers");
      expect(JSON.parse(sent.body).category.id === "515", sent.body);
    });

    await t.step("an override of 0 shows 0,0 % as the listing's own fee", async () => {
      await page.getByRole("button", { name: /preset/ }).first().click();
      await dialog().getByLabel("Prowizja (%)").fill("0");
      await dialog().getByRole("button", { name: "Zapisz" }).click();
      await page.getByRole("button", { name: "0,0 % własna" }).waitFor();
      const [listing] = rows(host, "SELECT fee_override FROM marketplace_listings WHERE user_id = ?", admin.id);
      expect(listing.fee_override === 0, JSON.stringify(listing));
      await camera.shoot(page, "allegro-listings");
    });

    await t.step("refreshing from Allegro says how many it fetched", async () => {
      await closeToasts();
      await status().getByRole("button", { name: "Odśwież" }).click();
      await toast("Pobrano 2").waitFor();
    });

    await t.step("eBay connects from the pasted redirect address", async () => {
      peers.ebay.answer("POST /identity/v1/oauth2/token", { body: { access_token: "ebay-access", refresh_token: "ebay-refresh", expires_in: 7200 } });
      await tab(/eBay/).click();
      await status().getByRole("button", { name: "Konfiguracja" }).click();
      await dialog().getByLabel("App ID (Client ID)").fill("ebay-app");
      await dialog().getByLabel("Cert ID (Client Secret)").fill("ebay-cert");
      await dialog().getByLabel("RuName / Redirect URI").fill("Quorvane-RuName");
      await dialog().getByRole("button", { name: "Zapisz" }).click();
      await status().getByRole("button", { name: "Autoryzuj na eBay" }).click();
      await until(() => host.opened().some((call) => call[0].startsWith("https://auth.ebay.com/oauth2/authorize")), "the eBay consent opened");
      const consent = new URL(host.opened().at(-1)[0]);
      expect(consent.searchParams.get("redirect_uri") === "Quorvane-RuName" && /^[0-9a-z]{25}$/.test(consent.searchParams.get("state")), consent.href);
      await camera.shoot(page, "ebay-paste");
      await dialog().getByRole("textbox").fill(`https://signin.ebay.com/accept?code=v%5E1.1%23i%5E1&state=forged`);
      await dialog().getByRole("button", { name: "Potwierdź" }).click();
      await dialog().getByText("Wklejony adres należy do innej autoryzacji").waitFor();
      expect(peers.ebay.requestsTo("POST /identity/v1/oauth2/token").length === 0, "a foreign state was exchanged");
      await dialog().getByRole("textbox").fill(`https://signin.ebay.com/accept?code=v%5E1.1%23i%5E1&state=${consent.searchParams.get("state")}`);
      await dialog().getByRole("button", { name: "Potwierdź" }).click();
      await status().getByText("Połączono").waitFor();
      const [sent] = peers.ebay.requestsTo("POST /identity/v1/oauth2/token");
      expect(new URLSearchParams(sent.body).get("code") === "v^1.1#i^1", sent.body);
      const [account] = rows(host, "SELECT access_token FROM marketplace_accounts WHERE user_id = ? AND platform = 'ebay'", admin.id);
      expect(SEALED.test(account.access_token), "eBay token in the clear");
    });

    await t.step("Etsy connects with PKCE and finds the shop", async () => {
      peers.etsy.answer("POST /v3/public/oauth/token", { body: { access_token: "4242.etsy-access", refresh_token: "etsy-refresh", expires_in: 3600 } });
      peers.etsy.answer("GET /v3/application/users/4242/shops", { body: { results: [{ shop_id: 9001, shop_name: "Smocza Pracownia" }] } });
      await tab(/Etsy/).click();
      await status().getByRole("button", { name: "Konfiguracja" }).click();
      await dialog().getByLabel("API Key (Client ID)").fill("etsy-key");
      await dialog().getByLabel("Redirect URI").fill("https://localhost/etsy/callback");
      await dialog().getByRole("button", { name: "Zapisz" }).click();
      await status().getByRole("button", { name: "Autoryzuj na Etsy" }).click();
      await until(() => host.opened().some((call) => call[0].startsWith("https://www.etsy.com/oauth/connect")), "the Etsy consent opened");
      const consent = new URL(host.opened().at(-1)[0]);
      await dialog().getByRole("textbox").fill(`https://localhost/etsy/callback?code=etsy-code&state=${consent.searchParams.get("state")}`);
      await dialog().getByRole("button", { name: "Potwierdź" }).click();
      await toast("Znaleziono sklep: Smocza Pracownia").waitFor();
      await status().getByText("Połączono").waitFor();
      const [sent] = peers.etsy.requestsTo("POST /v3/public/oauth/token");
      const verifier = new URLSearchParams(sent.body).get("code_verifier");
      expect(verifier && verifier.length >= 43 && consent.searchParams.get("code_challenge_method") === "S256", sent.body);
      const [account] = rows(host, "SELECT shop_id, metadata_json FROM marketplace_accounts WHERE user_id = ? AND platform = 'etsy'", admin.id);
      expect(account.shop_id === "9001" && !JSON.parse(account.metadata_json).code_verifier, JSON.stringify(account));
      await camera.shoot(page, "etsy-connected");
    });

    await t.step("with a failing opener the consent address opens in a new tab", async () => {
      withDb(host.dbPath, (db) => db.prepare("UPDATE marketplace_accounts SET access_token = NULL WHERE user_id = ? AND platform = 'ebay'").run(admin.id));
      await browser.context.route("https://auth.ebay.com/**", (route) => route.fulfill({ status: 200, contentType: "text/html", body: "<title>consent</title>" }));
      host.failOpener(true);
      try {
        await tab(/eBay/).click();
        const opened = browser.context.waitForEvent("page");
        await status().getByRole("button", { name: "Autoryzuj na eBay" }).click();
        const consentTab = await opened;
        await consentTab.waitForLoadState();
        expect(consentTab.url().startsWith("https://auth.ebay.com/oauth2/authorize?client_id=ebay-app"), consentTab.url());
        await consentTab.close();
        await dialog().getByRole("button", { name: "Anuluj" }).click();
      } finally {
        host.failOpener(false);
        await browser.context.unroute("https://auth.ebay.com/**");
      }
    });

    await t.step("the coming-soon tabs say why", async () => {
      await tab(/Amazon/).click();
      await page.getByText("Amazon — Wkrótce").waitFor();
      await checkScreen(page, "marketplaces-amazon", { allow: FIXED, reach: (p) => p.getByRole("tab", { name: /Amazon/ }).click() });
    });

    await t.step("the listings screen passes both checks", async () => {
      await tab(/Allegro/).click();
      await closeToasts();
      await checkScreen(page, "marketplaces-allegro-connected", { camera, allow: FIXED, reach: (p) => p.getByRole("cell", { name: "Wazon spiralny" }).first().waitFor() });
    });

    await t.step("the legacy Allegro page configures and connects an operator's account", async () => {
      const next = await browser.context.newPage();
      await page.close();
      const { page: op, user: operator } = await signIn(host, browser, { role: "operator", page: next, path: "/allegro-legacy" });
      page = op;
      await status().getByText("Nie skonfigurowano").waitFor();
      await page.getByRole("button", { name: "Konfiguracja" }).click();
      await dialog().getByLabel("Client ID").fill("legacy-client");
      await dialog().getByLabel("Client Secret").fill("legacy-secret");
      await dialog().getByLabel("Sandbox (środowisko testowe)").check();
      await dialog().getByRole("button", { name: "Zapisz" }).click();
      await status().getByText("Wymagana autoryzacja").waitFor();
      peers.allegro.requests.length = 0;
      await status().getByRole("button", { name: "Autoryzuj" }).click();
      await page.getByTestId("allegro-waiting").getByRole("link", { name: CONSENT }).waitFor();
      await closeToasts();
      await checkScreen(page, "allegro-legacy-waiting", { camera, allow: FIXED });
      await status().getByText("Połączono z Allegro").waitFor({ timeout: 30_000 });
      expect(peers.allegro.requests.every((r) => r.headers.host === "allegro.pl.allegrosandbox.pl"), "a request left the sandbox");
      const [config] = rows(host, "SELECT client_id, access_token, sandbox FROM allegro_config WHERE user_id = ?", operator.id);
      expect(config.client_id === "legacy-client" && SEALED.test(config.access_token) && config.sandbox === 1, JSON.stringify(config));
      await page.getByRole("button", { name: "Nowa oferta" }).click();
      await page.waitForURL(/#\/marketplaces/);
    });

    await t.step("a viewer sees the listings with every button disabled", async () => {
      const context = browser.context;
      const viewerPage = await context.newPage();
      await page.close();
      const { page: vp } = await signIn(host, browser, { role: "viewer", page: viewerPage, path: "/marketplaces" });
      page = vp;
      await status().getByText("Nie skonfigurowano").waitFor();
      expect(await status().getByRole("button", { name: "Konfiguracja" }).isDisabled(), "Configure enabled for a viewer");
      await camera.shoot(page, "viewer");
      await page.goto(`${new URL(host.url).origin}/#/allegro-legacy`);
      await status().getByText("Nie skonfigurowano").waitFor();
      expect(await page.getByRole("button", { name: "Konfiguracja" }).isDisabled(), "legacy Configure enabled for a viewer");
    });
  } finally {
    await browser.close();
    await host.stop();
    await peers.stop();
  }
  t.finish(STEPS);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
