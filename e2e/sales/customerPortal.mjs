// Browser flows of the customer-portal page: the branding saved and served by the running
// portal, a port another program holds, the server state kept across visits, the stop, the
// logo bound, and the instant quote with its order request. Screen and database each step.
import { createServer, connect } from "node:net";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import {
  builtAssetsArgs, checkScreen, currentTheme, drawnColour, expect, launchChromium, sameColour, screenshots, showTheme, signIn, startHeadless, suite, THEMES, until, withDb,
} from "../support/harness.mjs";
import { showSettingsSections } from "../support/harness.mjs";
import { binaryCube } from "../support/stlFiles.mjs";

const camera = screenshots("customer-portal");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

function seed(db, userId) {
  db.prepare("INSERT OR IGNORE INTO settings (user_id) VALUES (?)").run(userId);
  db.prepare("INSERT INTO filaments (id, user_id, name, material, color, purchase_price, weight_initial_g, weight_current_g) VALUES ('f-portal', ?, 'Galaxy', 'PLA', 'czarny', 100, 1000, 800)").run(userId);
  db.prepare("INSERT INTO printers (id, user_id, name, power_w) VALUES ('p-portal', ?, 'Voron', 350)").run(userId);
}

/** A loopback listener on a free port, kept open while the test needs the port taken. */
function listen() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}
const freePort = async () => {
  const s = await listen();
  const { port } = s.address();
  await new Promise((r) => s.close(r));
  return port;
};
/** Every element of the page's content as its box relative to the content, rounded to whole pixels. */
const layoutNow = (page) =>
  page.locator(".calculator-page").evaluate((content) => {
    const origin = content.getBoundingClientRect();
    return [...content.querySelectorAll("*")].map((el) => {
      const r = el.getBoundingClientRect();
      return `${el.tagName.toLowerCase()}.${el.className} ${Math.round(r.left - origin.left)},${Math.round(r.top - origin.top)} ${Math.round(r.width)}×${Math.round(r.height)}`;
    });
  });

/** The content's layout once the page has drawn what its reads bring: the same in two looks 300 ms apart. */
async function contentLayout(page) {
  let last = await layoutNow(page);
  for (let look = 0; look < 30; look++) {
    await page.waitForTimeout(300);
    const now = await layoutNow(page);
    if (now.join("\n") === last.join("\n")) return now;
    last = now;
  }
  return last;
}

const refused = (port) =>
  new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(false);
    });
    socket.once("error", (e) => resolve(e.code === "ECONNREFUSED"));
  });

