// Times the print jobs page until the previews of 50 jobs, each with its own 1 MB STL,
// are all drawn (in Debian's Chromium through the browser harness), scrolling down the
// page as a user would. Printed, not asserted.
//
//   QUORVANE_BIN=path/to/quorvane node bench/production/bench_previews.mjs   (build the interface first)
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { randomUUID } from "node:crypto";
import { builtAssetsArgs, launchChromium, signIn, startHeadless } from "../../e2e/support/harness.mjs";
import { binaryGrid } from "../../e2e/support/stlFiles.mjs";

const JOBS = 50;
const TRIANGLES = 20_000; // 84 + 20,000 x 50 bytes: about 1 MB

const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
const browser = await launchChromium();
try {
  mkdirSync(join(host.appData, "stl_models"), { recursive: true });
  const mesh = binaryGrid(TRIANGLES);
  for (let i = 0; i < JOBS; i++) writeFileSync(join(host.appData, `stl_models/m${i}.stl`), mesh);
  const { page } = await signIn(host, browser, {
    path: "/",
    seed: (db, user) => {
      const model = db.prepare("INSERT INTO models (id, user_id, name, stl_path) VALUES (?, ?, ?, ?)");
      const job = db.prepare("INSERT INTO print_jobs (id, user_id, model_id, quantity, status) VALUES (?, ?, ?, 1, 'queued')");
      for (let i = 0; i < JOBS; i++) {
        model.run(`m${i}`, user.id, `Model ${i}`, `stl_models/m${i}.stl`);
        job.run(randomUUID(), user.id, `m${i}`);
      }
    },
  });
  const t0 = Date.now();
  await page.goto(`${new URL(host.url).origin}/#/print-jobs`);
  const previews = page.getByTestId("job-preview");
  await previews.nth(JOBS - 1).waitFor({ state: "attached" });
  const listed = Date.now() - t0;
  let maxLive = 0;
  for (;;) {
    const drawn = await page.locator("[data-testid=job-preview][data-state=drawn]").count();
    maxLive = Math.max(maxLive, await page.locator(".job-preview canvas").count());
    if (drawn === JOBS) break;
    // Scroll to the first preview not yet drawn, as a reader moving down the list.
    const waiting = page.locator("[data-testid=job-preview]:not([data-state=drawn])").first();
    await waiting.scrollIntoViewIfNeeded().catch(() => undefined);
    await page.waitForTimeout(50);
    if (Date.now() - t0 > 300_000) throw new Error(`only ${drawn} previews drawn after 300 s`);
  }
  const total = Date.now() - t0;
  const heap = await page.evaluate(() => (performance.memory ? performance.memory.usedJSHeapSize : 0));
  console.log(`previews: ${JOBS} jobs with a ${(mesh.length / 1e6).toFixed(2)} MB STL each`);
  console.log(`  rows listed after ${listed} ms; all ${JOBS} previews drawn after ${total} ms; at most ${maxLive} live viewers; web-view JS heap ${(heap / 1048576).toFixed(0)} MB`);
} finally {
  await browser.close();
  await host.stop();
}
