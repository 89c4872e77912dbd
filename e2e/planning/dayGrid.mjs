// The schedule's day grid on a farm of many printers: the orders of the rows in view are on
// screen at once, a printer further down shows its orders when the user scrolls to it, and a
// change made in another tab is on the grid when the user comes back.
import { checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, builtAssetsArgs, withDb } from "../support/harness.mjs";

const s = suite("planning-day-grid");
const STEPS = 2;
const camera = screenshots("planning-day-grid");
const PRINTERS = 60;
const at = (dayOffset, h) => {
  const d = new Date();
  d.setDate(d.getDate() + dayOffset);
  d.setHours(h, 0, 0, 0);
  return d.toISOString();
};
const name = (i) => `Drukarka ${String(i).padStart(2, "0")}`;

function seed(db, user) {
  const add = (table, row) => db.prepare(`INSERT INTO ${table} (${Object.keys(row).join(", ")}) VALUES (${Object.keys(row).map(() => "?").join(", ")})`).run(...Object.values(row));
  for (let i = 1; i <= PRINTERS; i++) add("printers", { id: `dg-p${i}`, user_id: user.id, name: name(i), status: "idle" });
  add("models", { id: "dg-first", user_id: user.id, name: "Uchwyt pierwszy" });
  add("models", { id: "dg-last", user_id: user.id, name: "Obudowa ostatnia" });
  add("production_orders", { id: "dg-o1", user_id: user.id, model_id: "dg-first", printer_id: "dg-p1", quantity: 3, status: "planned", scheduled_start: at(0, 9), scheduled_end: at(2, 9) });
  add("production_orders", { id: "dg-o2", user_id: user.id, model_id: "dg-last", printer_id: `dg-p${PRINTERS}`, quantity: 7, status: "in_progress", scheduled_start: at(-20, 9), scheduled_end: at(1, 9) });
  add("production_orders", { id: "dg-o3", user_id: user.id, model_id: "dg-last", printer_id: `dg-p${PRINTERS}`, quantity: 1, status: "finished", scheduled_start: at(0, 9) });
}

async function main() {
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  try {
    const { page } = await signIn(host, browser, { seed, path: "/schedule" });
    await page.setViewportSize({ width: 1400, height: 800 });
    const row = (i) => page.locator(".day-grid tbody tr").filter({ has: page.getByRole("rowheader", { name: name(i) }) });

    await s.step("the rows in view show their orders; a printer further down shows its own when scrolled to", async () => {
      // Today, tomorrow and the day after for the first printer; nothing of the finished order.
      await row(1).locator(".grid-block", { hasText: "Uchwyt pierwszy ×3" }).nth(2).waitFor();
      expect((await row(1).locator(".grid-block").count()) === 3, "the first printer's order is not on its three days");
      await checkScreen(page, "day-grid", { camera });
      await row(PRINTERS).scrollIntoViewIfNeeded();
      // Running for three weeks, it shows from today to its end tomorrow.
      await row(PRINTERS).locator(".grid-block", { hasText: "Obudowa ostatnia ×7" }).nth(1).waitFor();
      const blocks = await row(PRINTERS).locator(".grid-block").allTextContents();
      expect(blocks.join() === "Obudowa ostatnia ×7,Obudowa ostatnia ×7", blocks.join());
      await camera.shoot(page, "day-grid-last-printer");
    });

    await s.step("an order moved to the last printer while the grid is away shows there on the way back", async () => {
      await page.getByRole("tab", { name: "Kolejka" }).click();
      withDb(host.dbPath, (db) => db.prepare("UPDATE production_orders SET printer_id = ? WHERE id = 'dg-o1'").run(`dg-p${PRINTERS}`));
      await page.getByRole("tab", { name: "Harmonogram" }).click();
      await row(PRINTERS).scrollIntoViewIfNeeded();
      await row(PRINTERS).locator(".grid-block", { hasText: "Uchwyt pierwszy ×3" }).nth(2).waitFor();
      await row(1).waitFor();
      expect((await row(1).locator(".grid-block").count()) === 0, "the moved order is still on the first printer");
    });
  } finally {
    await browser.close();
    await host.stop();
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
