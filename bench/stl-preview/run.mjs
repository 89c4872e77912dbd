// The auto-quote page in Chromium with a binary STL of 1,048,352 triangles (50 MB):
// - file to price: from choosing the file to the suggested price on screen, pressing
//   Calculate as soon as the file is listed (as a user who waits for nothing else);
// - idle frame rate: the page's display frames per second while the preview is shown
//   and nobody touches it, and how many frames the preview drew meanwhile.
// ASSETS=<dist folder> measures another build of the interface. Printed, not asserted.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { builtAssetsArgs, launchChromium, signIn, startHeadless, until } from "../../e2e/support/harness.mjs";
import { binaryGrid } from "../../e2e/support/stlFiles.mjs";

const TRIANGLES = 1_048_352;
const IDLE_MS = 3000;
const RUNS = Number(process.env.RUNS || 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function seed(db, userId) {
  db.prepare("INSERT OR IGNORE INTO settings (user_id) VALUES (?)").run(userId);
  db.prepare("INSERT INTO printers (id, user_id, name, power_w) VALUES ('p-bench', ?, 'Bench printer', 250)").run(userId);
  db.prepare("INSERT INTO filaments (id, user_id, name, material, purchase_price, weight_initial_g, density_g_cm3) VALUES ('f-bench', ?, 'PLA', 'PLA', 80, 1000, 1.24)").run(userId);
}

const work = mkdtempSync(join(tmpdir(), "quorvane-bench-stl-"));
const file = join(work, "large.stl");
writeFileSync(file, binaryGrid(TRIANGLES));
const assets = process.env.ASSETS ? ["--assets-dir", process.env.ASSETS] : builtAssetsArgs();
const host = await startHeadless(["--port", "0", ...assets]);
const browser = await launchChromium();
const toPrice = [];
const idleFps = [];
const idleDraws = [];
try {
  const { page } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/auto-quote" });
  page.setDefaultTimeout(120_000);
  for (let run = 0; run < RUNS; run++) {
    await page.reload();
    await page.locator('.calculator-page[aria-busy="false"]').waitFor();
    const calculate = page.locator("section.calc-card button.btn-primary");
    const t0 = Date.now();
    await page.getByTestId("auto-quote-input").setInputFiles(file);
    await until(() => calculate.isEnabled(), "the file to be listed", 120_000);
    await calculate.click();
    await page.getByTestId("aq-suggested").waitFor();
    toPrice.push(Date.now() - t0);
    // The preview's first frame, then a still moment: display frames counted in the page.
    await until(() => page.locator("[data-testid=stl-view] canvas").count(), "the preview's surface", 120_000);
    await page.waitForTimeout(2000);
    const frames = (view) => view.evaluate((el) => Number(el.dataset.frames || NaN)).catch(() => NaN);
    const view = page.getByTestId("stl-view");
    const drawnBefore = await frames(view);
    const fps = await page.evaluate((ms) => new Promise((done) => {
      let n = 0;
      const t = performance.now();
      const tick = () => (performance.now() - t < ms ? (n++, requestAnimationFrame(tick)) : done((1000 * n) / (performance.now() - t)));
      requestAnimationFrame(tick);
    }), IDLE_MS);
    idleFps.push(fps);
    idleDraws.push((await frames(view)) - drawnBefore);
    console.log(`run ${run + 1}: file to price ${toPrice.at(-1)} ms, idle ${fps.toFixed(2)} frames/s, preview frames drawn while idle: ${idleDraws.at(-1)}`);
  }
} finally {
  await browser.close();
  await host.stop();
  rmSync(work, { recursive: true, force: true });
}
const drawn = idleDraws.filter((n) => !Number.isNaN(n));
console.log(`figure | auto-quote: 50 MB STL (${TRIANGLES.toLocaleString("en")} triangles) chosen to price shown (median of ${RUNS}) | ${median(toPrice)} ms | - | - | <= 5,000 ms`);
console.log(`figure | auto-quote: page frame rate while that preview stands still (median of ${RUNS}) | ${median(idleFps).toFixed(1)} frames/s | preview frames drawn in ${IDLE_MS / 1000} s: ${drawn.length ? median(drawn) : "not counted"} | - | 60 frames/s`);
