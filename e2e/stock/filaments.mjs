// Browser flows of the filaments page: a spool weighed from 812 g to 790 g; a new
// filament whose material fills its handling flags, refused in EUR without a rate
// and saved in PLN with the reorder point typed; a bulk delete that reports what it
// did; the list's spreadsheet read back (exported, imported, exported again alike, a
// second import adding no stock); a sort by name over every filament in the
// interface's language.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { resavedByCalc, sheetCells } from "../support/sheetFiles.mjs";
import {
  builtAssetsArgs, expectOneSelectionBar, expectRefusedField, checkScreen, drawnColour, expect, launchChromium, sameColour, screenshots, signIn, startHeadless, suite,
  switchLanguage, until, withDb,
} from "../support/harness.mjs";

const camera = screenshots("filaments");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

async function shot(page, screen, reach) {
  for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  await checkScreen(page, screen, { camera, reach });
}

function seed(db, adminId) {
  const add = db.prepare(`INSERT INTO filaments (id, user_id, name, brand, material, weight_initial_g, weight_current_g, purchase_price, color_mode, color_primary, color_secondary, created_at)
    VALUES (?, ?, ?, ?, ?, 1000, ?, ?, ?, ?, ?, ?)`);
  add.run("f-black", adminId, "PLA Czarny", "Prusament", "PLA", 812, 99.9, "solid", "#000000", null, "2026-01-01T10:00:00Z");
  add.run("f-sunset", adminId, "Silk Zachód", "Sunlu", "SILK", 150, 79, "gradient_2", "#ff9d63", "#c7a7ff", "2026-01-02T10:00:00Z");
  add.run("f-old", adminId, "Stary ABS", null, "ABS", 40, 50, "solid", "#5b6473", null, "2026-01-03T10:00:00Z");
  db.prepare("INSERT INTO contacts (id, user_id, company_name, type) VALUES ('c-supplier', ?, 'Hurtownia Filamentów', 'supplier')").run(adminId);
}


