// Browser flows of the sales desk: an order for a VIP customer with its edit, recurring
// template, generation, print job and bulk status change; the orders workbook read back,
// and a page's export imported again adding nothing;
// contacts added, searched and anonymised; a sale corrected; a viewer without write actions.
// Every step checks the screen and the database.
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { randomUUID } from "node:crypto";
import {
  builtAssetsArgs, expectOneSelectionBar, expectRefusedField, checkScreen, checkSearchChords, expect, launchChromium, requireFromInterface, screenshots, signIn, startHeadless, suite, until, watchFirstValue, withDb, pasteInto,
} from "../support/harness.mjs";
import { sheetCells } from "../support/sheetFiles.mjs";

const ANON_ID = "3f9c2a1b-0000-4000-8000-00000000e2e0";
const camera = screenshots("sales-desk");

const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const run = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).run(...params));

// Both passes (language, accessibility) in the three languages and both themes, pictured.
// Notices of earlier actions were written in the language of their moment: they are closed first.
async function shot(page, screen, reach) {
  for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  await checkScreen(page, screen, { camera, reach });
}

function seed(db, adminId) {
  db.transaction(() => {
    const vip = "c-vip-e2e";
    db.prepare("INSERT INTO contacts (id, user_id, company_name, city) VALUES (?, ?, 'Złota Firma', 'Kraków')").run(vip, adminId);
    db.prepare("INSERT INTO customer_scores (id, contact_id, user_id, score, tier) VALUES (?, ?, ?, 88, 'vip')").run(randomUUID(), vip, adminId);
    db.prepare("INSERT INTO contacts (id, user_id, contact_name, city, email) VALUES (?, ?, 'Anna Warszawska', 'Warszawa', 'anna@example.com')").run(ANON_ID, adminId);
    db.prepare("INSERT INTO contacts (id, user_id, company_name, tags) VALUES (?, ?, 'Serwis Druku', 'warsztat, b2b')").run(randomUUID(), adminId);
    db.prepare("INSERT INTO contacts (id, user_id, company_name, city) VALUES (?, ?, 'Inna Firma', 'Gdańsk')").run(randomUUID(), adminId);
    db.prepare("INSERT INTO orders (id, user_id, customer_name, contact_id, customer_contact, total_amount) VALUES (?, ?, 'Anna Warszawska', ?, '+48 600 000 000', 50)")
      .run("o-anon-e2e", adminId, ANON_ID);
    db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-e2e', ?, 'Wazon')").run(adminId);
    db.prepare(`INSERT INTO sales (id, user_id, model_id, customer_name, quantity, unit_price, total_price, unit_cost, total_cost, profit,
      vat_rate, net_price, vat_amount, gross_price, margin_percent, sold_at) VALUES ('s-e2e', ?, 'm-e2e', 'Sklep', 3, 20, 60, 10, 30, 30, 23, 48.78, 11.22, 60, 50, ?)`)
      .run(adminId, "2026-05-01T10:00:00.000Z");
  })();
}

