// Browser flows of the production orders and post-production pages: an order added and
// edited through its dialog with a bad quantity refused, one placed by the auto-schedule (on a
// filament printer, from now on), and a batch ticked to completion and handed to the warehouse
// once; each checked on screen and in the database.
import {
  builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";

const s = suite("orders-and-postproduction");
const STEPS = 5;
const camera = screenshots("orders-and-postproduction");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

function seed(db, userId) {
  db.prepare("INSERT INTO models (id, user_id, name, default_price) VALUES ('m-cup', ?, 'Kubek', 30)").run(userId);
  // A resin printer first, whose running print should have ended hours ago: free before the X1 as
  // its end time reads, but neither in the past nor for the filament a cup is printed in.
  db.prepare("INSERT INTO printers (id, user_id, name, nozzle_material, status) VALUES ('p-vat', ?, 'Saturn 4', 'resin vat', 'busy')").run(userId);
  db.prepare("INSERT INTO print_jobs (id, user_id, printer_id, status, started_at, duration_minutes) VALUES ('j-resin', ?, 'p-vat', 'printing', ?, 190)")
    .run(userId, new Date(Date.now() - 10 * 3_600_000).toISOString());
  db.prepare("INSERT INTO printers (id, user_id, name) VALUES ('p-x1', ?, 'X1 Carbon')").run(userId);
  db.prepare("INSERT INTO orders (id, user_id, order_number, customer_name) VALUES ('o-1', ?, 'ZAM/7', 'Anna')").run(userId);
}

async function main() {
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  let page;
  let admin;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const closeToasts = async () => {
    for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  };
  try {
    await s.step("a production order with a bad quantity is refused; a good one is stored for the account", async () => {
      ({ page, user: admin } = await signIn(host, browser, { path: "/production-orders", seed: (db, user) => seed(db, user.id) }));
      await page.getByText("Brak zleceń produkcyjnych").waitFor();
      await page.getByRole("button", { name: "Dodaj zlecenie produkcyjne" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("select[name=order_id]").selectOption("o-1");
      await dialog.locator("select[name=model_id]").selectOption("m-cup");
      await dialog.locator("input[name=quantity]").fill("kilka");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await toast("Ilość to liczba całkowita").waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM production_orders")[0].n === 0, "a bad order was stored");
      await dialog.locator("input[name=quantity]").fill("12");
      await dialog.locator("input[name=scheduled_start]").fill("2026-07-01T08:30");
      await dialog.locator("input[name=external_cost]").fill("abc");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      const [o] = rows(host, "SELECT user_id, quantity, model_id, order_id, scheduled_start, external_cost, status FROM production_orders");
      expect(o.user_id === admin.id && o.quantity === 12 && o.order_id === "o-1" && o.external_cost === 0 && o.status === "planned", JSON.stringify(o));
      const local = new Date(o.scheduled_start);
      expect(local.getHours() === 8 && local.getMinutes() === 30, `start ${o.scheduled_start} is not 08:30 local`);
      await page.locator("tbody tr").filter({ hasText: "ZAM/7" }).filter({ hasText: "Kubek" }).waitFor();
    });

    await s.step("editing clears the start to null and sets the priority", async () => {
      await page.locator("tbody tr").filter({ hasText: "ZAM/7" }).getByRole("button", { name: "Edytuj zlecenie produkcyjne" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("input[name=scheduled_start]").fill("");
      await dialog.locator("select[name=priority]").selectOption("urgent");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      const [o] = rows(host, "SELECT scheduled_start, priority FROM production_orders");
      expect(o.scheduled_start === null && o.priority === "urgent", JSON.stringify(o));
      await closeToasts();
      await checkScreen(page, "production-orders", { camera });
    });

    await s.step("with auto-scheduling ticked, a new order without a printer gets the printer its notice names", async () => {
      await page.goto(`${new URL(host.url).origin}/#/agent-panel`);
      await page.getByRole("checkbox", { name: "Automatycznie planuj nowe zlecenia" }).check();
      await page.getByText("Nowe zlecenia dostają drukarkę od razu").waitFor();
      await page.goto(`${new URL(host.url).origin}/#/production-orders`);
      await page.getByRole("button", { name: "Dodaj zlecenie produkcyjne" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("select[name=model_id]").selectOption("m-cup");
      const planned = new Date().toISOString();
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      await toast("Zaplanowano automatycznie: X1 Carbon").waitFor();
      await page.locator("tbody tr").filter({ hasNotText: "ZAM/7" }).filter({ hasText: "X1 Carbon" }).waitFor();
      const [o] = rows(host, "SELECT printer_id, scheduled_start, scheduled_end FROM production_orders WHERE order_id IS NULL");
      expect(o.printer_id === "p-x1" && o.scheduled_start >= planned && o.scheduled_end > o.scheduled_start, `${JSON.stringify(o)}, planned at ${planned}`);
      await closeToasts();
      // A second order a moment later: what was just planned counts as busy, no two windows overlap on one printer.
      await page.getByRole("button", { name: "Dodaj zlecenie produkcyjne" }).click();
      await dialog.locator("select[name=model_id]").selectOption("m-cup");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      await toast("Zaplanowano automatycznie").waitFor();
      const both = rows(host, "SELECT printer_id, scheduled_start, scheduled_end FROM production_orders WHERE order_id IS NULL ORDER BY scheduled_start");
      const overlap = both.length === 2 && both[0].printer_id === both[1].printer_id && both[1].scheduled_start < both[0].scheduled_end;
      expect(both.length === 2 && both.every((x) => x.printer_id) && !overlap, JSON.stringify(both));
      await closeToasts();
    });

    await s.step("a batch with every step ticked is completed and goes to the warehouse once", async () => {
      await page.goto(`${new URL(host.url).origin}/#/postproduction`);
      await page.getByText("Brak partii postprodukcji").waitFor();
      await page.getByRole("button", { name: "Dodaj partię" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("select[name=model_id]").selectOption("m-cup");
      await dialog.locator("input[name=quantity]").fill("3");
      const ticks = dialog.getByTestId("steps").locator("input[type=checkbox]");
      for (let i = 0; i < (await ticks.count()); i++) await ticks.nth(i).check();
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      const row = page.locator("tbody tr").filter({ hasText: "Kubek" });
      await row.filter({ hasText: "Zakończona" }).filter({ hasText: "6/6" }).waitFor();
      await row.getByRole("button", { name: "Na magazyn" }).click();
      await toast("Partia przekazana na magazyn").waitFor();
      await row.filter({ hasText: "Zarchiwizowana" }).waitFor();
      expect(await row.getByRole("button", { name: "Na magazyn" }).count() === 0, "the hand-off is still offered");
      const stock = rows(host, "SELECT quantity, unit_cost, unit_price FROM stock WHERE model_id = 'm-cup'");
      expect(JSON.stringify(stock) === JSON.stringify([{ quantity: 3, unit_cost: 0, unit_price: 30 }]), JSON.stringify(stock));
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM documents WHERE doc_type = 'PW'")[0].n === 1, "one PW");
    });

    await s.step("a rating above 5 is refused beside the field and nothing is stored", async () => {
      await page.getByRole("button", { name: "Dodaj partię" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("input[name=quality_rating]").fill("7");
      await dialog.getByText("Nieprawidłowa wartość").waitFor();
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      expect(rows(host, "SELECT COUNT(*) AS n FROM postproduction")[0].n === 1, "a bad batch was stored");
      await page.keyboard.press("Escape");
      await closeToasts();
      await checkScreen(page, "postproduction", { camera });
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