async function main() {
  const t = suite("filaments");
  const work = mkdtempSync(join(tmpdir(), "quorvane-filaments-e2e-"));
  const answers = join(work, "dialog-answers.json");
  writeFileSync(answers, "[]");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  let page;
  let admin;
  let dialog;
  const filamentRow = (text) => page.locator(".stock-page tbody tr").filter({ hasText: text });
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const openWeighing = async (p) => {
    await p.locator(".stock-page tbody tr").filter({ hasText: "PLA Czarny" }).getByRole("button", { name: /Ważenie szpuli|Weigh the spool|Spule wiegen/ }).click();
    await p.getByRole("dialog").locator("input[name=weight_after]").waitFor();
  };
  try {
    await t.step("the administrator signs in and sees the filaments with their fill", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/filaments" }));
      dialog = page.getByRole("dialog");
      await filamentRow("PLA Czarny").waitFor();
      expect(await filamentRow("Silk Zachód").getByRole("meter").getAttribute("aria-valuenow") === "15", "the fill of 150 of 1000 g is not 15 %");
      await shot(page, "filaments-list", async (p) => p.locator(".stock-page tbody tr").first().waitFor());
    });

    await t.step("weighing 812 g before and 790 g after shows 22,0 g, stores one measurement of 790 g and lists it as 812 → 790 g", async () => {
      await openWeighing(page);
      expect(await dialog.locator("input[name=weight_before]").inputValue() === "812", "the weight before is not preset to the current weight");
      await dialog.locator("input[name=weight_after]").fill("790");
      await until(async () => (await dialog.getByTestId("weight-consumed").textContent())?.includes("22,0"), "22,0 g consumed");
      await shot(page, "weighing", async (p) => {
        await p.locator(".stock-page tbody tr").first().waitFor();
        await openWeighing(p);
        await p.getByRole("dialog").locator("input[name=weight_after]").fill("790");
      });
      await dialog.locator("input[name=weight_after]").fill("900");
      await dialog.getByRole("button", { name: "Zapisz pomiar" }).click();
      await dialog.getByRole("alert").filter({ hasText: "Waga po nie może być większa niż waga przed" }).waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM weight_measurements")[0].n === 0, "a refused weighing was stored");
      await dialog.locator("input[name=weight_after]").fill("790");
      await dialog.getByRole("button", { name: "Zapisz pomiar" }).click();
      await toast("Pomiar zapisany").waitFor();
      await filamentRow("PLA Czarny").filter({ hasText: "790 g" }).waitFor();
      const measured = rows(host, "SELECT weight_g, weight_before_g, source, user_id FROM weight_measurements WHERE filament_id = 'f-black'");
      expect(measured.length === 1 && measured[0].weight_g === 790 && measured[0].source === "manual" && measured[0].user_id === admin.id, JSON.stringify(measured));
      expect(measured[0].weight_before_g === 812, `the weight weighed from is ${measured[0].weight_before_g}`);
      expect(rows(host, "SELECT weight_current_g FROM filaments WHERE id = 'f-black'")[0].weight_current_g === 790, "the current weight did not follow");
      // The first weighing has no older one: its history row starts from the weight it was weighed from.
      await openWeighing(page);
      const entry = dialog.locator(".stock-history li");
      await entry.first().waitFor();
      const history = (await entry.allInnerTexts()).map((text) => text.replace(/\s+/g, " "));
      expect(history.length === 1 && history[0].includes("812 → 790 g") && history[0].includes("−22,0 g"), `the history reads ${JSON.stringify(history)}`);
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "hidden" });
    });

    await t.step("a new filament without a name, or holding more than its spool, is refused beside the field and nothing is stored", async () => {
      await page.getByRole("button", { name: "Dodaj filament" }).click();
      await dialog.getByRole("button", { name: "Zapisz", exact: true }).click();
      await expectRefusedField(dialog, "name", "Podaj nazwę filamentu");
      await dialog.locator("input[name=name]").fill("Za pełna szpula");
      await dialog.locator("input[name=weight_initial_g]").fill("1000");
      await dialog.locator("input[name=weight_current_g]").fill("1200");
      await dialog.getByRole("button", { name: "Zapisz", exact: true }).click();
      await expectRefusedField(dialog, "weight_current_g", "nie może przekraczać wagi początkowej");
      await camera.shoot(page, "filament-refused");
      expect(rows(host, "SELECT COUNT(*) AS n FROM filaments WHERE name IN ('', 'Za pełna szpula')")[0].n === 0, "a refused filament was stored");
      await page.keyboard.press("Escape");
    });

    await t.step("a new PA-CF filament is abrasive and needs drying; EUR without a rate is refused, PLN is saved", async () => {
      await page.getByRole("button", { name: "Dodaj filament" }).click();
      await dialog.locator("input[name=name]").fill("Nylon CF Szary");
      await dialog.locator("input[name=material]").fill("PA-CF");
      expect(await dialog.locator("input[name=is_abrasive]").isChecked(), "PA-CF is not abrasive");
      expect(await dialog.locator("input[name=requires_drying]").isChecked(), "PA-CF does not need drying");
      expect(!(await dialog.locator("input[name=requires_chamber]").isChecked()), "PA-CF needs a chamber");
      await dialog.locator("input[name=color_primary]").fill("ABC");
      expect(await dialog.locator("input[name=color_primary]").inputValue() === "#abc", "the typed colour was not normalised");
      await dialog.getByRole("button", { name: "#5b6473" }).first().click();
      const drawn = await drawnColour(page, dialog.locator(".colour-slot input[type=color]").first());
      expect(sameColour(drawn, "#5b6473"), `the colour picker draws ${drawn}, not #5b6473`);
      await dialog.getByRole("combobox", { name: "Waluta" }).selectOption("EUR");
      await dialog.getByRole("button", { name: "Zapisz", exact: true }).click();
      await dialog.getByRole("alert").filter({ hasText: "Brak kursu" }).waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM filaments WHERE name = 'Nylon CF Szary'")[0].n === 0, "a filament without a rate was saved");
      await dialog.getByRole("combobox", { name: "Waluta" }).selectOption("PLN");
      await dialog.locator("input[name=reorder_point_g]").fill("200");
      await dialog.getByRole("button", { name: "Zapisz", exact: true }).click();
      await filamentRow("Nylon CF Szary").getByRole("img", { name: "Ścierny" }).filter({ hasText: "CF" }).waitFor();
      await filamentRow("Nylon CF Szary").getByRole("img", { name: "Wymaga suszenia" }).waitFor();
      const [f] = rows(host, "SELECT material, is_abrasive, requires_drying, requires_chamber, color_primary, currency, fx_rate FROM filaments WHERE name = 'Nylon CF Szary'");
      expect(f.material === "PA-CF" && f.is_abrasive === 1 && f.requires_drying === 1 && f.requires_chamber === 0 && f.color_primary === "#5b6473" && f.fx_rate === 1, JSON.stringify(f));
      expect(rows(host, "SELECT reorder_point_g FROM filaments WHERE name = 'Nylon CF Szary'")[0].reorder_point_g === 200, "the reorder point typed was not stored");
    });

    await t.step("reorder settings store the reorder weight, lead time and a supplier from the contacts", async () => {
      await filamentRow("PLA Czarny").getByRole("button", { name: "Ustawienia zamawiania" }).click();
      await dialog.locator("input[name=reorder_weight]").fill("400");
      await dialog.locator("input[name=lead_time]").fill("5");
      await dialog.locator("select[name=supplier]").selectOption({ label: "Hurtownia Filamentów" });
      await dialog.getByRole("button", { name: "Zapisz", exact: true }).click();
      await until(async () => rows(host, "SELECT reorder_point_g FROM filaments WHERE id = 'f-black'")[0].reorder_point_g === 400, "the reorder point stored");
      const [f] = rows(host, "SELECT reorder_point_g, safety_stock_g, lead_time_days, preferred_supplier_id FROM filaments WHERE id = 'f-black'");
      expect(f.safety_stock_g === 200 && f.lead_time_days === 5 && f.preferred_supplier_id === "c-supplier", JSON.stringify(f));
    });

    await t.step("a bulk delete of two filaments reports its count", async () => {
      for (const name of ["Stary ABS", "Silk Zachód"]) await filamentRow(name).locator("input[type=checkbox]").check();
      await expectOneSelectionBar(page, 2);
      await page.getByRole("toolbar").getByRole("button", { name: "Usuń" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Usuń" }).click();
      await toast("Wykonano: 2").waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM filaments WHERE id IN ('f-old', 'f-sunset')")[0].n === 0, "the chosen filaments remain");
      expect(rows(host, "SELECT COUNT(*) AS n FROM filaments")[0].n === 2, "other filaments were deleted");
    });

    await t.step("the list's export imports back with its colours and dates, exports again alike, and a second import adds no stock", async () => {
      withDb(host.dbPath, (db) => {
        db.exec("BEGIN IMMEDIATE");
        db.prepare("UPDATE filaments SET color = 'Czarny głęboki', purchase_date = '2026-01-15', notes = 'szuflada 3' WHERE id = 'f-black'").run();
        db.exec("COMMIT");
      });
      await page.reload();
      await filamentRow("PLA Czarny").waitFor();
      const exportTo = async (file) => {
        writeFileSync(answers, JSON.stringify([{ kind: "save", path: file }]));
        await page.getByRole("button", { name: "Eksport do Excela" }).click();
        await until(async () => { try { return (await sheetCells(file)).rows.length > 1; } catch { return false; } }, `the export in ${file}`);
      };
      const first = join(work, "filaments-first.xlsx");
      await exportTo(first);
      const exported = await sheetCells(first);
      const header = exported.rows[0];
      const black = exported.rows.find((r) => r[0] === "PLA Czarny");
      const at = (name) => black[header.indexOf(name)];
      expect(at("Nazwa koloru") === "Czarny głęboki" && at("Kolor główny") === "#000000", JSON.stringify(black));
      // The purchase date is a date cell of that day, not a text.
      expect(at("Data zakupu") === "date:2026-01-15T00:00:00.000Z" && exported.formats[exported.rows.indexOf(black)][header.indexOf("Data zakupu")] === "yyyy-mm-dd", JSON.stringify(black));
      const columns = "name, brand, material, color, color_primary, weight_initial_g, weight_current_g, purchase_price, purchase_date, notes";
      const before = rows(host, `SELECT ${columns} FROM filaments WHERE user_id = ? ORDER BY name`, admin.id);
      withDb(host.dbPath, (db) => {
        db.exec("BEGIN IMMEDIATE");
        db.prepare("DELETE FROM filaments WHERE user_id = ?").run(admin.id);
        db.exec("COMMIT");
      });
      await page.reload();
      await page.getByRole("button", { name: "Dodaj filament" }).waitFor();
      // The file comes back as LibreOffice Calc saved it, as after an edit there.
      const resaved = await resavedByCalc(first);
      // Calc keeps every number, text and date cell as it was; an empty text cell it leaves out.
      const calcRows = JSON.stringify((await sheetCells(resaved)).rows);
      const exportedRows = JSON.stringify(exported.rows.map((row) => row.map((v) => (v === "" ? null : v))));
      expect(calcRows === exportedRows, `Calc reads the export otherwise:\n${calcRows}\n${exportedRows}`);
      writeFileSync(answers, JSON.stringify([{ kind: "open", path: resaved }]));
      await page.getByRole("button", { name: "Importuj" }).click();
      await toast(`Zaimportowano: ${before.length}. Pominięto: 0.`).waitFor();
      const after = rows(host, `SELECT ${columns} FROM filaments WHERE user_id = ? ORDER BY name`, admin.id);
      expect(JSON.stringify(after) === JSON.stringify(before), `${JSON.stringify(after)}\n${JSON.stringify(before)}`);
      await filamentRow("PLA Czarny").waitFor();
      const second = join(work, "filaments-second.xlsx");
      await exportTo(second);
      // The list is newest first, and the imported spools are all new: the same rows, compared by name.
      const byName = (sheet) => [sheet.rows[0], ...sheet.rows.slice(1).sort((a, b) => String(a[0]).localeCompare(String(b[0])))];
      const again = byName(await sheetCells(second));
      expect(JSON.stringify(again) === JSON.stringify(byName(exported)), `${JSON.stringify(again)}\n${JSON.stringify(byName(exported))}`);
      for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
      writeFileSync(answers, JSON.stringify([{ kind: "open", path: first }]));
      await page.getByRole("button", { name: "Importuj" }).click();
      await toast(`Zaimportowano: 0. Pominięto: ${before.length}.`).waitFor();
      // Each skipped row is named in the page's language.
      const skippedLines = await toast(`Zaimportowano: 0. Pominięto: ${before.length}.`).innerText();
      expect(/Wiersz \d+: „PLA Czarny” jest już na liście, pominięto/.test(skippedLines) && !/Row \d/.test(skippedLines), skippedLines);
      const stock = rows(host, "SELECT COUNT(*) AS n, SUM(weight_current_g) AS grams FROM filaments WHERE user_id = ?", admin.id)[0];
      const grams = before.reduce((sum, f) => sum + f.weight_current_g, 0);
      expect(stock.n === before.length && stock.grams === grams, `the second import left ${JSON.stringify(stock)}, not ${before.length} spools of ${grams} g`);
      await camera.shoot(page, "imported-again");
    });

    await t.step("sorting by name orders every filament as the interface's language does, and follows a language switch", async () => {
      withDb(host.dbPath, (db) => {
        const add = db.prepare("INSERT INTO filaments (id, user_id, name, material, weight_initial_g, weight_current_g, created_at) VALUES (?, ?, ?, 'PLA', 1000, 500, ?)");
        add.run("f-plum", admin.id, "Śliwkowy", "2020-01-01T10:00:00Z"); // the oldest: beyond the first page until sorted
        add.run("f-silver", admin.id, "Srebrny", "2027-01-01T10:00:00Z");
        for (let i = 0; i < 55; i++) add.run(`f-green-${i}`, admin.id, `Zielony ${String(i).padStart(2, "0")}`, `2027-02-01T10:00:${String(i).padStart(2, "0")}Z`);
      });
      await page.reload();
      await filamentRow("Zielony 54").waitFor();
      expect(await filamentRow("Śliwkowy").count() === 0, "the oldest filament is on the first page before sorting");
      // Where a name stands in the shown rows (-1: not on this page).
      const place = async (name) => (await page.locator(".stock-page tbody tr").allInnerTexts()).findIndex((text) => text.includes(name));
      const header = page.getByRole("columnheader", { name: "Nazwa", exact: true });
      await header.click();
      await until(async () => (await header.getAttribute("aria-sort")) === "ascending", "sorted by name, ascending");
      // Polish puts ś after every s (by code point it would follow every z, on the second page).
      await until(async () => (await place("Srebrny")) === 2 && (await place("Śliwkowy")) === 3, "Srebrny, then Śliwkowy, after Nylon and PLA");
      await camera.shoot(page, "sorted-by-name");
      // English puts ś beside s: the list is read again in the new language's order.
      await switchLanguage(page, "en");
      await until(async () => (await place("Śliwkowy")) === 2 && (await place("Srebrny")) === 3, "Śliwkowy before Srebrny in English");
      await switchLanguage(page, "pl");
      await until(async () => (await place("Srebrny")) === 2 && (await place("Śliwkowy")) === 3, "the Polish order again");
    });
  } finally {
    await browser.close();
    await host.stop();
    rmSync(work, { recursive: true, force: true });
  }
  t.finish(8);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
