// Browser flows of the slicers page: a configuration added through its dialog (with the
// version filling in), a real quick slice with Debian's PrusaSlicer and its history, a slice for
// a chosen printer with its own preset checked against the G-code's header lines, a folder
// watched again after leaving the page giving one line per file, and a delete.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";
import { binaryCube } from "../support/stlFiles.mjs";

const s = suite("slicers");
const STEPS = 6;
const PRUSA = "/usr/bin/prusa-slicer";
const camera = screenshots("slicers");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const PROFILE = "bed_shape = 0x0,200x0,200x200,0x200\nnozzle_diameter = 0.4\nlayer_height = 0.3\nfirst_layer_height = 0.3\n"
  + "fill_density = 10%\ntemperature = 210\nbed_temperature = 60\nfilament_diameter = 1.75\nfilament_density = 1.24\n";


async function main() {
  const work = mkdtempSync(join(tmpdir(), "quorvane-slicers-e2e-"));
  const watched = join(work, "out");
  mkdirSync(watched);
  const answers = join(work, "answers.json");
  writeFileSync(answers, "[]");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  const profiles = join(host.appData, "profiles");
  mkdirSync(join(host.appData, "stl_models"), { recursive: true });
  mkdirSync(profiles, { recursive: true });
  writeFileSync(join(host.appData, "stl_models/m-cube.stl"), binaryCube(20));
  writeFileSync(join(profiles, "printer.ini"), PROFILE);
  // The slicer's own user presets, as it keeps them; the wizard imported the printer's.
  const presets = join(host.appData, "../../../.config/PrusaSlicer");
  const PRESETS = {
    "printer/Voron 2.4.ini": "printer_settings_id = Voron 2.4\nbed_shape = 0x0,250x0,250x210,0x210\ngcode_flavor = marlin2\nnozzle_diameter = 0.4\n",
    "print/0.20mm farm.ini": "print_settings_id = 0.20mm farm\nlayer_height = 0.2\nfirst_layer_height = 0.2\nfill_density = 15%\n",
    "filament/PETG farm.ini": "filament_type = PETG\nfilament_density = 1.27\nfilament_diameter = 1.75\ntemperature = 240\nfirst_layer_temperature = 240\n",
  };
  for (const [file, text] of Object.entries(PRESETS)) {
    mkdirSync(join(presets, file, ".."), { recursive: true });
    writeFileSync(join(presets, file), text);
  }
  let page;
  let admin;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const closeToasts = async () => {
    for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  };
  const open = async () => {
    await page.goto(`${new URL(host.url).origin}/#/slicers`);
    await page.getByRole("heading", { name: /Integracja slicerów|Slicer Integration|Slicer-Integration/ }).waitFor();
  };
  try {
    await s.step("an empty page offers detection, and a configuration added through the dialog is stored with its version", async () => {
      ({ page, user: admin } = await signIn(host, browser, {
        path: "/slicers",
        seed: (db, user) => {
          db.prepare("INSERT INTO models (id, user_id, name, stl_path) VALUES ('m-cube', ?, 'Kostka 20 mm', 'stl_models/m-cube.stl')").run(user.id);
          db.prepare("INSERT INTO slicer_profiles (id, user_id, name, slicer_type, file_path) VALUES ('voron-preset', ?, 'Voron 2.4', 'prusaslicer', ?)")
            .run(user.id, join(presets, "printer/Voron 2.4.ini"));
          db.prepare("INSERT INTO printers (id, user_id, name, status, default_profile_id) VALUES ('voron-1', ?, 'Voron 2.4 #1', 'free', 'voron-preset')").run(user.id);
        },
      }));
      await page.getByText("Brak skonfigurowanych slicerów").waitFor();
      await camera.shoot(page, "empty");
      await page.getByRole("button", { name: "Dodaj slicer" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.getByText("To pole jest wymagane").first().waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM slicer_configs")[0].n === 0, "an empty form was stored");
      await dialog.locator("input[name=name]").fill("Prusa <b>lokalna</b>");
      await dialog.locator("input[name=executablePath]").fill("prusa-slicer-console");
      await dialog.locator("input[name=profilesDir]").fill(profiles);
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      const stored = rows(host, "SELECT user_id, type, name, executable_path, profiles_dir, output_dir, enabled FROM slicer_configs");
      expect(JSON.stringify(stored) === JSON.stringify([{ user_id: admin.id, type: "prusaslicer", name: "Prusa <b>lokalna</b>", executable_path: "prusa-slicer-console", profiles_dir: profiles, output_dir: null, enabled: 1 }]), JSON.stringify(stored));
      // The name shows as text, not as markup.
      await page.locator("tbody tr").filter({ hasText: "Prusa <b>lokalna</b>" }).waitFor();
      if (existsSync(PRUSA)) {
        await until(async () => /\d+\.\d+\.\d+/.test(await page.locator("tbody tr").first().innerText()), "the version in the table", 30_000);
      }
    });

    await s.step("a quick slice of the stored cube writes its G-code and shows minutes and grams, then the history", async () => {
      if (!existsSync(PRUSA)) {
        console.log(`# skipped: ${PRUSA} is not installed (Debian package prusa-slicer)`);
        return;
      }
      await page.getByLabel("Wybierz model").selectOption({ label: "Kostka 20 mm" });
      await page.getByLabel("Wybierz slicer").selectOption({ label: "Prusa <b>lokalna</b>" });
      await page.getByLabel("Profil drukarki").selectOption({ label: "printer" });
      await page.getByRole("button", { name: "Slicuj", exact: true }).click();
      const result = page.getByTestId("slice-result");
      await result.filter({ hasText: "Slicowanie zakończone" }).waitFor({ timeout: 120_000 });
      const text = await result.innerText();
      expect(/Czas trwania \(min\): [1-9]\d*/.test(text) && /Zużyty filament \(g\): [\d,]*[1-9]/.test(text), text);
      expect(existsSync(join(host.appData, "stl_models/m-cube.gcode")), "no G-code beside the STL");
      await page.getByRole("region", { name: "Historia slicowania" }).getByText("Kostka 20 mm").waitFor();
      await closeToasts();
      await checkScreen(page, "slicers-page", { camera, reach: open });
    });

    await s.step("a slice for the chosen printer loads its own preset and the chosen ones; the page shows the G-code's figures", async () => {
      if (!existsSync(PRUSA)) {
        console.log(`# skipped: ${PRUSA} is not installed (Debian package prusa-slicer)`);
        return;
      }
      // The presets the slicer keeps are offered without any folder typed; the printer brings its own.
      await page.getByLabel("Wybierz model").selectOption({ label: "Kostka 20 mm" });
      await page.getByLabel("Wybierz slicer").selectOption({ label: "Prusa <b>lokalna</b>" });
      await page.getByLabel("Wybierz drukarkę").selectOption({ label: "Voron 2.4 #1" });
      const machine = page.getByLabel("Profil drukarki");
      await until(async () => (await machine.locator("option:checked").innerText()) === "Voron 2.4", "the printer's own preset chosen").catch(async (e) => {
        const options = await machine.locator("option").allInnerTexts();
        throw new Error(`${e.message}: ${JSON.stringify(options)}`);
      });
      await page.getByLabel("Profil druku").selectOption({ label: "0.20mm farm" });
      await page.getByLabel("Profil filamentu").selectOption({ label: "PETG farm" });
      await closeToasts();
      await page.getByRole("button", { name: "Slicuj", exact: true }).click();
      const result = page.getByTestId("slice-result");
      await result.filter({ hasText: "Voron 2.4" }).waitFor({ timeout: 120_000 });
      const gcode = readFileSync(join(host.appData, "stl_models/m-cube.gcode"), "utf8");
      const header = (key) => new RegExp(`^; ${key.replace(/[[\]()]/g, "\\$&")} = (.*)$`, "m").exec(gcode)?.[1];
      const got = [header("printer_settings_id"), header("bed_shape"), header("gcode_flavor"), header("layer_height"), header("filament_type")];
      expect(JSON.stringify(got) === JSON.stringify(["Voron 2.4", "0x0,250x0,250x210,0x210", "marlin2", "0.2", "PETG"]), JSON.stringify(got));
      const grams = Number(header("filament used [g]")).toFixed(2).replace(".", ",");
      const minutes = /(\d+)m (\d+)s/.exec(header("estimated printing time (normal mode)"));
      const shownMinutes = Number(minutes[1]) + Math.round(Number(minutes[2]) / 60);
      const text = await result.innerText();
      expect(text.includes(`Zużyty filament (g): ${grams}`) && text.includes(`Czas trwania (min): ${shownMinutes}`), `${text} / ${grams} g, ${shownMinutes} min`);
      await camera.shoot(page, "printer-preset");
    });

    await s.step("a watched folder reports each new file once, also after the page was left and the folder watched again", async () => {
      const field = page.getByLabel("Katalog do obserwowania");
      await field.fill(watched);
      await page.getByRole("button", { name: "Obserwuj", exact: true }).click();
      await toast("Obserwowanie katalogu").waitFor();
      // The host's watcher takes its first listing after the call returns, and a file saved before
      // that counts as already there: probe files until one is reported.
      const files = page.getByTestId("detected-files");
      let probe = 0;
      await until(async () => {
        writeFileSync(join(watched, `probe-${++probe}.gcode`), "G1");
        return (await files.count()) > 0;
      }, "a first reported file", 20_000);
      await files.getByText(join(watched, `probe-${probe}.gcode`)).waitFor({ timeout: 20_000 });

      await page.goto(`${new URL(host.url).origin}/#/`);
      await open();
      await field.fill(watched);
      // The folder is still watched for this run: the page says so instead of starting a second watch.
      await page.getByRole("button", { name: "Obserwuję..." }).waitFor();
      writeFileSync(join(watched, "second.gcode"), "G1");
      writeFileSync(join(watched, "third.stl"), "solid");
      await files.getByText(join(watched, "third.stl")).waitFor({ timeout: 20_000 });
      const lines = (await files.locator("li").allInnerTexts()).sort();
      expect(JSON.stringify(lines) === JSON.stringify([join(watched, "second.gcode"), join(watched, "third.stl")]), JSON.stringify(lines));
      await until(async () => (await page.locator(".toast").filter({ hasText: "Nowy plik: second.gcode" }).count()) === 1, "one notice for second.gcode");
    });

    await s.step("a folder that does not exist is refused with the reason", async () => {
      await page.getByLabel("Katalog do obserwowania").fill(join(work, "missing"));
      await page.getByRole("button", { name: "Obserwuj", exact: true }).click();
      await toast("Nie udało się uruchomić obserwatora").waitFor();
    });

    await s.step("deleting the configuration removes its row", async () => {
      await page.locator("tbody tr").filter({ hasText: "Prusa <b>lokalna</b>" }).getByRole("button", { name: "Usuń" }).click();
      await page.getByText("Brak skonfigurowanych slicerów").waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM slicer_configs")[0].n === 0, "the row stayed");
    });
  } finally {
    await browser.close();
    await host.stop();
    rmSync(work, { recursive: true, force: true });
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