async function main() {
  const t = suite("sales-desk");
  const work = mkdtempSync(join(tmpdir(), "quorvane-sales-e2e-"));
  const answers = join(work, "dialog-answers.json");
  const ordersFile = join(work, "orders.xlsx");
  const importFile = join(work, "import.xlsx");
  writeFileSync(answers, JSON.stringify([{ kind: "save", path: ordersFile }, { kind: "open", path: importFile }]));
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  let page;
  let admin;
  let dialog;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const orderRow = (text) => page.locator(".sales-page tbody tr").filter({ hasText: text });
  try {
    await t.step("the administrator signs in and reaches the orders page", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/orders" }));
      dialog = page.getByRole("dialog");
      await orderRow("Anna Warszawska").waitFor();
      await shot(page, "orders-list");
    });

    await t.step("Ctrl+K on the orders page searches in its dialog, not in the page's box; Ctrl+F focuses the box", async () => {
      await checkSearchChords(page, { query: "warsz", finds: "Anna Warszawska" });
    });

    await t.step("a blank customer or a negative amount is refused beside its field, the dialog kept, nothing written", async () => {
      await page.getByRole("button", { name: "Nowe zamówienie" }).click();
      await dialog.locator("input[name=customer_name]").fill("   ");
      await dialog.locator("input[name=total_amount]").fill("99");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await expectRefusedField(dialog, "customer_name", "Podaj nazwę klienta");
      expect(await dialog.locator("input[name=total_amount]").inputValue() === "99", "the dialog lost the typed amount");
      await dialog.locator("input[name=customer_name]").fill("Klient Testowy");
      await dialog.locator("input[name=total_amount]").fill("-50");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await expectRefusedField(dialog, "total_amount", "Kwota nie może być ujemna");
      expect((await dialog.locator("input[name=customer_name]").getAttribute("aria-invalid")) === null, "the corrected customer is still marked");
      await camera.shoot(page, "order-refused");
      expect(rows(host, "SELECT COUNT(*) AS n FROM orders WHERE user_id = ? AND id <> 'o-anon-e2e'", admin.id)[0].n === 0, "an order was written");
      await page.keyboard.press("Escape");
    });

    await t.step("an order for a VIP contact takes the discount as it is typed and is stored discounted", async () => {
      // The dialog as a user fills it; the language passes reach it again after each reload.
      const fill = async (p) => {
        const d = p.getByRole("dialog");
        if (!(await d.count())) await p.locator(".page-header .btn-primary").click();
        await d.locator("select[name=contact_id]").selectOption({ label: "Złota Firma" });
        await d.locator("input[name=order_number]").fill("ZAM/1");
        await d.locator("input[name=total_amount]").fill("200");
        await d.getByTestId("vip-final").waitFor();
      };
      await fill(page);
      expect(await dialog.locator("input[name=customer_name]").inputValue() === "Złota Firma", "the contact did not fill the customer");
      await dialog.getByTestId("vip-pill").filter({ hasText: "VIP -10%" }).waitFor();
      await until(async () => (await dialog.getByTestId("vip-final").textContent())?.includes("180,00"), "the final amount 180,00");
      await shot(page, "order-dialog-vip", fill);
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await orderRow("ZAM/1").waitFor();
      const [o] = rows(host, "SELECT total_amount, vip_discount_applied, notes, contact_id FROM orders WHERE order_number = 'ZAM/1'");
      expect(o.total_amount === 180 && o.vip_discount_applied === 10 && o.notes === "[VIP:-10%]" && o.contact_id === "c-vip-e2e", JSON.stringify(o));
      await orderRow("ZAM/1").filter({ hasText: "-10%" }).waitFor();
      // The row carries its contact's VIP mark, read with the page; a contact no longer VIP loses it.
      await orderRow("ZAM/1").locator(".pill-vip", { hasText: "VIP -10%" }).waitFor();
      const setTier = (tier) => withDb(host.dbPath, (db) => db.transaction(() => db.prepare("UPDATE customer_scores SET tier = ? WHERE contact_id = 'c-vip-e2e'").run(tier))());
      setTier("standard");
      await page.reload();
      await orderRow("ZAM/1").filter({ hasText: "-10%" }).waitFor();
      expect(await orderRow("ZAM/1").locator(".pill-vip", { hasText: "VIP -10%" }).count() === 0, "a standard contact's order is marked VIP");
      setTier("vip");
      await page.reload();
      await orderRow("ZAM/1").locator(".pill-vip", { hasText: "VIP -10%" }).waitFor();
    });

    await t.step("editing the VIP order shows 200 again and a save keeps 180", async () => {
      const firstAmount = await watchFirstValue(page, "[role=dialog] input[name=total_amount]");
      await orderRow("ZAM/1").getByRole("button", { name: "Edytuj zamówienie" }).click();
      expect((await firstAmount()) === "200", "the form's first frame did not show the amount before discount");
      expect(await dialog.locator("input[name=total_amount]").inputValue() === "200", "the form did not show the amount before discount");
      await dialog.locator("select[name=priority]").selectOption("urgent");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await orderRow("Pilny").waitFor();
      const [o] = rows(host, "SELECT total_amount, vip_discount_applied, priority FROM orders WHERE order_number = 'ZAM/1'");
      expect(o.total_amount === 180 && o.vip_discount_applied === 10 && o.priority === "urgent", JSON.stringify(o));
    });

    await t.step("a print job from the new order is queued and moves the order on", async () => {
      await orderRow("ZAM/1").getByRole("button", { name: "Utwórz zlecenie druku" }).click();
      await orderRow("ZAM/1").filter({ hasText: "W realizacji" }).waitFor();
      const [o] = rows(host, "SELECT id, status FROM orders WHERE order_number = 'ZAM/1'");
      const jobs = rows(host, "SELECT status, quantity, notes, order_id FROM print_jobs WHERE order_id = ?", o.id);
      expect(jobs.length === 1 && jobs[0].status === "queued" && jobs[0].notes === `order_id: ${o.id} | Złota Firma | ZAM/1`, JSON.stringify(jobs));
    });

    await t.step("making it recurring stores a template with its item, and generate now makes the next order", async () => {
      await orderRow("ZAM/1").getByRole("button", { name: "Ustaw jako cykliczne" }).click();
      const item = dialog.getByTestId("recurring-item");
      await item.first().waitFor();
      expect(await item.locator("input[type=number]").nth(1).inputValue() === "180", "the item did not start at the order's amount");
      await dialog.locator("select[name=frequency]").selectOption("weekly");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      const [tpl] = rows(host, "SELECT id, frequency, contact_id, notify_days_before, notes, status FROM recurring_orders WHERE user_id = ?", admin.id);
      expect(tpl && tpl.frequency === "weekly" && tpl.contact_id === "c-vip-e2e" && tpl.notify_days_before === 3, JSON.stringify(tpl));
      expect(tpl.notes === '<!--ITEMS:[{"model_id":null,"quantity":1,"unit_price":180}]-->', tpl.notes);

      await page.getByRole("tab", { name: "Cykliczne" }).click();
      await page.getByTestId("recurring-tab").waitFor();
      await page.getByTestId("upcoming-list").filter({ hasText: "Złota Firma" }).waitFor();
      await page.getByRole("button", { name: "Wygeneruj teraz kolejne zamówienie" }).click();
      const generatedCell = page.getByTestId("recurring-tab").locator("tbody tr").filter({ hasText: "Złota Firma" }).locator("td").nth(3);
      await until(async () => (await generatedCell.textContent()) === "1", "the generated count 1");
      await shot(page, "recurring-tab");
      const generated = rows(host, "SELECT customer_name, total_amount, status FROM orders WHERE notes = ?", `Auto-generated from recurring order ${tpl.id}`);
      expect(generated.length === 1 && generated[0].customer_name === "Złota Firma" && generated[0].total_amount === 180, JSON.stringify(generated));
      expect(rows(host, "SELECT total_generated FROM recurring_orders WHERE id = ?", tpl.id)[0].total_generated === 1, "the template was not advanced");
    });

    await t.step("a bulk status change moves every selected order", async () => {
      await page.getByRole("tab", { name: "Zamówienia" }).click();
      await orderRow("ZAM/1").waitFor();
      await page.locator(".sales-page thead input[type=checkbox]").check();
      await expectOneSelectionBar(page, 3);
      await page.getByTestId("bulk-status").selectOption("ready");
      await page.getByRole("button", { name: "Zmień status" }).click();
      // The page reloads its rows and clears the selection meanwhile: the result still shows.
      await toast("Wykonano: 3").waitFor();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM orders WHERE user_id = ? AND status <> 'ready'", admin.id)[0].n === 0, "every order ready");
      const audited = await until(() => {
        const n = rows(host, "SELECT COUNT(*) AS n FROM audit_log WHERE module = 'orders' AND operation = 'update'")[0].n;
        return n === 3 && n;
      }, "an audit entry per changed order");
      expect(audited === 3, "audit entries");
      await orderRow("ZAM/1").filter({ hasText: "Gotowe" }).waitFor();
    });

    await t.step("the export writes the loaded page to the chosen file", async () => {
      await page.getByRole("button", { name: "Eksport do Excela" }).click();
      await until(() => existsSync(ordersFile), "the workbook");
      const ExcelJS = requireFromInterface("exceljs");
      const book = new ExcelJS.Workbook();
      await until(async () => {
        try {
          await book.xlsx.readFile(ordersFile);
          return true;
        } catch {
          return false;
        }
      }, "a readable workbook");
      const sheet = book.worksheets[0];
      const header = sheet.getRow(1).values.slice(1);
      expect(sheet.name === "Zamówienia", sheet.name);
      expect(JSON.stringify(header) === JSON.stringify(["Numer", "Klient", "Kontakt klienta", "Status", "Priorytet", "Kwota", "Rabat VIP", "Termin", "Notatki"]), JSON.stringify(header));
      const values = [];
      sheet.eachRow((row, n) => n > 1 && values.push(row.values.slice(1)));
      const vipLine = values.find((v) => v[0] === "ZAM/1");
      expect(values.length === 3 && vipLine && vipLine[5] === 180 && vipLine[6] === "10%" && vipLine[3] === "Gotowe", JSON.stringify(values));
    });

    await t.step("a workbook import adds its valid rows in PLN and the list shows them", async () => {
      const ExcelJS = requireFromInterface("exceljs");
      const book = new ExcelJS.Workbook();
      const sheet = book.addWorksheet("Zamówienia");
      sheet.addRow(["Numer", "Klient", "Status", "Wartość"]);
      sheet.addRow(["IMP/1", "Import Sp. z o.o.", "in_progress", 120.5]);
      sheet.addRow(["IMP/2", "", "new", 10]);
      await book.xlsx.writeFile(importFile);
      await page.getByRole("button", { name: "Importuj" }).click();
      await toast("Zaimportowano: 1").waitFor();
      await orderRow("IMP/1").filter({ hasText: "W realizacji" }).waitFor();
      const imported = rows(host, "SELECT customer_name, total_amount, status, currency, contact_id FROM orders WHERE order_number LIKE 'IMP/%'");
      expect(JSON.stringify(imported) === JSON.stringify([{ customer_name: "Import Sp. z o.o.", total_amount: 120.5, status: "in_progress", currency: "PLN", contact_id: null }]), JSON.stringify(imported));
    });

    await t.step("the search finds an order beyond the first page, and the pager reaches it too", async () => {
      // Sixty newer orders push every earlier one off the first page of 50.
      withDb(host.dbPath, (db) => {
        const add = db.prepare("INSERT INTO orders (id, user_id, order_number, customer_name, created_at) VALUES (?, ?, ?, ?, ?)");
        db.transaction(() => {
          for (let i = 0; i < 60; i++) add.run(randomUUID(), admin.id, `HURT/${i}`, `Hurtownia ${i}`, `2099-01-01 00:00:${String(i).padStart(2, "0")}`);
        })();
      });
      await page.reload();
      await orderRow("Hurtownia 59").waitFor();
      expect(await orderRow("IMP/1").count() === 0, "the imported order is still on the first page");
      await page.locator(".search-input").fill("imp/");
      await orderRow("IMP/1").waitFor();
      await until(async () => (await page.locator(".sales-page tbody tr").count()) === 1, "only the imported order found");
      await shot(page, "orders-search-beyond-page");
      await page.locator(".search-input").fill("hurtownia");
      await orderRow("Hurtownia 59").waitFor();
      await page.getByRole("button", { name: "Następna strona" }).click();
      await orderRow("Hurtownia 9").waitFor();
      await until(async () => (await page.locator(".sales-page tbody tr").count()) === 10, "the ten older matches on page 2");
      await page.locator(".search-input").fill("");
      await page.getByRole("button", { name: "Następna strona" }).click();
      await orderRow("IMP/1").waitFor();
      await shot(page, "orders-second-page");
    });

    await t.step("the loaded page's export imported again adds no order and says how many it skipped; removed orders come back whole", async () => {
      withDb(host.dbPath, (db) => {
        const set = db.prepare("UPDATE orders SET status = ?, priority = ?, customer_contact = ?, total_amount = ?, due_date = ?, notes = ? WHERE user_id = ? AND order_number = ?");
        db.transaction(() => {
          set.run("ready", "urgent", "biuro@hurt.pl", 250.5, "2026-07-01", "paleta", admin.id, "HURT/59");
          set.run("in_progress", "high", null, 12, null, null, admin.id, "HURT/58");
          set.run("cancelled", "low", "+48 600 100 200", 0, "2026-08-15", null, admin.id, "HURT/57");
        })();
      });
      await page.reload();
      await orderRow("Hurtownia 59").filter({ hasText: "Gotowe" }).waitFor();
      const count = () => rows(host, "SELECT COUNT(*) AS n FROM orders WHERE user_id = ?", admin.id)[0].n;
      const total = count();
      const again = join(work, "orders-again.xlsx");
      writeFileSync(answers, JSON.stringify([{ kind: "save", path: again }]));
      await page.getByRole("button", { name: "Eksport do Excela" }).click();
      await until(async () => { try { return (await sheetCells(again)).rows.length === 51; } catch { return false; } }, "the page of 50 orders exported");
      const importAgain = async () => {
        for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
        writeFileSync(answers, JSON.stringify([{ kind: "open", path: again }]));
        await page.getByRole("button", { name: "Importuj" }).click();
      };
      await importAgain();
      await toast("Zaimportowano: 0. Pominięto: 50.").waitFor();
      expect(count() === total, `the second import made ${count()} orders of ${total}`);
      const doubled = rows(host, "SELECT order_number, COUNT(*) AS n FROM orders WHERE user_id = ? AND order_number IS NOT NULL GROUP BY order_number HAVING n > 1", admin.id);
      expect(doubled.length === 0, JSON.stringify(doubled));
      await camera.shoot(page, "orders-imported-again");

      // The three orders removed come back from the sheet with every column it holds.
      const columns = "order_number, customer_name, customer_contact, status, priority, total_amount, due_date, notes";
      const removed = ["HURT/57", "HURT/58", "HURT/59"];
      const stored = () => rows(host, `SELECT ${columns} FROM orders WHERE user_id = ? AND order_number IN (?, ?, ?) ORDER BY order_number`, admin.id, ...removed);
      const before = stored();
      run(host, "DELETE FROM orders WHERE user_id = ? AND order_number IN (?, ?, ?)", admin.id, ...removed);
      await importAgain();
      await toast("Zaimportowano: 3. Pominięto: 47.").waitFor();
      expect(JSON.stringify(stored()) === JSON.stringify(before), `${JSON.stringify(stored())}\n${JSON.stringify(before)}`);
      expect(count() === total, `the import of the removed orders made ${count()} orders of ${total}`);
      // Imported now, they stand behind the orders dated 2099: the search finds them.
      await page.locator(".search-input").fill("hurt/59");
      await orderRow("HURT/59").filter({ hasText: "Gotowe" }).filter({ hasText: "Pilny" }).waitFor();
      await page.locator(".search-input").fill("");
    });

    await t.step("contacts: add one, search \"wars\", anonymise another with its orders", async () => {
      await page.goto(`${new URL(host.url).origin}/#/contacts`);
      await page.getByRole("button", { name: "Dodaj kontakt" }).click();
      await dialog.locator("input[name=company_name]").fill("Nowa Drukarnia");
      await dialog.locator("input[name=email]").fill("biuro@nowa.pl");
      // A tax number that is none goes onto no invoice: refused beside the field.
      await dialog.locator("input[name=nip]").fill("123");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await expectRefusedField(dialog, "nip", "NIP musi mieć 10 cyfr");
      expect(rows(host, "SELECT COUNT(*) AS n FROM contacts WHERE company_name = 'Nowa Drukarnia'")[0].n === 0, "a contact with NIP 123 was stored");
      await dialog.locator("input[name=nip]").fill("526-284-00-92");
      // The shipping page's address check needs the postal code: it is typed here.
      await dialog.locator("input[name=street]").fill("Długa 5");
      await dialog.getByLabel("Kod pocztowy").fill("80-001");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await page.locator(".sales-page tbody tr").filter({ hasText: "Nowa Drukarnia" }).waitFor();
      const [added] = rows(host, "SELECT email, country, type, nip, street, postal_code FROM contacts WHERE company_name = 'Nowa Drukarnia'");
      expect(added.email === "biuro@nowa.pl" && added.country === "Polska" && added.type === "customer" && added.nip === "526-284-00-92"
        && added.street === "Długa 5" && added.postal_code === "80-001", JSON.stringify(added));

      await page.locator(".search-input").fill("wars");
      await until(async () => (await page.locator(".sales-page tbody tr").count()) === 2, "two contacts found").catch(async (e) => {
        throw new Error(`${e.message}: ${JSON.stringify(await page.locator(".sales-page tbody tr").allTextContents())}`);
      });
      expect(await page.locator(".sales-page tbody tr").filter({ hasText: "Serwis Druku" }).count() === 1, "the tagged contact is missing");
      for (const box of await page.locator(".sales-page tbody tr input[type=checkbox]").all()) await box.check();
      await expectOneSelectionBar(page, 2, { clear: true });
      await shot(page, "contacts-search");
      await page.locator(".sales-page tbody tr").filter({ hasText: "Anna Warszawska" }).getByRole("button", { name: "Usuń i zanonimizuj" }).click();
      await page.getByRole("button", { name: "Anonimizuj dane" }).click();
      await toast("Dane zanonimizowane").waitFor();
      const [c] = rows(host, "SELECT company_name, contact_name, email, city FROM contacts WHERE id = ?", ANON_ID);
      expect(c.company_name === "ANONYMIZED_3F9C2A1B" && c.contact_name === "ANONYMIZED_3F9C2A1B" && c.email === null && c.city === null, JSON.stringify(c));
      const [o] = rows(host, "SELECT customer_name, customer_contact FROM orders WHERE id = 'o-anon-e2e'");
      expect(o.customer_name === "ANONYMIZED_3F9C2A1B" && o.customer_contact === null, JSON.stringify(o));
    });

    await t.step("contacts: pages of 50 with the account's count, a type filter and a search beyond the first page", async () => {
      // Sixty newer suppliers push the older contacts off the first page.
      withDb(host.dbPath, (db) => {
        const add = db.prepare("INSERT INTO contacts (id, user_id, type, company_name, city, street, created_at) VALUES (?, ?, 'supplier', ?, 'Łódź', 'Piotrkowska 1', ?)");
        db.transaction(() => {
          for (let i = 0; i < 60; i++) add.run(randomUUID(), admin.id, `Hurtownia ${i}`, `2099-01-01 00:00:${String(i).padStart(2, "0")}`);
        })();
      });
      await page.locator(".search-input").fill("");
      await page.reload();
      const contactRow = (text) => page.locator(".sales-page tbody tr").filter({ hasText: text });
      const shown = () => page.locator(".sales-page tbody tr").count();
      const pager = page.locator(".sales-page .table-pager-position");
      const [{ n: all }] = rows(host, "SELECT COUNT(*) AS n FROM contacts WHERE user_id = ?", admin.id);
      await contactRow("Hurtownia 59").waitFor();
      await until(async () => (await shown()) === 50 && (await pager.textContent()) === `1 / 2 (${all})`, `page 1 of ${all} contacts`);
      expect(await contactRow("Złota Firma").count() === 0, "an older contact is on the first page");
      await page.getByRole("button", { name: "Następna strona" }).click();
      await contactRow("Złota Firma").waitFor();
      await until(async () => (await shown()) === all - 50, `the ${all - 50} older contacts on page 2`);
      // The tiers come with their page: the row is never drawn without its tier.
      expect((await contactRow("Złota Firma").locator(".tier-pill").textContent()) === "VIP", "the VIP contact's tier on page 2");
      await shot(page, "contacts-second-page");

      // The form of a contact from page 2 shows what the list row does not hold.
      const firstStreet = await watchFirstValue(page, "[role=dialog] input[name=street]");
      await contactRow("Hurtownia 0").getByRole("button", { name: "Edytuj kontakt" }).click();
      expect((await firstStreet()) === "Piotrkowska 1", "the form's first frame did not show the contact's street");
      expect(await dialog.locator("input[name=street]").inputValue() === "Piotrkowska 1", "the form lost the contact's street");
      await page.keyboard.press("Escape");

      await page.getByRole("combobox", { name: "Typ" }).selectOption({ label: "Dostawca" });
      const [{ n: suppliers }] = rows(host, "SELECT COUNT(*) AS n FROM contacts WHERE user_id = ? AND type = 'supplier'", admin.id);
      await until(async () => (await pager.textContent()) === `1 / 2 (${suppliers})`, `${suppliers} suppliers`);
      await page.locator(".search-input").fill("HURTOWNIA 5");
      const [{ n: found }] = rows(host, "SELECT COUNT(*) AS n FROM contacts WHERE user_id = ? AND type = 'supplier' AND company_name LIKE 'Hurtownia 5%'", admin.id);
      await until(async () => (await shown()) === found && (await contactRow("Hurtownia 59").count()) === 1 && (await contactRow("Hurtownia 0").count()) === 0, `the ${found} matches`)
        .catch(async (e) => {
          throw new Error(`${e.message}: ${JSON.stringify(await page.locator(".sales-page tbody tr").allTextContents())}`);
        });
      expect(await pager.count() === 0, "one page of matches shows a pager");
      await page.locator(".search-input").fill("łÓDŹ wars");
      await page.getByText("Brak kontaktów").waitFor();
      expect(await page.getByRole("button", { name: "Dodaj pierwszy kontakt" }).count() === 0, "a search that finds nothing offers the first contact");
      expect(await page.getByRole("button", { name: "Eksport do Excela" }).isEnabled(), "export is off while the account has contacts");
      await page.locator(".search-input").fill("");
      await page.getByRole("combobox", { name: "Typ" }).selectOption({ label: "Wszystkie" });
      await contactRow("Hurtownia 59").waitFor();
    });

    await t.step("contacts: the tier header sorts by score both ways, contacts without one last", async () => {
      // A second scored contact below the VIP one; the rest have no score.
      withDb(host.dbPath, (db) => db.prepare("INSERT INTO customer_scores (id, contact_id, user_id, score, tier) SELECT ?, id, user_id, 12, 'low' FROM contacts WHERE user_id = ? AND company_name = 'Hurtownia 0'")
        .run(randomUUID(), admin.id));
      await page.reload();
      const firstRows = (n) => page.locator(".sales-page tbody tr").evaluateAll((trs, n) => trs.slice(0, n).map((tr) => tr.textContent), n);
      const byScore = (direction) => rows(host, `SELECT COALESCE(c.company_name, c.contact_name) AS name FROM customer_scores s JOIN contacts c ON c.id = s.contact_id
        WHERE s.user_id = ? ORDER BY s.score ${direction}, julianday(c.created_at) DESC, c.rowid DESC`, admin.id).map((r) => r.name);
      const header = page.locator(".sales-page").getByRole("columnheader", { name: "Poziom", exact: true });
      for (const direction of ["ASC", "DESC"]) {
        await header.click();
        const stored = byScore(direction);
        await until(async () => {
          const shown = await firstRows(stored.length + 1);
          return stored.every((name, i) => shown[i]?.includes(name)) && !/VIP|Standard|Niski/.test(shown[stored.length] ?? "");
        }, `the scored contacts ${direction} first, then one without a score`);
      }
      await shot(page, "contacts-by-tier");
    });

    await t.step("contacts: the company header sorts in the Polish alphabet both ways, in the stored order of its index", async () => {
      withDb(host.dbPath, (db) => {
        const add = db.prepare("INSERT INTO contacts (id, user_id, type, company_name, created_at) VALUES (?, ?, 'customer', ?, ?)");
        db.transaction(() => {
          for (const [i, name] of ["łabędź", "Lasy", "ŁAN", "Śnieżka", "sanki", "Żuraw", "zegar", "Źródło"].entries()) add.run(randomUUID(), admin.id, name, `2030-01-0${i + 1} 00:00:00`);
        })();
      });
      await page.reload();
      const firstRows = (n) => page.locator(".sales-page tbody tr").evaluateAll((trs, n) => trs.slice(0, n).map((tr) => tr.textContent), n);
      // What the list's one ORDER BY gives, read beside the host with its collations.
      const byCompany = (direction) => rows(host, `SELECT company_name AS name FROM contacts WHERE user_id = ?
        ORDER BY company_name IS NULL, company_name COLLATE language_pl ${direction}, julianday(created_at) DESC, rowid DESC LIMIT 12`, admin.id).map((r) => r.name);
      const header = page.locator(".sales-page").getByRole("columnheader", { name: "Firma", exact: true });
      for (const direction of ["ASC", "DESC"]) {
        await header.click();
        const stored = byCompany(direction);
        await until(async () => {
          const shown = await firstRows(stored.length);
          return stored.every((name, i) => shown[i]?.includes(name));
        }, `the first ${stored.length} contacts by company ${direction}: ${stored.join(", ")}`);
      }
      expect(byCompany("DESC")[0] === "Żuraw", "Ż is the last letter of the Polish alphabet");
    });

    await t.step("contacts: a word typed as stored finds its row; a pasted text cut inside an emoji is refused with a notice, a NUL left out", async () => {
      withDb(host.dbPath, (db) => {
        db.prepare("INSERT INTO contacts (id, user_id, type, company_name, city) VALUES (?, ?, 'partner', 'Bazar', 'İstanbul')").run(randomUUID(), admin.id);
        db.prepare("INSERT INTO contacts (id, user_id, type, company_name) VALUES (?, ?, 'partner', 'ΟΔΟΣ Πατησίων')").run(randomUUID(), admin.id);
      });
      const shown = () => page.locator(".sales-page tbody tr").allTextContents();
      const names = async () => (await shown()).map((r) => (r.includes("Bazar") ? "Bazar" : r.includes("ΟΔΟΣ") ? "ΟΔΟΣ" : r));
      const search = page.locator(".search-input");
      for (const [typed, expected] of [["İstanbul", ["Bazar"]], ["ΟΔΟΣ", ["ΟΔΟΣ"]], ["istanbul", ["Bazar"]]]) {
        await search.fill("");
        await search.pressSequentially(typed);
        await until(async () => JSON.stringify(await names()) === JSON.stringify(expected), `"${typed}" finds ${expected}`).catch(async (e) => {
          throw new Error(`${e.message}: ${JSON.stringify(await shown())}`);
        });
      }
      const [{ n: stored }] = rows(host, "SELECT COUNT(*) AS n FROM contacts WHERE user_id = ? AND city = 'İstanbul'", admin.id);
      expect(stored === 1, "the contact found is the one stored");
      // A paste of a text cut inside an emoji's surrogate pair, as slice() cuts it.
      const paste = (text) => pasteInto(search, text);
      await paste("Bazar 😀".slice(0, 7));
      await toast("uszkodzony znak").waitFor();
      await page.getByText("Nie udało się odczytać listy").waitFor();
      expect((await page.locator(".sales-page tbody tr").count()) === 0, "the rows of the search before stay under the refused text");
      expect((await search.inputValue()).startsWith("Bazar "), "the text typed was lost");
      await shot(page, "contacts-search-refused");
      await paste("Baz\u0000ar");
      await until(async () => JSON.stringify(await names()) === JSON.stringify(["Bazar"]), "a NUL in the text is left out");
      expect(await page.getByText("error returned from database").count() === 0, "a raw database text is shown");
      const [{ n: after }] = rows(host, "SELECT COUNT(*) AS n FROM contacts WHERE user_id = ? AND company_name = 'Bazar'", admin.id);
      expect(after === 1, "the contact is still stored once");
      await search.fill("");
      await page.locator(".sales-page tbody tr").first().waitFor();
    });

    await t.step("sales: a corrected unit price recomputes revenue, profit and margin", async () => {
      await page.goto(`${new URL(host.url).origin}/#/sales`);
      const row = page.locator(".sales-page tbody tr").filter({ hasText: "Wazon" });
      await row.getByRole("button", { name: "Edytuj sprzedaż" }).click();
      await dialog.locator("input[name=unit_price]").fill("25");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await row.filter({ hasText: "60,0%" }).waitFor();
      const [s] = rows(host, "SELECT total_price, profit, margin_percent, net_price, vat_amount FROM sales WHERE id = 's-e2e'");
      expect(s.total_price === 75 && s.profit === 45 && s.margin_percent === 60 && s.net_price === 60.98 && s.vat_amount === 14.02, JSON.stringify(s));
      await shot(page, "sales-edited");
    });

    await t.step("sales: the search finds a sale beyond the first page, in any letter case", async () => {
      // Sixty newer sales push the corrected one off the first page of 50.
      withDb(host.dbPath, (db) => {
        const add = db.prepare("INSERT INTO sales (id, user_id, customer_name, channel, quantity, unit_price, total_price, sold_at) VALUES (?, ?, ?, 'Sklep Łódź', 1, 5, 5, ?)");
        db.transaction(() => {
          for (let i = 0; i < 60; i++) add.run(randomUUID(), admin.id, `Hurt ${i}`, `2099-01-01 00:00:${String(i).padStart(2, "0")}`);
        })();
      });
      await page.reload();
      const saleRow = (text) => page.locator(".sales-page tbody tr").filter({ hasText: text });
      await saleRow("Hurt 59").waitFor();
      expect(await saleRow("Wazon").count() === 0, "the corrected sale is still on the first page");
      await page.locator(".search-input").fill("WAZON");
      await saleRow("Wazon").waitFor();
      await until(async () => (await page.locator(".sales-page tbody tr").count()) === 1, "only the corrected sale found");
      await shot(page, "sales-search-beyond-page");
      await page.locator(".search-input").fill("ŁÓDŹ");
      await saleRow("Hurt 59").waitFor();
      await page.getByRole("button", { name: "Następna strona" }).click();
      await until(async () => (await page.locator(".sales-page tbody tr").count()) === 10, "the ten older matches on page 2");
      await page.locator(".search-input").fill("");
      await saleRow("Hurt 59").waitFor();
    });

    await t.step("an empty sales register leads to the stock page only while it holds something to sell", async () => {
      run(host, "DELETE FROM sales WHERE user_id = ?", admin.id);
      run(host, "INSERT INTO stock (id, user_id, model_id, quantity, unit_cost, unit_price) VALUES ('st-e2e', ?, 'm-e2e', 0, 10, 20)", admin.id);
      const sellLink = page.getByRole("link", { name: "Sprzedaj z magazynu" });
      await page.reload();
      await page.getByText("Brak sprzedaży").waitFor();
      expect((await sellLink.count()) === 0, "the empty register offers a sale with nothing in stock");
      await shot(page, "sales-empty-no-stock");
      run(host, "UPDATE stock SET quantity = 2 WHERE id = 'st-e2e'");
      await page.reload();
      await page.getByText("Brak sprzedaży").waitFor();
      expect((await sellLink.count()) === 1, "the empty register does not lead to the stock that can be sold");
      await shot(page, "sales-empty");
      await sellLink.click();
      await until(() => new URL(page.url()).hash.startsWith("#/stock"), "the stock page");
      await page.getByRole("row").filter({ hasText: "Wazon" }).getByRole("button", { name: /Sprzedaj/ }).waitFor();
    });

    await t.step("a viewer sees the lists without any write action", async () => {
      const { user: viewer } = await signIn(host, browser, { role: "viewer", page });
      // The viewer's own account has no rows; give it one of each to look at.
      run(host, "INSERT INTO orders (id, user_id, customer_name, status) VALUES ('o-viewer', ?, 'Widz', 'new')", viewer.id);
      run(host, "INSERT INTO contacts (id, user_id, company_name) VALUES ('c-viewer', ?, 'Widz Sp.')", viewer.id);
      run(host, "INSERT INTO sales (id, user_id, customer_name, quantity, unit_price, total_price) VALUES ('s-viewer', ?, 'Widz', 1, 5, 5)", viewer.id);
      const checks = [
        ["#/orders", "Widz", ["Nowe zamówienie", "Utwórz zlecenie druku", "Edytuj zamówienie", "Usuń"]],
        ["#/contacts", "Widz Sp.", ["Dodaj kontakt", "Edytuj kontakt", "Usuń i zanonimizuj"]],
        ["#/sales", "Widz", ["Edytuj sprzedaż", "Usuń"]],
      ];
      for (const [path, text, absent] of checks) {
        await page.goto(`${new URL(host.url).origin}/${path}`);
        await page.locator(".sales-page tbody tr").filter({ hasText: text }).first().waitFor();
        for (const name of absent) {
          const n = await page.getByRole("button", { name, exact: true }).count();
          expect(n === 0, `${path}: the viewer sees "${name}"`);
        }
        expect((await page.locator(".sales-page tbody input[type=checkbox]").count()) === 0, `${path}: the viewer can select rows`);
      }
      await page.goto(`${new URL(host.url).origin}/#/orders?tab=recurring`);
      await page.getByTestId("recurring-tab").waitFor();
      expect((await page.getByRole("button", { name: "Generuj zaległe" }).count()) === 0, "the viewer may generate orders");
    });
  } finally {
    await browser.close();
    await host.stop();
    rmSync(work, { recursive: true, force: true });
  }
  t.finish(21);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
