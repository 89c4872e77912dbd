// Browser flows of the shipping page through the core's placeholder label
// command: a label with its encoded tracking link, a batch, the address
// check, the cost report with its last day whole, and a viewer who may only look.
import { randomUUID } from "node:crypto";
import {
  builtAssetsArgs, checkRefusedSearch, checkScreen, checkSearchChords, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";

const camera = screenshots("shipping");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const ODD_ORDER = "A&B#1234-0000-4000-8000-000000000001";
const STEPS = 9;

function seed(db, userId) {
  db.transaction(() => {
    const contact = (street) => {
      const id = randomUUID();
      db.prepare("INSERT INTO contacts (id, user_id, contact_name, street, city, postal_code) VALUES (?, ?, 'Odbiorca', ?, 'Kraków', '30-001')").run(id, userId, street);
      return id;
    };
    const order = (id, number, customer, contactId, createdAt) =>
      db.prepare("INSERT INTO orders (id, user_id, order_number, customer_name, contact_id, total_amount, created_at) VALUES (?, ?, ?, ?, ?, 120.5, ?)")
        .run(id, userId, number, customer, contactId, createdAt);
    order(ODD_ORDER, "ZAM/1", "Anna Nowak", contact("Długa 5"), "2026-05-03 10:00:00");
    order("o-no-street", "ZAM/2", "Jan Kowalski", contact("   "), "2026-05-02 10:00:00");
    order("o-batch-1", "ZAM/3", "Ewa Lis", null, "2026-05-01 10:00:00");
    order("o-batch-2", "ZAM/4", "Ewa Lis", null, "2026-04-30 10:00:00");
    const label = (carrier, cost, createdAt) =>
      db.prepare("INSERT INTO shipping_labels (id, user_id, order_id, carrier, cost, status, created_at) VALUES (?, ?, 'o-batch-2', ?, ?, 'created', ?)")
        .run(randomUUID(), userId, carrier, cost, createdAt);
    label("inpost", 12.5, "2026-05-31 18:00:00");
    label("inpost", 7.25, "2026-06-01 00:00:00");
  })();
}

async function main() {
  const t = suite("shipping");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { keyring: true });
  const browser = await launchChromium();
  let page;
  let admin;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const dialog = () => page.getByRole("dialog");
  const row = (number) => page.getByRole("row").filter({ hasText: number });
  const closeToasts = async () => {
    for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  };
  try {
    await t.step("the orders list passes both checks", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/shipping" }));
      await row("ZAM/1").waitFor();
      await row("ZAM/1").getByText("Nowe", { exact: true }).waitFor(); // the order's stored "new" in words
      await checkScreen(page, "orders", { camera, reach: (p) => p.getByRole("row").filter({ hasText: "ZAM/1" }).waitFor() });
    });

    await t.step("Ctrl+K searches in its dialog, not in the page's box; Ctrl+F focuses the box", async () => {
      await checkSearchChords(page, { query: "nowak", finds: "Anna Nowak" });
    });

    await t.step("a label stores the STUB number, links it encoded, and disables the row's button", async () => {
      await row("ZAM/1").getByRole("button", { name: "Generuj etykietę" }).click();
      await dialog().getByLabel("Przewoźnik").selectOption("dpd");
      await dialog().getByRole("button", { name: "Generuj" }).click();
      await toast("Etykieta wygenerowana").waitFor();
      const link = row("ZAM/1").getByRole("link", { name: "STUB-A&B#1234" });
      await link.waitFor();
      expect((await link.getAttribute("href")) === "https://tracktrace.dpd.com.pl/parcelDetails?p1=STUB-A%26B%231234", await link.getAttribute("href"));
      expect((await link.getAttribute("rel")) === "noopener noreferrer" && (await link.getAttribute("target")) === "_blank", "link opens with the referrer");
      expect(await row("ZAM/1").getByRole("button", { name: "Generuj etykietę" }).isDisabled(), "a second label allowed");
      const [label] = rows(host, "SELECT tracking_number, label_pdf_path, carrier, cost FROM shipping_labels WHERE order_id = ?", ODD_ORDER);
      expect(label.tracking_number === "STUB-A&B#1234" && label.label_pdf_path === null && label.carrier === "dpd" && label.cost === null, JSON.stringify(label));
      await camera.shoot(page, "label-made");
    });

    await t.step("a batch labels the selected orders and says how many", async () => {
      await closeToasts();
      await row("ZAM/3").getByRole("checkbox").check();
      await row("ZAM/4").getByRole("checkbox").check();
      await page.getByRole("button", { name: "Etykiety zbiorczo (2)" }).click();
      await dialog().getByText("Wygenerować etykiety dla 2 zamówień?").waitFor();
      await dialog().getByLabel("Przewoźnik").selectOption("dhl");
      await dialog().getByRole("button", { name: "Generuj (2)" }).click();
      await toast("Etykiety wygenerowane: 2/2").waitFor();
      await dialog().getByTestId("batch-progress").getByText("Udane: 2").waitFor();
      await camera.shoot(page, "batch-done");
      await dialog().getByRole("button", { name: "Zamknij" }).first().click();
      expect(rows(host, "SELECT COUNT(*) AS n FROM shipping_labels WHERE carrier = 'dhl' AND user_id = ?", admin.id)[0].n === 2, "two dhl labels");
    });

    await t.step("the address check lists a blank street as missing", async () => {
      await row("ZAM/2").getByRole("button", { name: "Sprawdź adres" }).click();
      await dialog().getByText("Adres niekompletny — brakujące pola:").waitFor();
      expect((await dialog().getByRole("listitem").allInnerTexts()).join() === "Ulica", "missing fields");
      await camera.shoot(page, "address-incomplete");
      await dialog().getByRole("button", { name: "Zamknij" }).first().click();
      await row("ZAM/1").getByRole("button", { name: "Sprawdź adres" }).click();
      await dialog().getByText("Adres kompletny i poprawny").waitFor();
      await dialog().getByRole("button", { name: "Zamknij" }).first().click();
    });

    await t.step("the cost report takes the whole last day and passes both checks", async () => {
      await page.getByRole("tab", { name: "Raport kosztów" }).click();
      await page.getByLabel("Przewoźnik").selectOption("inpost");
      // The dates are typed as the Polish interface writes them, whatever the browser's own locale.
      const from = page.getByLabel("Od dnia");
      expect((await from.getAttribute("placeholder")) === "dd.mm.rrrr", `the date's pattern ${await from.getAttribute("placeholder")}`);
      await from.fill("01.05.2026");
      await page.getByLabel("Do dnia").fill("31.05.2026");
      // Every filter stands on the row's one line: the customer's label beside its controls.
      const middles = await page.locator(".mp-status-actions").first().evaluate((row) =>
        [...row.querySelectorAll(":scope > *, .searchable-select > *")].filter((el) => !el.classList.contains("searchable-select"))
          .map((el) => { const r = el.getBoundingClientRect(); return Math.round(r.top + r.height / 2); }));
      expect(Math.max(...middles) - Math.min(...middles) <= 4, `the filters' middles ${middles.join(", ")}`);
      await page.getByRole("button", { name: "Generuj raport" }).click();
      const report = page.getByTestId("cost-report");
      await report.getByRole("cell", { name: "InPost" }).waitFor();
      const text = await report.innerText();
      expect(/InPost\s+1\s+12,50\szł/.test(text) && !text.includes("19,75"), text);
      await checkScreen(page, "cost-report", {
        camera,
        reach: async (p) => {
          await p.getByRole("tab", { name: /Raport kosztów|Cost report|Kostenbericht/ }).click();
          await p.getByRole("button", { name: /Generuj raport|Generate report|Bericht erstellen/ }).click();
          await p.getByTestId("cost-report").waitFor();
        },
      });
    });

    await t.step("the search finds an order beyond the first page, and the report's customer is searched as typed", async () => {
      // Sixty newer orders push the seeded ones off the first page of 50.
      withDb(host.dbPath, (db) => {
        const add = db.prepare("INSERT INTO orders (id, user_id, order_number, customer_name, created_at) VALUES (?, ?, ?, ?, ?)");
        db.transaction(() => {
          for (let i = 0; i < 60; i++) add.run(randomUUID(), admin.id, `HURT/${i}`, `Hurtownia ${i}`, `2099-01-01T00:00:${String(i).padStart(2, "0")}.000Z`);
        })();
      });
      await page.reload();
      await page.getByRole("tab", { name: "Zamówienia" }).click();
      await row("HURT/59").waitFor();
      expect(await row("ZAM/2").count() === 0, "a seeded order is still on the first page");
      await page.locator(".search-input").fill("KOWALSKI");
      await row("ZAM/2").waitFor();
      await until(async () => (await page.locator("tbody").getByRole("row").count()) === 1, "only Jan Kowalski's order found");
      await checkScreen(page, "orders-search", {
        camera,
        reach: async (p) => {
          await p.locator(".search-input").fill("KOWALSKI");
          await p.getByRole("row").filter({ hasText: "ZAM/2" }).waitFor();
        },
      });
      await page.locator(".search-input").fill("");
      await page.getByRole("tab", { name: "Raport kosztów" }).click();
      await page.getByLabel("Klient: Szukaj").fill("ewa");
      await page.locator("select[name=customer]").selectOption({ label: "Ewa Lis" });
      await page.getByRole("button", { name: "Generuj raport" }).click();
      const report = page.getByTestId("cost-report");
      await report.getByRole("cell", { name: "DHL" }).waitFor();
      const text = await report.innerText();
      expect(/InPost\s+2\s+19,75\szł/.test(text) && /DHL\s+2\s+0,00\szł/.test(text), text);
      await camera.shoot(page, "cost-report-customer");
    });

    await t.step("a search the host cannot read clears the rows and says so in words", async () => {
      await page.getByRole("tab", { name: "Zamówienia" }).click();
      const box = page.locator(".search-input");
      await checkRefusedSearch(page, { box, rows: page.locator(".mp-page tbody tr"), typed: "kowalski" });
      await camera.shoot(page, "orders-search-refused");
      await box.fill("kowalski");
      await row("ZAM/2").waitFor();
    });

    await t.step("a viewer sees the orders with the label and batch buttons disabled", async () => {
      const next = await browser.context.newPage();
      await page.close();
      const own = (db, user) => db.prepare("INSERT INTO orders (id, user_id, order_number, customer_name) VALUES (?, ?, 'ZAM/3', 'Ewa Lis')").run(randomUUID(), user.id);
      ({ page } = await signIn(host, browser, { role: "viewer", page: next, seed: own, path: "/shipping" }));
      await row("ZAM/3").waitFor();
      expect(await row("ZAM/3").getByRole("button", { name: "Generuj etykietę" }).isDisabled(), "label enabled for a viewer");
      await row("ZAM/3").getByRole("checkbox").check();
      expect(await page.getByRole("button", { name: "Etykiety zbiorczo (1)" }).isDisabled(), "batch enabled for a viewer");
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
