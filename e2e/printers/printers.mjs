// Browser flows of the printers register: a printer added and edited through
// the dialog, cards and table, a 6 MB picture refused and a small one shown,
// the panel's success rates, a cloud account linked and imported twice
// against a loopback cloud under its real name, and a new printer's clear-bed
// G-code stored with it while its notices stay clear of the dialog's buttons,
// a resin printer made in the dialog with its vat and exposure, and the
// register's spreadsheet read back: exported, imported, exported again alike,
// and a second import of the same file adding nothing.
// Each step checks the screen and the database.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { randomUUID } from "node:crypto";
import { resavedByCalc, sheetCells } from "../support/sheetFiles.mjs";
import { builtAssetsArgs, expectRefusedField, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { startRecordingPeer } from "../../interface/shell/testing/recordingPeer.mjs";
import { makeTestCa } from "../../interface/shell/testing/testCa.mjs";
import { testRoutingEnv } from "../../interface/shell/testing/testRouting.mjs";

const s = suite("printers");
const STEPS = 10;
const camera = screenshots("printers");
const PNG = Buffer.from("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082", "hex");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

function seed(db, userId) {
  const printer = db.prepare("INSERT INTO printers (id, user_id, name, brand, status, total_print_hours) VALUES (?, ?, ?, ?, ?, ?)");
  printer.run("p-busy", userId, "Stara Ender", "Creality", "broken", 120);
  printer.run("p-lan", userId, "Voron LAN", "Voron", "free", 40);
  printer.run("p-steel", userId, "Stalowa A01", "Bambu Lab", "free", 10);
  printer.run("p-resin", userId, "Żywiczna D01", "Anycubic", "free", 5);
  db.prepare("UPDATE printers SET nozzle_material = 'hardened steel' WHERE id = 'p-steel'").run();
  db.prepare("UPDATE printers SET nozzle_material = 'resin vat' WHERE id = 'p-resin'").run();
  db.prepare("INSERT INTO printer_endpoints (id, user_id, printer_id, firmware, host) VALUES ('e-lan', ?, 'p-lan', 'klipper', '192.168.1.40')").run(userId);
  const job = db.prepare("INSERT INTO print_jobs (id, user_id, printer_id, status, failed, filament_used_g, duration_minutes) VALUES (?, ?, 'p-busy', 'finished', ?, 100, 60)");
  for (let i = 0; i < 10; i += 1) job.run(randomUUID(), userId, i < 2 ? 1 : 0);
}


async function main() {
  const work = mkdtempSync(join(tmpdir(), "quorvane-printers-e2e-"));
  const answers = join(work, "dialog-answers.json");
  const bigPicture = join(work, "big.png");
  const smallPicture = join(work, "small.png");
  writeFileSync(bigPicture, Buffer.concat([PNG, Buffer.alloc(6 * 1024 * 1024)]));
  writeFileSync(smallPicture, PNG);
  writeFileSync(answers, JSON.stringify([{ kind: "open", path: bigPicture }, { kind: "open", path: smallPicture }]));
  const ca = makeTestCa(join(work, "ca"), ["api.bambulab.com"], "cloud");
  const bambu = await startRecordingPeer({
    tls: { certFile: ca.certFile, keyFile: ca.keyFile },
    answers: {
      "POST /v1/user-service/user/login": { body: { accessToken: "bambu-access", refreshToken: "bambu-refresh", expiresIn: 3600 } },
      "GET /v1/iot-service/api/user/bind": { body: { devices: [{ dev_id: "DEV-A", name: "X1C Lewa", model: "X1C", serial: "SER-A" }, { dev_id: "DEV-B", name: "P1S Prawa", serial: "SER-B" }] } },
    },
  });
  const routing = testRoutingEnv({ caFile: ca.caFile, routes: [["api.bambulab.com", 443, bambu.port]] });
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers, ...routing } });
  const browser = await launchChromium();
  let page;
  let user;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const closeToasts = async () => {
    for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  };
  const reach = async (p) => {
    await p.getByTestId("printer-card-p-lan").or(p.locator("tbody tr").first()).first().waitFor();
  };
  try {
    await s.step("the register shows seeded printers as cards: maintenance for an unknown status word, LAN for an address", async () => {
      ({ page, user } = await signIn(host, browser, { seed: (db, u) => seed(db, u.id), path: "/printers" }));
      const busy = page.getByTestId("printer-card-p-busy");
      await busy.waitFor();
      expect((await busy.innerText()).includes("konserwacja"), await busy.innerText());
      expect((await page.getByTestId("printer-card-p-lan").innerText()).includes("Sieć lokalna"), "no LAN pill");
      await checkScreen(page, "printers-cards", { camera, reach });
    });

    await s.step("a printer is added: a blank name is refused, the brand pre-fills the lifetime, -50 hours would be stored as 0", async () => {
      const openDialog = async (p) => {
        await p.getByTestId("printer-add").click();
        await p.getByRole("dialog").locator('[name="name"]').waitFor();
      };
      await checkScreen(page, "printer-dialog", { camera, reach: async (p) => {
        await reach(p);
        await openDialog(p);
      } });
      const dialog = page.getByRole("dialog");
      await dialog.locator('[name="model"]').or(dialog.getByPlaceholder("X1 Carbon, MK4...")).first().fill("X1 Carbon");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await expectRefusedField(dialog, "name", "Podaj nazwę drukarki");
      expect(await dialog.isVisible(), "the dialog closed on a refused save");
      expect(rows(host, "SELECT COUNT(*) AS n FROM printers WHERE model = 'X1 Carbon'")[0].n === 0, "a printer without a name was stored");
      await dialog.locator('[name="name"]').fill("Bambu #1");
      await dialog.getByPlaceholder("Bambu Lab, Prusa...").fill("bambu lab x1");
      await until(async () => (await dialog.locator('[name="expected_lifetime_h"]').inputValue()) === "5000", "the lifetime from the brand");
      await dialog.locator('[name="expected_lifetime_h"]').fill("-50");
      await dialog.locator('[name="power_w"]').fill("350");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await toast("Gotowe").waitFor();
      const [stored] = rows(host, "SELECT name, brand, model, power_w, expected_lifetime_h, status FROM printers WHERE name = 'Bambu #1'");
      expect(JSON.stringify(stored) === JSON.stringify({ name: "Bambu #1", brand: "bambu lab x1", model: "X1 Carbon", power_w: 350, expected_lifetime_h: 0, status: "free" }), JSON.stringify(stored));
      await page.locator(".fleet-card", { hasText: "Bambu #1" }).waitFor();
    });

    await s.step("a 6 MB picture is refused and leaves the printer as it was; a small one is stored and shown", async () => {
      await closeToasts();
      const card = page.locator(".fleet-card", { hasText: "Stara Ender" });
      await card.getByRole("button", { name: "Edytuj drukarkę" }).click();
      const dialog = page.getByRole("dialog").filter({ hasText: "Edytuj drukarkę" });
      await dialog.getByRole("button", { name: "Zdjęcie drukarki" }).click();
      const pictures = page.getByRole("dialog").filter({ hasText: "Wybierz plik obrazu" });
      await pictures.getByRole("button", { name: "Wybierz plik obrazu" }).click();
      await pictures.getByText(bigPicture).waitFor();
      await pictures.getByRole("button", { name: "Zapisz" }).click();
      await toast("Image too large: 6.0 MB (max 5 MB)").waitFor();
      expect(rows(host, "SELECT image_path FROM printers WHERE id = 'p-busy'")[0].image_path === null, "a refused picture was stored");
      await pictures.getByRole("button", { name: "Wybierz plik obrazu" }).click();
      await pictures.getByText(smallPicture).waitFor();
      await pictures.getByRole("button", { name: "Zapisz" }).click();
      await toast("Zapisano zdjęcie").waitFor();
      const stored = rows(host, "SELECT image_path FROM printers WHERE id = 'p-busy'")[0].image_path;
      expect(stored === join(host.appData, "printer-images", "p-busy.png"), String(stored));
      await page.keyboard.press("Escape");
      await until(async () => (await card.locator("img").getAttribute("src").catch(() => ""))?.startsWith("data:image/png;base64,"), "the picture on the card");
    });

    await s.step("the table view is kept across a reload; the panel shows 80.0 % in red for 2 failed of 10 and 100.0 % in green without jobs", async () => {
      await closeToasts();
      await page.getByRole("button", { name: "Widok tabeli" }).click();
      await page.locator("tbody tr", { hasText: "Voron LAN" }).waitFor();
      await page.reload();
      await page.locator("tbody tr", { hasText: "Voron LAN" }).waitFor();
      await page.locator("tbody tr", { hasText: "Stara Ender" }).click();
      const busy = page.getByTestId("stats-p-busy").getByTestId("success-rate");
      await busy.waitFor();
      expect((await busy.innerText()).includes("80,0%") && (await busy.getAttribute("class")).includes("fleet-bad"), await busy.innerText());
      const lan = page.getByTestId("stats-p-lan").getByTestId("success-rate");
      expect((await lan.innerText()).includes("100,0%") && (await lan.getAttribute("class")).includes("fleet-good"), await lan.innerText());
      await page.getByTestId("stats-p-busy").locator(".fleet-pill").getByText("konserwacja", { exact: true }).waitFor(); // a stored "broken" read as the printers page reads it
      await checkScreen(page, "printer-panel-stats", { camera, reach: async (p) => {
        await p.locator("tbody tr", { hasText: "Stara Ender" }).click();
        await p.getByTestId("stats-p-busy").waitFor();
      } });
    });

    await s.step("a Bambu Lab account is linked and imported twice: the second run adds no printer", async () => {
      await closeToasts();
      await page.getByRole("tab", { name: "Połączenia" }).click();
      await page.getByRole("button", { name: "Dodaj konto" }).click();
      const dialog = page.getByRole("dialog").filter({ hasText: "Zaloguj" });
      await dialog.locator('[name="email"]').fill("farma@example.com");
      await dialog.locator('[name="password"]').fill("tajne");
      await dialog.getByRole("button", { name: "Zaloguj" }).click();
      await toast("Połączono").waitFor();
      const [account] = rows(host, "SELECT id, email, token, status FROM cloud_accounts WHERE user_id = ?", user.id);
      expect(account?.email === "farma@example.com" && account.status === "connected" && !account.token.includes("bambu-access"), JSON.stringify(account));
      const login = JSON.parse(bambu.requestsTo("POST /v1/user-service/user/login")[0].body);
      expect(login.account === "farma@example.com" && login.password === "tajne", JSON.stringify(login));
      const item = page.getByTestId(`cloud-account-${account.id}`);
      await item.getByRole("button", { name: "Importuj" }).click();
      await toast("Zaimportowano drukarki: 2").waitFor();
      await closeToasts();
      await item.getByRole("button", { name: "Importuj" }).click();
      await toast("Zaimportowano drukarki: 0").waitFor();
      const imported = rows(host, "SELECT p.name, e.firmware, e.cloud_id FROM printers p JOIN printer_endpoints e ON e.printer_id = p.id WHERE e.cloud_account_id = ? ORDER BY e.cloud_id", account.id);
      expect(JSON.stringify(imported) === JSON.stringify([{ name: "X1C Lewa", firmware: "bambu", cloud_id: "DEV-A" }, { name: "P1S Prawa", firmware: "bambu", cloud_id: "DEV-B" }]), JSON.stringify(imported));
      await page.getByTestId("fleet-status-p-lan").waitFor();
      await camera.shoot(page, "printer-panel-connections");
    });

    await s.step("stored nozzle materials show in words and stay as stored; a default slicer is offered only where the printer's connection keeps it", async () => {
      await closeToasts();
      await page.keyboard.press("Escape");
      const row = (name) => page.locator("tbody tr", { hasText: name });
      for (const [name, words] of [["Stalowa A01", "Stal hartowana"], ["Żywiczna D01", "Kuweta żywicy"]]) {
        await until(async () => (await row(name).innerText()).includes(words), `${name}: the material in words`);
      }
      expect((await page.getByText("printers.material").count()) === 0, "a material key on screen");
      await row("Stalowa A01").getByRole("button", { name: "Edytuj drukarkę" }).click();
      const dialog = page.getByRole("dialog").filter({ hasText: "Edytuj drukarkę" });
      const material = dialog.locator('[name="nozzle_material"]');
      await until(async () => (await material.inputValue()) === "hardened steel", "the stored material selected");
      expect((await material.locator("option:checked").innerText()) === "Stal hartowana", await material.locator("option:checked").innerText());
      const slicer = dialog.locator('[name="default_slicer"]');
      expect(await slicer.isDisabled(), "a slicer offered to a printer without a connection");
      await dialog.getByText("Domyślny slicer zapisuje się przy połączeniu drukarki").waitFor();
      await camera.shoot(page, "printer-dialog-stored-material");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await toast("Gotowe").waitFor();
      expect(rows(host, "SELECT nozzle_material FROM printers WHERE id = 'p-steel'")[0].nozzle_material === "hardened steel", "the stored material was replaced");
      await closeToasts();
      await row("Voron LAN").getByRole("button", { name: "Edytuj drukarkę" }).click();
      const lan = page.getByRole("dialog").filter({ hasText: "Edytuj drukarkę" });
      await lan.locator('[name="default_slicer"]').selectOption("prusaslicer");
      await lan.getByRole("button", { name: "Zapisz" }).click();
      await toast("Gotowe").waitFor();
      // A closed notice of the save before may still be fading: the stored row decides.
      await until(() => rows(host, "SELECT default_slicer FROM printer_endpoints WHERE id = 'e-lan'")[0].default_slicer === "prusaslicer", "the slicer kept");
      await row("Voron LAN").getByRole("button", { name: "Edytuj drukarkę" }).click();
      await until(async () => (await lan.locator('[name="default_slicer"]').inputValue()) === "prusaslicer", "the kept slicer shown again");
      await page.keyboard.press("Escape");
    });

    await s.step("a clear-bed G-code typed for a new printer is stored with it; without a connection the failure-detection printer is not offered; a notice never covers the dialog's buttons", async () => {
      await closeToasts();
      await page.keyboard.press("Escape");
      await page.getByTestId("printer-add").click();
      const dialog = page.getByRole("dialog");
      await dialog.locator('[name="name"]').fill("PEI nowa");
      await dialog.getByLabel("Wybierz szablon…").selectOption({ label: "PEI (zepchnięcie)" });
      const obico = dialog.locator('[name="obico_printer_id"]');
      expect(await obico.isDisabled(), "a failure-detection printer offered where nothing keeps it");
      await dialog.getByText("Drukarkę w wykrywaniu błędów zapisuje się przy połączeniu drukarki").waitFor();
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      const pei = "M140 S0\nM109 R25\nG28\nG1 X0 Y220 F3000\nG1 Z5\n; push off";
      await until(() => rows(host, "SELECT c.clear_bed_gcode AS g FROM autoprint_config c JOIN printers p ON p.id = c.printer_id WHERE p.name = 'PEI nowa'")[0]?.g === pei, "the G-code stored with the printer");
      await dialog.waitFor({ state: "detached" });
      await closeToasts();
      const row = page.locator("tbody tr", { hasText: "PEI nowa" });
      await row.getByRole("button", { name: "Edytuj drukarkę" }).click();
      const edit = page.getByRole("dialog").filter({ hasText: "Edytuj drukarkę" });
      await until(async () => (await edit.locator('[name="clear_bed_gcode"]').inputValue()) === pei, "the stored G-code shown again");
      // Sent to a printer without a connection, the test fails with a notice while the dialog is open.
      for (const size of [{ width: 1024, height: 700 }, { width: 1440, height: 900 }]) {
        await page.setViewportSize(size);
        await closeToasts();
        await until(async () => (await page.locator(".toast").count()) === 0, "the earlier notices gone");
        await edit.getByRole("button", { name: "Testuj G-code" }).click();
        const notice = toast("Nie udało się wysłać G-code");
        await notice.waitFor();
        const overlap = async () => {
          const [a, b] = [await notice.boundingBox(), await edit.locator(".modal-footer").boundingBox()];
          if (!a || !b) throw new Error("the notice or the dialog's footer is not on screen");
          return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        };
        // Checked once the notice stands still.
        const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        await until(async () => { const before = await notice.boundingBox(); await frames(); return JSON.stringify(before) === JSON.stringify(await notice.boundingBox()); }, "the notice placed");
        expect(!(await overlap()), `at ${size.width} x ${size.height} the notice covers the dialog's buttons`);
        await camera.shoot(page, `printer-dialog-notice-${size.width}`);
      }
      await page.setViewportSize({ width: 1280, height: 720 });
      await page.keyboard.press("Escape");
    });

    await s.step("a printer is deleted after the confirmation, with its endpoint", async () => {
      await closeToasts();
      await page.keyboard.press("Escape");
      await page.locator("tbody tr", { hasText: "Voron LAN" }).getByRole("button", { name: "Usuń" }).click();
      await page.getByRole("button", { name: "Usuń", exact: true }).last().click();
      await until(() => rows(host, "SELECT id FROM printers WHERE id = 'p-lan'").length === 0, "the printer row gone");
      expect(rows(host, "SELECT id FROM printer_endpoints WHERE id = 'e-lan'").length === 0, "its endpoint stayed");
      await page.locator("tbody tr", { hasText: "Voron LAN" }).waitFor({ state: "detached" });
    });

    await s.step("a resin printer is made in the dialog: the resin vat with its volume and exposure", async () => {
      await closeToasts();
      await page.getByTestId("printer-add").click();
      const dialog = page.getByRole("dialog");
      await dialog.locator('[name="name"]').fill("Mars 4");
      expect((await dialog.locator('[name="vat_volume_ml"]').count()) === 0, "a vat offered to a nozzle printer");
      await dialog.locator('[name="nozzle_material"]').selectOption({ label: "Kuweta żywicy" });
      await dialog.locator('[name="vat_volume_ml"]').fill("0");
      await dialog.locator('[name="default_exposure_s"]').fill("2.5");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await expectRefusedField(dialog, "vat_volume_ml", "Podaj liczbę większą od zera albo zostaw puste");
      await dialog.locator('[name="vat_volume_ml"]').fill("340");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await until(() => rows(host, "SELECT 1 FROM printers WHERE name = 'Mars 4'").length === 1, "the resin printer stored");
      const [stored] = rows(host, "SELECT nozzle_material, vat_volume_ml, default_exposure_s FROM printers WHERE name = 'Mars 4'");
      expect(JSON.stringify(stored) === JSON.stringify({ nozzle_material: "resin_vat", vat_volume_ml: 340, default_exposure_s: 2.5 }), JSON.stringify(stored));
      await dialog.waitFor({ state: "detached" });
      await closeToasts();
      await page.locator("tbody tr", { hasText: "Mars 4" }).getByRole("button", { name: "Edytuj drukarkę" }).click();
      const edit = page.getByRole("dialog");
      await until(async () => (await edit.locator('[name="vat_volume_ml"]').inputValue()) === "340", "the vat shown again");
      await camera.shoot(page, "resin-printer");
      await page.keyboard.press("Escape");
    });

    await s.step("the register's export imports back whole, exports again alike, and a second import adds nothing", async () => {
      await closeToasts();
      await withDb(host.dbPath, (db) => {
        db.exec("BEGIN IMMEDIATE");
        db.prepare("UPDATE printers SET status = 'maintenance', total_print_hours = 1234.5, nozzle_diameter_mm = 0.6, location = 'Garaż', serial_number = 'SN-0042' WHERE id = 'p-steel'").run();
        db.exec("COMMIT");
      });
      await page.reload();
      await page.locator("tbody tr", { hasText: "Stalowa A01" }).waitFor();
      const first = join(work, "printers-first.xlsx");
      const second = join(work, "printers-second.xlsx");
      const exportTo = async (file) => {
        writeFileSync(answers, JSON.stringify([{ kind: "save", path: file }]));
        await page.getByRole("button", { name: "Eksport do Excela" }).click();
        await until(async () => { try { return (await sheetCells(file)).rows.length > 1; } catch { return false; } }, `the export in ${file}`);
      };
      await exportTo(first);
      const exported = await sheetCells(first);
      const steel = exported.rows.find((r) => r[0] === "Stalowa A01")?.map((v) => v ?? "");
      expect(JSON.stringify(steel) === JSON.stringify(["Stalowa A01", "Bambu Lab", "", 250, "konserwacja", 1234.5, "0.6mm Stal hartowana", "Garaż", "SN-0042"]), JSON.stringify(steel));
      const before = rows(host, "SELECT name, brand, model, power_w, status, total_print_hours, nozzle_diameter_mm, nozzle_material, location, serial_number FROM printers WHERE user_id = ? ORDER BY name", user.id);
      await withDb(host.dbPath, (db) => {
        db.exec("BEGIN IMMEDIATE");
        db.prepare("DELETE FROM printers WHERE user_id = ?").run(user.id);
        db.exec("COMMIT");
      });
      await page.reload();
      await page.getByTestId("printer-add").waitFor();
      // The file comes back as LibreOffice Calc saved it, as after an edit there.
      const resaved = await resavedByCalc(first);
      // Calc keeps every number, text and date cell as it was; an empty text cell it leaves out.
      const calcRows = JSON.stringify((await sheetCells(resaved)).rows);
      const exportedRows = JSON.stringify(exported.rows.map((row) => row.map((v) => (v === "" ? null : v))));
      expect(calcRows === exportedRows, `Calc reads the export otherwise:\n${calcRows}\n${exportedRows}`);
      writeFileSync(answers, JSON.stringify([{ kind: "open", path: resaved }]));
      await page.getByRole("button", { name: "Importuj" }).click();
      await toast(`Zaimportowano: ${before.length}. Pominięto: 0.`).waitFor();
      const after = rows(host, "SELECT name, brand, model, power_w, status, total_print_hours, nozzle_diameter_mm, nozzle_material, location, serial_number FROM printers WHERE user_id = ? ORDER BY name", user.id);
      // The stored words come back as the register's own: "broken" was exported as maintenance, a nozzle written with blanks as its material.
      const known = (list) => list.map((p) => ({ ...p, status: p.status === "free" || p.status === "busy" ? p.status : "maintenance", nozzle_material: p.nozzle_material.replace(/ /g, "_"), model: p.model ?? null }));
      expect(JSON.stringify(after) === JSON.stringify(known(before)), `${JSON.stringify(after)}\n${JSON.stringify(known(before))}`);
      await page.locator("tbody tr", { hasText: "Stalowa A01" }).waitFor();
      await exportTo(second);
      const again = await sheetCells(second);
      expect(JSON.stringify(again.rows) === JSON.stringify(exported.rows), `${JSON.stringify(again.rows)}\n${JSON.stringify(exported.rows)}`);
      await closeToasts();
      writeFileSync(answers, JSON.stringify([{ kind: "open", path: first }]));
      await page.getByRole("button", { name: "Importuj" }).click();
      await toast(`Zaimportowano: 0. Pominięto: ${before.length}.`).waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM printers WHERE user_id = ?", user.id)[0].n === before.length, "a second import added printers");
      await camera.shoot(page, "printers-imported-again");
    });
  } finally {
    await browser.close();
    await host.stop();
    await bambu.close();
    rmSync(work, { recursive: true, force: true });
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