async function main() {
  const t = suite("customer-portal");
  const work = mkdtempSync(join(tmpdir(), "quorvane-portal-e2e-"));
  const logo = join(work, "logo.png");
  const bigLogo = join(work, "big.png");
  const png = Buffer.from("89504e470d0a1a0a", "hex");
  writeFileSync(logo, Buffer.concat([png, Buffer.alloc(2_097_152 - png.length)]));
  writeFileSync(bigLogo, Buffer.alloc(2_097_153));
  const cube = join(work, "Kostka.STL");
  writeFileSync(cube, binaryCube(30));
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  let page;
  let admin;
  let port;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const status = () => page.getByTestId("portal-status").innerText();
  const branding = async () => (await fetch(`http://127.0.0.1:${port}/api/branding`)).json();
  const reach = async (p) => p.getByTestId("portal-server").waitFor();
  try {
    await t.step("opened first and again after the settings page, the page lays out the same, its state a small badge", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/customer-portal" }));
      await reach(page);
      const first = await contentLayout(page);
      await camera.shoot(page, "customer-portal-first-visit");
      await page.evaluate(() => (location.hash = "#/settings"));
      await showSettingsSections(page);
      await page.getByRole("button", { name: "Wczytaj dane demonstracyjne" }).waitFor();
      await page.evaluate(() => (location.hash = "#/customer-portal"));
      await reach(page);
      const again = await contentLayout(page);
      const moved = again.map((box, i) => (box === first[i] ? null : `${box} (first ${first[i]})`)).filter(Boolean);
      expect(first.length === again.length && moved.length === 0, `the layout changed after the settings page:\n  ${moved.slice(0, 8).join("\n  ")}`);
      const badge = await page.getByTestId("portal-status").boundingBox();
      expect(badge.height <= 32 && badge.width <= 160, `the state badge is ${badge.width}×${badge.height}`);
    });

    await t.step("a logo of 2,097,152 bytes is taken, one byte more is refused, and the branding is saved once", async () => {
      await page.locator("input[name=portal_logo]").setInputFiles(bigLogo);
      await toast("Plik logo jest za duży (maks. 2 MB)").waitFor();
      expect((await page.getByTestId("portal-logo").count()) === 0, "the large logo was taken");
      await page.locator("input[name=portal_logo]").setInputFiles(logo);
      await page.getByTestId("portal-logo").waitFor();
      await page.locator("input[name=portal_company]").fill("Drukarnia Łódź");
      await page.locator("input[name=portal_color]").fill("#2563eb");
      // The picker beside the field shows the colour itself, in either theme.
      const shownTheme = await currentTheme(page);
      for (const theme of THEMES) {
        await showTheme(page, theme);
        const drawn = await drawnColour(page, page.locator("input[type=color]"));
        expect(sameColour(drawn, "#2563eb"), `${theme}: the colour picker draws ${drawn}, not #2563eb`);
      }
      await showTheme(page, shownTheme);
      await page.locator("section", { has: page.locator("#portal-branding") }).getByRole("button", { name: "Zapisz" }).click();
      await toast("Gotowe").waitFor();
      const saved = rows(host, "SELECT company_name, primary_color, length(logo_path) AS n, substr(logo_path, 1, 22) AS head FROM portal_branding WHERE user_id = ?", admin.id);
      expect(saved.length === 1 && saved[0].company_name === "Drukarnia Łódź" && saved[0].head === "data:image/png;base64," && saved[0].n > 2_700_000, JSON.stringify(saved.map((r) => ({ ...r }))));
      await checkScreen(page, "customer-portal", { camera, reach });
    });

    await t.step("after a start the portal serves the saved branding, and a new save while it runs", async () => {
      port = await freePort();
      await page.locator("input[name=portal_port]").fill(String(port));
      await page.getByRole("button", { name: "Uruchom portal" }).click();
      await toast("Portal uruchomiony").waitFor();
      expect((await status()) === "Działa", `status ${await status()}`);
      const served = await branding();
      expect(served.company_name === "Drukarnia Łódź" && served.primary_color === "#2563eb" && served.logo_url?.startsWith("data:image/png;base64,") && served.accent_color === null && served.custom_css === null, JSON.stringify({ ...served, logo_url: served.logo_url?.slice(0, 30) }));
      await page.locator("input[name=portal_company]").fill("Drukarnia Kraków");
      await page.locator("section", { has: page.locator("#portal-branding") }).getByRole("button", { name: "Zapisz" }).click();
      await until(async () => (await branding()).company_name === "Drukarnia Kraków", "the running portal kept the old branding");
      expect(rows(host, "SELECT COUNT(*) AS n FROM portal_branding WHERE user_id = ?", admin.id)[0].n === 1, "a second branding row was written");
    });

    await t.step("another visit shows it running; after a stop connections are refused", async () => {
      await page.goto(`${new URL(host.url).origin}/#/orders`);
      await page.getByTestId("sign-out").waitFor();
      await page.goto(`${new URL(host.url).origin}/#/customer-portal`);
      await reach(page);
      expect((await status()) === "Działa", `the page shows ${await status()} for a running portal`);
      expect(await page.locator("input[name=portal_port]").isDisabled(), "the port can be changed while running");
      await page.getByRole("button", { name: "Zatrzymaj portal" }).click();
      await toast("Portal zatrzymany").waitFor();
      await until(() => refused(port), "the stopped portal still accepts connections");
    });

    await t.step("a port held by another listener gives the alert and leaves the portal stopped", async () => {
      const holder = await listen();
      const held = holder.address().port;
      try {
        await page.locator("input[name=portal_port]").fill(String(held));
        await page.getByRole("button", { name: "Uruchom portal" }).click();
        await page.getByRole("alert").filter({ hasText: `Port ${held} jest już zajęty — wybierz inny` }).waitFor();
        expect((await status()) === "Zatrzymany", `status ${await status()}`);
        await page.locator("input[name=portal_port]").fill("80");
        await page.getByRole("button", { name: "Uruchom portal" }).click();
        await page.getByRole("alert").filter({ hasText: "Wybierz port od 1024 do 65535" }).waitFor();
      } finally {
        await new Promise((r) => holder.close(r));
      }
    });

    await t.step("a quote writes a portal row and an order request an order with one line", async () => {
      await page.getByTestId("portal-stl-input").setInputFiles(cube);
      await page.getByRole("button", { name: "Pobierz wycenę" }).click();
      await toast("Wycena gotowa").waitFor();
      await page.getByTestId("portal-result").waitFor();
      const quotes = rows(host, "SELECT stl_filename, source, suggested_price, filament_id, printer_id, estimated_time_min FROM auto_quotes WHERE user_id = ?", admin.id);
      expect(quotes.length === 1 && quotes[0].source === "portal" && quotes[0].filament_id === "f-portal" && quotes[0].printer_id === null && quotes[0].estimated_time_min > 0, JSON.stringify(quotes));
      await page.getByTestId("portal-result").getByRole("button", { name: "Zamów" }).click();
      await page.getByText("Zamówienie zostało wysłane. Skontaktujemy się w celu potwierdzenia.").waitFor();
      const orders = rows(host, "SELECT id, status, customer_name, total_amount, order_number FROM orders WHERE user_id = ?", admin.id);
      expect(orders.length === 1 && orders[0].status === "quote_requested" && orders[0].customer_name === "Klient portalu" && orders[0].total_amount === quotes[0].suggested_price && /^PQ-[0-9A-Z]+$/.test(orders[0].order_number), JSON.stringify(orders));
      const lines = rows(host, "SELECT description, quantity, unit_price FROM order_items WHERE order_id = ?", orders[0].id);
      expect(lines.length === 1 && lines[0].description === "Kostka.STL" && lines[0].quantity === 1, JSON.stringify(lines));
      for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
      await checkScreen(page, "customer-portal-quote", { camera });
    });
  } finally {
    await browser.close();
    await host.stop();
    rmSync(work, { recursive: true, force: true });
  }
  t.finish(6);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
