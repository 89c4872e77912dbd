// Browser flows of the models page and the AI keys: a model added with its STL
// file, drawn in the editor's 3D view as soon as it is uploaded, and an automatic
// marketplace category; R&D hours of 0 refused and 2 kept;
// an OpenAI key added in the settings against the loopback AI peer, shown masked,
// used for a listing text that shows as text, then removed; a mesh past the preview
// bound stored whole, its preview saying why it is not drawn; the library's export
// imported again adding nothing, a row named as a stored model (in other letters and
// blanks) or carrying its SKU skipped and said so.
import { existsSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { randomUUID } from "node:crypto";
import {
  builtAssetsArgs, checkScreen, expect, launchChromium, requireFromInterface, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";
import { sheetCells } from "../support/sheetFiles.mjs";
import { showSettingsSections } from "../support/harness.mjs";
import { aiReplies, startAiPeers } from "../../interface/admin/testing/aiPeer.mjs";
import { asciiCube, fileOfSize } from "../support/stlFiles.mjs";
import { meshShare } from "../support/meshPixels.mjs";

const camera = screenshots("models");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const KEY = "sk-e2e-openai-0123456789abcd";

async function shot(page, screen, reach) {
  for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  await checkScreen(page, screen, { camera, reach });
}

function seed(db, adminId) {
  db.prepare(`INSERT INTO category_rules (id, user_id, platform, keywords, category_external_id, category_full_path, priority)
    VALUES (?, ?, 'allegro', 'wazon', '1234', 'Dom i ogród > Dekoracje > Wazony', 10)`).run(randomUUID(), adminId);
}

async function main() {
  const t = suite("models");
  const work = mkdtempSync(join(tmpdir(), "quorvane-models-e2e-"));
  const stlFile = join(work, "spiral-vase.stl");
  writeFileSync(stlFile, asciiCube(20));
  const answers = join(work, "dialog-answers.json");
  writeFileSync(answers, JSON.stringify([{ kind: "open", path: stlFile }]));
  const peers = await startAiPeers();
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { keyring: true, env: { QUORVANE_DIALOG_ANSWERS: answers, ...peers.env } });
  const browser = await launchChromium();
  let page;
  let admin;
  let dialog;
  const origin = new URL(host.url).origin;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  try {
    await t.step("the administrator signs in and sees the empty library", async () => {
      ({ page, user: admin } = await signIn(host, browser, { seed: (db, user) => seed(db, user.id), path: "/models" }));
      dialog = page.getByRole("dialog");
      await page.getByTestId("model-library").getByText("Brak modeli").waitFor();
      await shot(page, "models-empty", async (p) => p.getByTestId("model-library").locator(".empty-state-block").waitFor());
    });

    await t.step("a model added with its STL file is stored with its mesh and gets its category from the rule", async () => {
      await page.getByRole("button", { name: "Dodaj model" }).click();
      await dialog.locator("input[name=name]").fill("Wazon spiralny");
      await dialog.locator("input[name=default_price]").fill("45,50");
      await dialog.getByRole("button", { name: "Wgraj STL" }).click();
      await dialog.getByTestId("stl-filename").filter({ hasText: "spiral-vase.stl" }).waitFor();
      await until(async () => (await meshShare(page, "[data-testid=editor-mesh]")) > 0.02, "the uploaded mesh drawn in the editor");
      await camera.shoot(page, "editor-mesh");
      await dialog.getByRole("button", { name: "Zapisz", exact: true }).click();
      await page.locator(".model-card").filter({ hasText: "Wazon spiralny" }).waitFor();
      const [m] = rows(host, "SELECT id, default_price, stl_path, stl_filename FROM models WHERE user_id = ?", admin.id);
      expect(m.default_price === 45.5 && m.stl_path === `stl_models/${m.id}.stl` && m.stl_filename === "spiral-vase.stl", JSON.stringify(m));
      expect(existsSync(join(host.appData, m.stl_path)), "the mesh was not stored");
      const cats = rows(host, "SELECT platform, category_external_id, auto_assigned FROM model_category_mappings WHERE model_id = ?", m.id);
      expect(cats.length === 1 && cats[0].category_external_id === "1234" && cats[0].auto_assigned === 1, JSON.stringify(cats));
      await page.getByRole("button", { name: "Lista" }).click();
      await page.getByTestId("model-library").locator("tbody tr").filter({ hasText: "Wazony" }).waitFor();
      await shot(page, "models-list", async (p) => {
        await p.getByRole("button", { name: /Lista|List|Liste/ }).click();
        await p.getByTestId("model-library").locator("tbody tr").first().waitFor();
      });
    });

    await t.step("R&D hours of 0 are refused and 2 hours are kept", async () => {
      await page.getByRole("button", { name: "Lista" }).click();
      await page.getByTestId("model-library").locator("tbody tr").first().getByRole("button", { name: "Godziny B+R" }).click();
      await dialog.locator("input[name=hours]").fill("0");
      await dialog.getByRole("button", { name: "Zapisz", exact: true }).click();
      await dialog.getByRole("alert").filter({ hasText: "Podaj liczbę godzin większą od 0" }).waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM ip_box_log")[0].n === 0, "zero hours were stored");
      await dialog.locator("input[name=hours]").fill("2");
      await dialog.locator("input[name=description]").fill("Projekt podpór");
      await dialog.getByRole("button", { name: "Zapisz", exact: true }).click();
      await toast("Czas zapisany").waitFor();
      const logged = rows(host, "SELECT hours, description FROM ip_box_log");
      expect(logged.length === 1 && logged[0].hours === 2 && logged[0].description === "Projekt podpór", JSON.stringify(logged));
    });

    await t.step("an OpenAI key added in the settings is shown masked, kept out of local storage, and used against the peer", async () => {
      await page.goto(`${origin}/#/settings`);
      await showSettingsSections(page);
      const card = page.getByTestId("ai-card-openai");
      await card.getByRole("button", { name: "Dodaj klucz" }).click();
      await card.locator("input[type=password]").fill(KEY);
      await card.locator("input[type=password]").press("Enter");
      await card.getByTestId("ai-masked-openai").filter({ hasText: "sk-e••••••••abcd" }).waitFor();
      expect(!(await page.locator("body").innerText()).includes(KEY), "the key is on screen");
      const stored = await page.evaluate(() => Object.keys(localStorage).map((k) => localStorage.getItem(k)).join("\n"));
      expect(!stored.includes(KEY), "the key reached local storage");
      await shot(page, "ai-section", async (p) => {
        await showSettingsSections(p);
        await p.getByTestId("ai-masked-openai").waitFor();
      });

      peers.openai.answer("POST /v1/chat/completions", aiReplies.chat("<b>Wazon</b> spiralny — idealny do salonu."));
      await page.goto(`${origin}/#/models`);
      await page.getByRole("button", { name: "Lista" }).click();
      await page.getByTestId("model-library").locator("tbody tr").first().getByRole("button", { name: "Podgląd 3D" }).click();
      await page.getByRole("button", { name: "Opis aukcji AI" }).click();
      await dialog.last().locator("input[name=material]").fill("PETG");
      await dialog.last().getByRole("button", { name: "Generuj opis" }).click();
      await until(async () => (await page.getByTestId("listing-text").textContent())?.includes("<b>Wazon</b>"), "the listing text shown as text");
      const [sent] = peers.openai.requestsTo("POST /v1/chat/completions");
      expect(sent.headers.authorization === `Bearer ${KEY}` && !sent.url.includes(KEY), "the request did not carry the key in its header alone");
      const body = JSON.parse(sent.body);
      expect(body.model === "gpt-4o-mini" && body.messages[1].content.includes("Product: Wazon spiralny") && body.messages[1].content.includes("Material: PETG")
        && body.messages[0].content.includes("Always write in Polish."), sent.body);
    });

    await t.step("removing the key leaves the provider without one", async () => {
      await page.goto(`${origin}/#/settings`);
      await showSettingsSections(page);
      const card = page.getByTestId("ai-card-openai");
      await card.getByRole("button", { name: /Usuń klucz/ }).click();
      await toast("Klucz usunięty").waitFor();
      await card.getByRole("button", { name: "Dodaj klucz" }).waitFor();
      const list = await page.evaluate(() => localStorage.getItem("quorvane_ai_providers"));
      expect(list === "[]", `the provider list still holds ${list}`);
    });

    await t.step("a mesh past the preview bound is stored whole, and its preview says why it is not drawn", async () => {
      // Sparse: 129 MiB without the disk space; the host copies it, the page never holds it.
      const huge = join(work, "huge-part.stl");
      fileOfSize(huge, 129 * 1024 * 1024);
      writeFileSync(answers, JSON.stringify([{ kind: "open", path: huge }]));
      await page.goto(`${origin}/#/models`);
      await page.getByRole("button", { name: "Dodaj model" }).click();
      await dialog.locator("input[name=name]").fill("Duża część");
      await dialog.getByRole("button", { name: "Wgraj STL" }).click();
      await dialog.getByTestId("stl-filename").filter({ hasText: "huge-part.stl" }).waitFor();
      await dialog.getByRole("button", { name: "Zapisz", exact: true }).click();
      await page.locator(".model-card").filter({ hasText: "Duża część" }).waitFor();
      const [m] = rows(host, "SELECT stl_path FROM models WHERE name = 'Duża część'");
      expect(statSync(join(host.appData, m.stl_path)).size === 129 * 1024 * 1024, "the stored copy is not whole");
      const openPreview = async (p) => {
        await p.getByRole("button", { name: /^(Lista|List|Liste)$/ }).click();
        await p.getByTestId("model-library").locator("tbody tr").filter({ hasText: "Duża część" }).getByRole("button", { name: /Podgląd 3D|3D preview|3D-Vorschau/ }).click();
        await p.getByRole("dialog").getByRole("status").waitFor();
      };
      await openPreview(page);
      const notice = await dialog.getByRole("status").textContent();
      expect(notice.includes("129 MB") && notice.includes("128 MB"), notice);
      await shot(page, "models-preview-too-large", openPreview);
    });

    await t.step("the library's export imported again adds nothing and says how many rows it skipped, by name or SKU", async () => {
      withDb(host.dbPath, (db) => db.prepare("UPDATE models SET sku = 'WZ-01' WHERE name = 'Wazon spiralny'").run());
      await page.reload();
      await page.locator(".model-card").filter({ hasText: "Wazon spiralny" }).waitFor();
      const columns = "name, sku, category, default_price, description, notes, stl_filename";
      const before = rows(host, `SELECT ${columns} FROM models WHERE user_id = ? ORDER BY name`, admin.id);
      const exported = join(work, "models.xlsx");
      writeFileSync(answers, JSON.stringify([{ kind: "save", path: exported }]));
      await page.getByRole("button", { name: "Eksport do Excela" }).click();
      await until(async () => { try { return (await sheetCells(exported)).rows.length === before.length + 1; } catch { return false; } }, "the export");
      const importFile = async (path) => {
        for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
        writeFileSync(answers, JSON.stringify([{ kind: "open", path }]));
        await page.getByRole("button", { name: "Importuj", exact: true }).click();
      };
      await importFile(exported);
      await toast(`Zaimportowano: 0. Pominięto: ${before.length}.`).waitFor();
      const after = rows(host, `SELECT ${columns} FROM models WHERE user_id = ? ORDER BY name`, admin.id);
      expect(JSON.stringify(after) === JSON.stringify(before), `${JSON.stringify(after)}\n${JSON.stringify(before)}`);
      await camera.shoot(page, "models-imported-again");

      // A sheet typed by hand: a stored name in other letters and blanks, a new name with a stored SKU, and one new model.
      const ExcelJS = requireFromInterface("exceljs");
      const book = new ExcelJS.Workbook();
      const sheet = book.addWorksheet("Modele");
      sheet.addRow(["Nazwa", "SKU", "Cena domyślna"]);
      sheet.addRow(["  duża CZĘŚĆ ", "", 10]);
      sheet.addRow(["Wazon spiralny v2", " wz-01", 50]);
      sheet.addRow(["Podstawka", "PD-01", 12.5]);
      const typed = join(work, "models-typed.xlsx");
      await book.xlsx.writeFile(typed);
      await importFile(typed);
      await toast("Zaimportowano: 1. Pominięto: 2.").waitFor();
      const added = rows(host, "SELECT name, sku, default_price FROM models WHERE user_id = ? ORDER BY name", admin.id);
      expect(JSON.stringify(added) === JSON.stringify([...before.map((m) => ({ name: m.name, sku: m.sku, default_price: m.default_price })), { name: "Podstawka", sku: "PD-01", default_price: 12.5 }]
        .sort((a, b) => (a.name < b.name ? -1 : 1))), JSON.stringify(added));
      await page.locator(".model-card").filter({ hasText: "Podstawka" }).waitFor();
    });
  } finally {
    await browser.close();
    await host.stop();
    await peers.close();
    rmSync(work, { recursive: true, force: true });
  }
  t.finish(7);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
