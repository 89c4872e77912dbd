// Browser flows of the stock page: a sale from stock with its figures, documents,
// movement and contact counters; a quantity beyond the stock refused; the movements
// tab naming items and warehouses and saying each type in the interface's language,
// and an item's history; a row's shelf shown and edited in one place; a
// warehouse of a stored type the list lacks renamed and kept; a partial transfer
// refused and a whole one made. Every step checks the screen and the database.
import { randomUUID } from "node:crypto";
import {
  builtAssetsArgs, checkScreen, expect, expectRefusedField, launchChromium, screenshots, signIn, startHeadless, suite, switchLanguage, until, withDb,
} from "../support/harness.mjs";

const camera = screenshots("stock");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

async function shot(page, screen, reach) {
  for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  await checkScreen(page, screen, { camera, reach });
}

function seed(db, adminId) {
  db.transaction(() => {
    db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-vase', ?, 'Wazon Duży')").run(adminId);
    db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-hook', ?, 'Hak ścienny')").run(adminId);
    const source = db.prepare("SELECT id FROM warehouses WHERE user_id = ? AND type = 'finished'").get(adminId).id;
    db.prepare("INSERT INTO stock (id, user_id, model_id, quantity, unit_cost, unit_price, shelf_location, warehouse_id) VALUES ('s-vase', ?, 'm-vase', 5, 10, 123, 'REGAL A', ?)").run(adminId, source);
    db.prepare("INSERT INTO stock (id, user_id, model_id, quantity, unit_cost, unit_price, shelf_location, warehouse_id) VALUES ('s-hook', ?, 'm-hook', 4, 2, 9.5, 'Półka 2', ?)").run(adminId, source);
    db.prepare("INSERT INTO movement_ledger (id, user_id, movement_type, item_id, quantity) VALUES (?, ?, 'production_output', 'm-vase', 5)").run(randomUUID(), adminId);
    db.prepare("INSERT INTO contacts (id, user_id, company_name, nip, city) VALUES ('c-acme', ?, 'Acme Sp. z o.o.', '5260250274', 'Kraków')").run(adminId);
    db.prepare("INSERT INTO warehouses (id, user_id, name, type, description, is_default) VALUES ('w-vault', ?, 'Filament Vault', 'material', 'Regały A-D', 0)").run(adminId);
    db.prepare("INSERT INTO filaments (id, user_id, name, material, weight_initial_g, weight_current_g) VALUES ('f-pla', ?, 'PLA Czarny', 'PLA', 1000, 988)").run(adminId);
    db.prepare("INSERT INTO movement_ledger (id, user_id, movement_type, item_id, quantity) VALUES (?, ?, 'consumption', 'f-pla', 12)").run(randomUUID(), adminId);
    db.prepare("INSERT INTO movement_ledger (id, user_id, movement_type, item_id, quantity, source_warehouse_id, dest_warehouse_id) VALUES (?, ?, 'transfer', 'm-hook', 1, ?, 'w-vault')")
      .run(randomUUID(), adminId, source);
  })();
}

