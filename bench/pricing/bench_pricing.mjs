// A 50 MiB binary STL read, analysed and priced on the auto-quote page and in the portal's
// instant quote, its four quote views rendered in the calculator's quote dialog, and the
// portal's branding route answering a 2 MiB logo: times in Chromium against a real host.
//
//   QUORVANE_BIN=path/to/quorvane node bench/pricing/bench_pricing.mjs   (REQUESTS overrides 200)
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { BIN, builtAssetsArgs, launchChromium, signIn, startHeadless } from "../../e2e/support/harness.mjs";
import { binaryGrid } from "../../e2e/support/stlFiles.mjs";

const REQUESTS = Number(process.env.REQUESTS || 200);
if (!existsSync(BIN)) {
  console.log(`pricing: skipped, no host binary at ${BIN}`);
  process.exit(0);
}
const work = mkdtempSync(join(tmpdir(), "quorvane-bench-pricing-"));
const stl = join(work, "big.stl");
// 84 header bytes + 50 per triangle, just under 50 MiB
const triangles = Math.floor((50 * 1024 * 1024 - 84) / 50);
writeFileSync(stl, binaryGrid(triangles));
const logo = join(work, "logo.png");
writeFileSync(logo, Buffer.concat([Buffer.from("89504e470d0a1a0a", "hex"), Buffer.alloc(2 * 1024 * 1024 - 8)]));
const freePort = () => new Promise((resolve) => {
  const s = createServer().listen(0, "127.0.0.1", () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});
const seconds = (t0) => ((performance.now() - t0) / 1000).toFixed(2);

const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
const browser = await launchChromium();
try {
  const { page } = await signIn(host, browser, {
    path: "/auto-quote",
    seed: (db, user) => {
      db.prepare("INSERT OR IGNORE INTO settings (user_id) VALUES (?)").run(user.id);
      db.prepare("INSERT INTO printers (id, user_id, name, power_w) VALUES ('bench-p', ?, 'Bench', 200)").run(user.id);
      db.prepare("INSERT INTO filaments (id, user_id, name, material, purchase_price, weight_initial_g, weight_current_g) VALUES ('bench-f', ?, 'PLA', 'PLA', 80, 1000, 1000)").run(user.id);
    },
  });
  page.setDefaultTimeout(600_000);
  console.log(`STL file: ${triangles} triangles, ${(triangles * 50 + 84) / 1048576} MiB`);

  await page.locator('.calculator-page[aria-busy="false"]').waitFor();
  let t0 = performance.now();
  await page.getByTestId("auto-quote-input").setInputFiles(stl);
  await page.getByTestId("auto-quote-items").locator("li").first().waitFor();
  console.log(`auto-quote: read and analysed in ${seconds(t0)} s`);
  await page.locator(".calculator-page canvas").first().waitFor();
  console.log(`auto-quote: 3D preview drawn ${seconds(t0)} s after the drop`);
  t0 = performance.now();
  await page.getByRole("button", { name: "Oblicz" }).click();
  await page.getByTestId("aq-breakdown").waitFor();
  console.log(`auto-quote: priced in ${seconds(t0)} s (while the preview redraws the mesh every frame)`);

  await page.goto(`${new URL(host.url).origin}/#/calculator`);
  await page.getByTestId("row-setup").waitFor();
  await page.locator("[name=setup_cost]").fill("5");
  await page.getByRole("button", { name: "Generuj ofertę" }).click();
  t0 = performance.now();
  await page.getByTestId("quote-stl-input").setInputFiles(stl);
  await page.getByRole("button", { name: "Wygeneruj widoki" }).waitFor();
  console.log(`quote dialog: file read and preview started in ${seconds(t0)} s`);
  t0 = performance.now();
  await page.getByRole("button", { name: "Wygeneruj widoki" }).click();
  await page.getByTestId("quote-snapshots").locator("img").nth(3).waitFor();
  console.log(`renderQuoteSnapshots: four 1024×768 views in ${seconds(t0)} s`);

  await page.goto(`${new URL(host.url).origin}/#/customer-portal`);
  await page.getByTestId("portal-server").waitFor();
  t0 = performance.now();
  await page.getByTestId("portal-stl-input").setInputFiles(stl);
  await page.getByRole("button", { name: "Pobierz wycenę" }).click();
  await page.getByTestId("portal-result").waitFor();
  console.log(`instant quote: read, analysed, priced and saved in ${seconds(t0)} s`);

  await page.locator("input[name=portal_logo]").setInputFiles(logo);
  await page.getByTestId("portal-logo").waitFor();
  await page.locator("section", { has: page.locator("#portal-branding") }).getByRole("button", { name: "Zapisz" }).click();
  const port = await freePort();
  await page.locator("input[name=portal_port]").fill(String(port));
  await page.getByRole("button", { name: "Uruchom portal" }).click();
  await page.getByTestId("portal-status").filter({ hasText: "Działa" }).waitFor();
  let bytes = 0;
  t0 = performance.now();
  for (let i = 0; i < REQUESTS; i++) bytes = (await (await fetch(`http://127.0.0.1:${port}/api/branding`)).arrayBuffer()).byteLength;
  const ms = (performance.now() - t0) / REQUESTS;
  console.log(`GET /api/branding with a 2 MiB logo: ${bytes} bytes, ${ms.toFixed(2)} ms per request over ${REQUESTS} sequential requests`);
} finally {
  await browser.close();
  await host.stop();
  rmSync(work, { recursive: true, force: true });
}