async function main() {
  const t = suite("stock");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  let page;
  let admin;
  let dialog;
  const stockRow = (text) => page.getByTestId("stock-list").locator("tbody tr").filter({ hasText: text });
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const openSale = async (p) => {
    await p.getByTestId("stock-list").locator("tbody tr").filter({ hasText: "Wazon Duży" }).getByRole("button", { name: /Sprzedaj|Sell|Verkaufen/ }).click();
    await p.getByRole("dialog").locator("input[name=quantity]").waitFor();
  };
  try {
    await t.step("the administrator signs in and sees the stock list", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/stock" }));
      dialog = page.getByRole("dialog");
      await stockRow("Wazon Duży").waitFor();
      await page.locator(".stock-search").fill("regal a");
      await until(async () => (await page.getByTestId("stock-list").locator("tbody tr").count()) === 1, "one row found by its location");
      await page.locator(".stock-search").fill("");
      await shot(page, "stock-list", async (p) => p.getByTestId("stock-list").locator("tbody tr").first().waitFor());
    });

    await t.step("the stock page keeps its own address, so the top bar shows the breadcrumb, also after a reload", async () => {
      for (const when of ["opened", "reloaded"]) {
        if (when === "reloaded") await page.reload();
        await stockRow("Wazon Duży").waitFor();
        const hash = new URL(page.url()).hash;
        expect(hash === "#/stock", `${when}: the address is ${hash}`);
        const crumb = page.getByTestId("breadcrumb");
        await crumb.waitFor();
        const text = (await crumb.innerText()).replace(/\s+/g, " ");
        expect(text.includes("Start Magazyn Magazyn"), `${when}: the breadcrumb reads ${text}`);
      }
    });

    await t.step("a quantity beyond the stock is refused in the dialog and nothing is written", async () => {
      await openSale(page);
      await dialog.locator("input[name=quantity]").fill("9");
      await dialog.getByRole("button", { name: "Sprzedaj" }).click();
      await dialog.getByRole("alert").filter({ hasText: "Podaj liczbę całkowitą od 1 do stanu magazynowego" }).waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM sales")[0].n === 0, "a sale was written");
      await dialog.getByRole("button", { name: "Anuluj" }).click();
    });

    await t.step("selling 2 of 5 to a contact at 123.00 with 23 % VAT", async () => {
      await openSale(page);
      await dialog.locator("input[name=quantity]").fill("2");
      await dialog.locator("select[name=contact]").selectOption({ label: "Acme Sp. z o.o." });
      expect(await dialog.locator("input[name=customer]").inputValue() === "Acme Sp. z o.o.", "the contact did not fill the customer");
      await until(async () => (await dialog.locator("[data-figure=net]").textContent())?.includes("200,00"), "the net figure 200,00");
      expect((await dialog.locator("[data-figure=total]").textContent()).includes("246,00"), "the total is not 246,00");
      expect((await dialog.locator("[data-figure=vat]").textContent()).includes("46,00"), "the VAT is not 46,00");
      await shot(page, "sell-dialog", async (p) => {
        await p.getByTestId("stock-list").locator("tbody tr").first().waitFor();
        await openSale(p);
        await p.getByRole("dialog").locator("input[name=quantity]").fill("2");
      });
      await dialog.locator("input[name=quantity]").fill("2");
      await dialog.locator("select[name=contact]").selectOption({ label: "Acme Sp. z o.o." });
      await dialog.getByRole("button", { name: "Sprzedaj" }).click();
      await toast("Sprzedaż zapisana, wystawiono WZ i fakturę").waitFor();
      await stockRow("Wazon Duży").filter({ hasText: "REGAL A" }).locator("td.num").first().filter({ hasText: /^3$/ }).waitFor();
      const [s] = rows(host, "SELECT id, quantity, total_price, net_price, vat_amount, contact_id, customer_name FROM sales WHERE user_id = ?", admin.id);
      expect(s.quantity === 2 && s.total_price === 246 && s.net_price === 200 && s.vat_amount === 46 && s.contact_id === "c-acme", JSON.stringify(s));
      expect(rows(host, "SELECT quantity FROM stock WHERE id = 's-vase'")[0].quantity === 3, "the stock was not lowered to 3");
      const docs = rows(host, "SELECT doc_type, counterparty_nip, total_gross FROM documents WHERE sale_id = ? ORDER BY doc_type DESC", s.id);
      expect(JSON.stringify(docs) === JSON.stringify([{ doc_type: "WZ", counterparty_nip: "5260250274", total_gross: 246 }, { doc_type: "FV", counterparty_nip: "5260250274", total_gross: 246 }]), JSON.stringify(docs));
      const moves = rows(host, "SELECT quantity, document_ref FROM movement_ledger WHERE movement_type = 'sale'");
      expect(moves.length === 1 && moves[0].quantity === 2 && moves[0].document_ref === s.id, JSON.stringify(moves));
      expect(rows(host, "SELECT total_orders, total_revenue FROM contacts WHERE id = 'c-acme'")[0].total_revenue === 246, "the contact's revenue did not rise");
    });

    await t.step("the movements tab names each item and warehouse and says each type in the interface's language; the stored rows keep ids and keys", async () => {
      await page.getByRole("tab", { name: "Ruchy" }).click();
      const list = page.getByTestId("movement-list");
      const line = (type) => list.locator("tbody tr").filter({ has: page.getByRole("cell", { name: type, exact: true }) });
      await line("Sprzedaż").waitFor();
      await shot(page, "movements", async (p) => p.getByTestId("movement-list").locator("tbody tr").first().waitFor());
      // Type, item, and the two warehouses of each movement, as the list shows them.
      const shown = async (type) => {
        const cells = (await line(type).first().getByRole("cell").allInnerTexts()).map((c) => c.trim());
        return [cells[1], cells[2], cells[4], cells[5]];
      };
      const words = {
        pl: { sale: "Sprzedaż", consumption: "Zużycie", transfer: "Przesunięcie", production_output: "Produkcja" },
        en: { sale: "Sale", consumption: "Consumption", transfer: "Transfer", production_output: "Production output" },
        de: { sale: "Verkauf", consumption: "Verbrauch", transfer: "Umlagerung", production_output: "Produktionsausstoß" },
      };
      for (const language of ["en", "de", "pl"]) {
        await switchLanguage(page, language);
        const w = words[language];
        await line(w.sale).waitFor();
        const seen = [await shown(w.sale), await shown(w.consumption), await shown(w.transfer), await shown(w.production_output)];
        const expected = [
          [w.sale, "Wazon Duży", "—", "—"], [w.consumption, "PLA Czarny", "—", "—"],
          [w.transfer, "Hak ścienny", "Gotowe produkty", "Filament Vault"], [w.production_output, "Wazon Duży", "—", "—"],
        ];
        expect(JSON.stringify(seen) === JSON.stringify(expected), `${language}: ${JSON.stringify(seen)}`);
        const text = await list.innerText();
        expect(!["m-vase", "m-hook", "f-pla", "w-vault"].some((id) => text.includes(id)), `${language}: an id on screen: ${text}`);
      }
      const stored = rows(host, "SELECT movement_type, item_id, source_warehouse_id IS NOT NULL AS from_warehouse, dest_warehouse_id FROM movement_ledger ORDER BY movement_type");
      expect(JSON.stringify(stored) === JSON.stringify([
        { movement_type: "consumption", item_id: "f-pla", from_warehouse: 0, dest_warehouse_id: null },
        { movement_type: "production_output", item_id: "m-vase", from_warehouse: 0, dest_warehouse_id: null },
        { movement_type: "sale", item_id: "m-vase", from_warehouse: 0, dest_warehouse_id: null },
        { movement_type: "transfer", item_id: "m-hook", from_warehouse: 1, dest_warehouse_id: "w-vault" },
      ]), JSON.stringify(stored));
      await line("Sprzedaż").getByRole("button", { name: "Wazon Duży" }).click();
      await page.getByRole("heading", { name: "Historia pozycji: Wazon Duży" }).waitFor();
      await until(async () => (await page.getByTestId("running-balance").textContent())?.includes("3,00"), "the balance 3,00");
      await page.getByRole("button", { name: "Wstecz" }).click();
      await line("Sprzedaż").waitFor();
    });

    await t.step("the shelf a row was put on is the location the list shows, and the edit changes that one place", async () => {
      await page.getByRole("tab", { name: "Stan magazynowy" }).click();
      await stockRow("Wazon Duży").getByRole("button", { name: "Edytuj pozycję" }).click();
      const shelf = dialog.locator("input[name=shelf_location]");
      await until(async () => (await shelf.inputValue()) === "REGAL A", "the stored shelf in the form");
      await shelf.fill("A1-03");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await until(() => rows(host, "SELECT shelf_location FROM stock WHERE id = 's-vase'")[0].shelf_location === "A1-03", "the shelf stored");
      await stockRow("Wazon Duży").filter({ hasText: "A1-03" }).waitFor();
    });

    await t.step("a warehouse of a type the list lacks opens with it, keeps it when renamed; a refused name is the field marked", async () => {
      await page.getByRole("tab", { name: "Magazyny" }).click();
      const vault = page.locator("tbody tr").filter({ hasText: "Filament Vault" });
      await vault.getByRole("button", { name: "Edytuj magazyn" }).click();
      const type = dialog.locator("select[name=type]");
      await until(async () => (await type.locator("option:checked").innerText()) === "Materiały", "the stored type chosen");
      await dialog.locator("input[name=name]").fill("Filament Vault A");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await until(() => rows(host, "SELECT name FROM warehouses WHERE id = 'w-vault'")[0].name === "Filament Vault A", "the rename stored");
      expect(rows(host, "SELECT type FROM warehouses WHERE id = 'w-vault'")[0].type === "material", "the stored type was replaced");
      await page.getByRole("button", { name: "Nowy magazyn" }).click();
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await expectRefusedField(dialog, "name", "Podaj nazwę magazynu");
      expect((await dialog.locator("select[name=type]").getAttribute("aria-invalid")) === null, "the type field marked for a missing name");
      await dialog.getByRole("button", { name: "Anuluj" }).click();
    });

    await t.step("a partial transfer is refused with its reason, a whole one moves the row", async () => {
      await page.getByRole("tab", { name: "Magazyny" }).click();
      await page.getByRole("button", { name: "Przesuń towar" }).click();
      await dialog.locator("select[name=row]").selectOption({ label: "Hak ścienny (4) — Gotowe produkty" });
      await dialog.locator("select[name=target]").selectOption({ label: "Surowce" });
      await dialog.locator("input[name=quantity]").fill("2");
      await dialog.getByRole("button", { name: "Potwierdź" }).click();
      await dialog.getByRole("alert").filter({ hasText: "Można przesunąć tylko całą ilość" }).waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM stock_transfers")[0].n === 0, "a partial transfer was written");
      await dialog.locator("input[name=quantity]").fill("4");
      await dialog.getByRole("button", { name: "Potwierdź" }).click();
      await page.getByRole("region", { name: "Ostatnie przesunięcia" }).filter({ hasText: "Gotowe produkty → Surowce" }).waitFor();
      const [moved] = rows(host, "SELECT s.quantity, s.unit_cost, s.unit_price, w.name FROM stock s JOIN warehouses w ON w.id = s.warehouse_id WHERE s.model_id = 'm-hook'");
      expect(moved.quantity === 4 && moved.unit_cost === 2 && moved.unit_price === 9.5 && moved.name === "Surowce", JSON.stringify(moved));
      await shot(page, "warehouses", async (p) => p.getByRole("region").first().waitFor());
    });
  } finally {
    await browser.close();
    await host.stop();
  }
  t.finish(8);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
