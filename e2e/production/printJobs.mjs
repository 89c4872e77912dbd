// Browser flows of the print jobs page: a job added through its dialog with the costs
// it shows stored, a bad quantity refused, printing issuing one RW, a quality check with
// its PW and the move to stock; a project file that cannot be read reported as an error;
// and fifty jobs with meshes all drawn as their rows come on screen (none below the fold
// before), no WebGL context lost; a file without any slicer value opens the new job with a
// warning instead of an import notice; Ctrl+F reaching the page's search box; a job of
// nothing refused with its model field marked; a queued job deleted giving its filament back.
import { closeSync, mkdirSync, mkdtempSync, openSync, rmSync, writeFileSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { randomUUID } from "node:crypto";
import {
  builtAssetsArgs, checkRefusedSearch, checkScreen, expectOneSelectionBar, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";
import { binaryCube, fileOfSize } from "../support/stlFiles.mjs";

const s = suite("print-jobs");
const STEPS = 18;
const camera = screenshots("print-jobs");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });


function seed(db, userId) {
  db.prepare("INSERT OR IGNORE INTO settings (user_id) VALUES (?)").run(userId);
  db.prepare("INSERT INTO models (id, user_id, name, stl_path) VALUES ('m-vase', ?, 'Wazon', 'stl_models/m-vase.stl')").run(userId);
  db.prepare("INSERT INTO printers (id, user_id, name, power_w, status) VALUES ('p-mk4', ?, 'MK4', 200, 'free')").run(userId);
  db.prepare("INSERT INTO filaments (id, user_id, name, purchase_price, weight_initial_g, weight_current_g, color_primary) VALUES ('f-pla', ?, 'PLA czarny', 80, 1000, 1000, '#222222')").run(userId);
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), "quorvane-print-jobs-e2e-"));
  const answers = join(work, "answers.json");
  writeFileSync(answers, "[]");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  mkdirSync(join(host.appData, "stl_models"), { recursive: true });
  writeFileSync(join(host.appData, "stl_models/m-vase.stl"), binaryCube(20));
  let page;
  let admin;
  const warnings = [];
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const jobRow = (text) => page.locator("tbody tr").filter({ hasText: text });
  const closeToasts = async () => {
    for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  };
  try {
    await s.step("a new job's dialog shows the costs that are stored; a text quantity is refused and stores nothing", async () => {
      ({ page, user: admin } = await signIn(host, browser, { path: "/print-jobs", seed: (db, user) => seed(db, user.id) }));
      page.on("console", (m) => { if (/context lost|CONTEXT_LOST|Too many active WebGL/i.test(m.text())) warnings.push(m.text()); });
      await page.getByText("Brak zleceń druku").waitFor();
      // The empty list offers its first action itself.
      await page.getByRole("button", { name: "Dodaj pierwsze zlecenie" }).click();
      const dialog = page.getByRole("dialog");
      // Nothing filled: refused, with the model marked, and nothing stored.
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.getByText("Wybierz model: zlecenie musi wskazywać, co drukuje.").waitFor();
      expect(await dialog.locator("select[name=model_id]").getAttribute("aria-invalid") === "true", "the model is not marked");
      await camera.shoot(page, "job-of-nothing");
      expect(rows(host, "SELECT COUNT(*) AS n FROM print_jobs")[0].n === 0, "a job of nothing was stored");
      await dialog.locator("select[name=model_id]").selectOption("m-vase");
      await dialog.locator("select[name=printer_id]").selectOption("p-mk4");
      await dialog.locator("select[name=filament_id]").selectOption("f-pla");
      await dialog.locator("input[name=quantity]").fill("dwa");
      await dialog.getByText("Liczba całkowita, co najmniej 1").waitFor();
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      expect(rows(host, "SELECT COUNT(*) AS n FROM print_jobs")[0].n === 0, "a job with a text quantity was stored");
      await dialog.locator("input[name=quantity]").fill("2");
      await dialog.locator("input[name=filament_used_g]").fill("50");
      await dialog.locator("input[name=duration_minutes]").fill("90");
      const shownTotal = await dialog.getByTestId("cost-total").innerText();
      await camera.shoot(page, "job-dialog");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      const [job] = rows(host, "SELECT id, total_cost, quantity, status FROM print_jobs WHERE user_id = ?", admin.id);
      const money = (v) => new Intl.NumberFormat("pl-PL", { style: "currency", currency: "PLN" }).format(v);
      expect(job && job.quantity === 2 && money(job.total_cost) === shownTotal, `${JSON.stringify(job)} shown ${shownTotal}`);
      expect(rows(host, "SELECT weight_current_g AS w FROM filaments WHERE id = 'f-pla'")[0].w === 950, "the filament was not used");
    });

    await s.step("printing set twice issues one RW", async () => {
      for (let i = 0; i < 2; i++) {
        await jobRow("Wazon").getByRole("button", { name: "Edytuj" }).click();
        const dialog = page.getByRole("dialog");
        await dialog.locator("select[name=status]").selectOption("printing");
        await dialog.getByRole("button", { name: "Zapisz" }).click();
        await dialog.waitFor({ state: "detached" });
      }
      expect(rows(host, "SELECT COUNT(*) AS n FROM documents WHERE doc_type = 'RW'")[0].n === 1, "not exactly one RW");
    });

    await s.step("a finished job passes its quality check with a PW and goes to stock once", async () => {
      await jobRow("Wazon").getByRole("button", { name: "Edytuj" }).click();
      let dialog = page.getByRole("dialog");
      await dialog.locator("select[name=status]").selectOption("finished");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      await jobRow("Wazon").getByRole("button", { name: "Kontrola jakości" }).click();
      dialog = page.getByRole("dialog");
      await dialog.locator("textarea[name=defects]").fill("rysa ] przy krawędzi");
      await dialog.getByRole("button", { name: "Zalicz", exact: true }).click();
      await toast("Kontrola jakości zaliczona").waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM documents WHERE doc_type = 'PW'")[0].n === 1, "no PW");
      await jobRow("Wazon").getByRole("button", { name: "Przenieś na magazyn" }).click();
      dialog = page.getByRole("dialog");
      await dialog.locator("input[name=shelf_location]").fill("A1-03");
      await dialog.getByRole("button", { name: "Potwierdź" }).click();
      await dialog.waitFor({ state: "detached" });
      const stock = rows(host, "SELECT quantity, shelf_location FROM stock WHERE model_id = 'm-vase'");
      expect(JSON.stringify(stock) === JSON.stringify([{ quantity: 2, shelf_location: "A1-03" }]), JSON.stringify(stock));
      await jobRow("Wazon").filter({ hasText: "Zarchiwizowane" }).waitFor();
      await closeToasts();
      await checkScreen(page, "print-jobs-list", { camera, exclude: [".job-preview"] });
    });

    await s.step("a job added through the dialog lists first, before a job stored earlier the same day in the interface's ISO form", async () => {
      // One second before the first job, in ISO form: as text "…T…" sorted after the new job's "… " stamp.
      const [{ created_at: firstAt }] = rows(host, "SELECT created_at FROM print_jobs WHERE model_id = 'm-vase'");
      const earlier = new Date(Date.parse(`${firstAt.replace(" ", "T")}Z`) - 1000).toISOString();
      withDb(host.dbPath, (db) => {
        db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-old', ?, 'Starszy'), ('m-hook', ?, 'Hak')").run(admin.id, admin.id);
        db.prepare("INSERT INTO print_jobs (id, user_id, model_id, quantity, status, created_at) VALUES ('j-iso', ?, 'm-old', 1, 'queued', ?)").run(admin.id, earlier);
      });
      await page.reload();
      await page.getByRole("button", { name: "Dodaj zlecenie", exact: true }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("select[name=model_id]").selectOption("m-hook");
      await dialog.locator("input[name=quantity]").fill("3");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      const stored = rows(host, "SELECT quantity, created_at FROM print_jobs WHERE model_id = 'm-hook'");
      expect(stored.length === 1 && stored[0].quantity === 3 && /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/.test(stored[0].created_at), JSON.stringify(stored));
      const models = async () => (await page.locator("tbody tr").allInnerTexts()).map((t) => ["Hak", "Wazon", "Starszy"].find((m) => t.includes(m)) ?? t);
      await until(async () => (await models()).includes("Hak"), "the new job listed").catch(async (e) => {
        throw new Error(`${e.message}: ${JSON.stringify(await models())}, stored ${JSON.stringify(rows(host, "SELECT id, model_id, created_at FROM print_jobs"))}`);
      });
      const listed = (await models()).filter((m) => ["Hak", "Wazon", "Starszy"].includes(m));
      expect(JSON.stringify(listed) === '["Hak","Wazon","Starszy"]', `listed ${JSON.stringify(await models())}`);
      withDb(host.dbPath, (db) => db.prepare("DELETE FROM print_jobs WHERE model_id IN ('m-old', 'm-hook')").run());
    });

    await s.step("fifty jobs with meshes show fifty drawn previews and no WebGL context is lost", async () => {
      withDb(host.dbPath, (db) => {
        const insert = db.prepare("INSERT INTO print_jobs (id, user_id, model_id, filament_id, quantity, status, created_at) VALUES (?, ?, 'm-vase', 'f-pla', 1, 'queued', ?)");
        for (let i = 0; i < 50; i++) insert.run(randomUUID(), admin.id, `2030-01-01T00:00:${String(i).padStart(2, "0")}Z`);
      });
      await page.reload();
      const previews = page.getByTestId("job-preview");
      await until(async () => (await previews.count()) === 50, "fifty rows on the page");
      // Only rows on screen draw: the first one does, the last (below the fold) waits.
      const state = (i) => previews.nth(i).getAttribute("data-state");
      await until(async () => (await state(0)) === "drawn", "the first row's preview");
      expect(await state(49) === "waiting", `the last row, off screen, is ${await state(49)}`);
      // Walked a row at a time, each preview is drawn once it is on screen.
      for (let i = 0; i < 50; i++) {
        if ((await state(i)) === "drawn") continue;
        await previews.nth(i).scrollIntoViewIfNeeded();
        await until(async () => (await state(i)) === "drawn", `the preview of row ${i + 1}`, 30_000);
      }
      expect(await page.locator("[data-testid=job-preview][data-state=drawn]").count() === 50, "fewer than fifty drawn previews");
      const live = await page.locator(".job-preview canvas").count();
      expect(live === 0, `${live} live canvases remain`);
      expect(warnings.length === 0, warnings.join("\n"));
      await camera.shoot(page, "fifty-previews");
    });

    await s.step("sorting by a column orders every job, not the fifty loaded: the oldest job, on the second page, comes first", async () => {
      withDb(host.dbPath, (db) => db.prepare("INSERT INTO print_jobs (id, user_id, model_id, quantity, status, created_at) VALUES ('j-many', ?, 'm-vase', 99, 'queued', '2001-01-01T00:00:00Z')").run(admin.id));
      await page.reload();
      await page.getByTestId("job-preview").first().waitFor();
      expect(await jobRow("99").count() === 0, "the oldest job is on the first page before sorting");
      const header = page.getByRole("columnheader", { name: "Ilość" });
      await header.click();
      await until(async () => (await header.getAttribute("aria-sort")) === "ascending", "sorted by quantity, ascending");
      await header.click();
      await until(async () => (await header.getAttribute("aria-sort")) === "descending", "sorted by quantity, descending");
      await until(async () => (await page.locator("tbody tr").first().locator("td.prod-num").first().textContent()) === "99", "the job of 99 pieces first");
      await camera.shoot(page, "sorted-by-quantity");
      withDb(host.dbPath, (db) => db.prepare("DELETE FROM print_jobs WHERE id = 'j-many'").run());
      await page.reload();
      await page.getByTestId("job-preview").first().waitFor();
    });

    await s.step("bulk assignment puts the printer on the selected jobs", async () => {
      const boxes = page.locator("tbody tr input[type=checkbox]");
      await boxes.nth(0).check();
      await boxes.nth(1).check();
      await expectOneSelectionBar(page, 2);
      await page.getByLabel("Drukarka dla zaznaczonych").selectOption("p-mk4");
      await page.getByRole("button", { name: "Przypisz drukarkę" }).click();
      await toast("Wykonano: 2").waitFor();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM print_jobs WHERE printer_id = 'p-mk4' AND status = 'queued'")[0].n === 2, "two jobs on MK4");
    });

    await s.step("a bulk delete removes the selected jobs and says so", async () => {
      await closeToasts();
      const before = rows(host, "SELECT COUNT(*) AS n FROM print_jobs")[0].n;
      const boxes = page.locator("tbody tr input[type=checkbox]");
      await boxes.nth(2).check();
      await boxes.nth(3).check();
      await page.getByRole("toolbar", { name: "Akcje zbiorcze" }).getByRole("button", { name: "Usuń" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Usuń" }).click();
      await toast("Wykonano: 2").waitFor();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM print_jobs")[0].n === before - 2, "two jobs fewer");
    });

    await s.step("a queued job deleted before printing gives its filament back, with a ledger entry saying so", async () => {
      await closeToasts();
      const spool = () => rows(host, "SELECT weight_current_g AS w FROM filaments WHERE id = 'f-pla'")[0].w;
      const before = spool();
      withDb(host.dbPath, (db) => db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-clip', ?, 'Klips')").run(admin.id));
      await page.reload();
      await page.getByRole("button", { name: "Dodaj zlecenie", exact: true }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("select[name=model_id]").selectOption("m-clip");
      await dialog.locator("select[name=filament_id]").selectOption("f-pla");
      await dialog.locator("input[name=filament_used_g]").fill("10");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      expect(spool() === before - 10, `the spool holds ${spool()}, not ${before - 10}`);
      const [job] = rows(host, "SELECT id FROM print_jobs WHERE model_id = 'm-clip'");
      await jobRow("Klips").getByRole("button", { name: "Usuń" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Usuń" }).click();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM print_jobs WHERE model_id = 'm-clip'")[0].n === 0, "the job deleted");
      expect(spool() === before, `the spool holds ${spool()}, not ${before}`);
      const ledger = rows(host, "SELECT movement_type AS type, quantity, notes FROM movement_ledger WHERE print_job_ref = ? ORDER BY movement_type", job.id);
      expect(JSON.stringify(ledger) === JSON.stringify([
        { type: "consumption", quantity: 10, notes: "Print job: Klips" },
        { type: "correction", quantity: 10, notes: "Print job deleted before printing: reserved filament returned" },
      ]), JSON.stringify(ledger));
    });

    await s.step("a G-code file picked for import opens a new job with its grams, minutes, matched filament and printer", async () => {
      const gcode = join(work, "Wazon_PETG.gcode");
      // The settings dump also holds keys that merely contain "material" and "layer_height".
      writeFileSync(gcode, "; generated by PrusaSlicer 2.7.1\nG1 X1\n; filament used [g] = 42.50\n; estimated printing time (normal mode) = 2h 5m 0s\n; filament_type = PLA\n; first_layer_height = 0.3\n; layer_height = 0.2\n; printer_model = MK4\n; single_extruder_multi_material = 1\n; variable_layer_height = 1\n");
      writeFileSync(answers, JSON.stringify([{ kind: "open", path: gcode }]));
      await page.getByRole("button", { name: "Importuj ze slicera" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("input[name=filament_used_g]").waitFor();
      // The matched filament's name is read for its choice once the dialog is open.
      await dialog.locator("select[name=filament_id] option[value=f-pla]").waitFor({ state: "attached" });
      const values = await Promise.all(["filament_used_g", "duration_minutes"].map((n) => dialog.locator(`input[name=${n}]`).inputValue()));
      const chosen = await Promise.all(["filament_id", "printer_id"].map((n) => dialog.locator(`select[name=${n}]`).inputValue()));
      const notes = await dialog.locator("textarea[name=notes]").inputValue();
      expect(JSON.stringify([values, chosen]) === JSON.stringify([["42.5", "125"], ["f-pla", "p-mk4"]]), JSON.stringify([values, chosen]));
      expect(notes === "Slicer: PrusaSlicer | Model: MK4 | Material: PLA | Layer: 0.2mm", notes);
      await page.keyboard.press("Escape");
    });

    await s.step("a large project file that cannot be read is an error, never an import", async () => {
      // Sparse: 1 GiB without the disk space, and no ZIP table of contents at its end.
      const project = join(work, "Plyta.3mf");
      fileOfSize(project, 1024 * 1024 * 1024);
      writeFileSync(answers, JSON.stringify([{ kind: "open", path: project }]));
      await closeToasts();
      await page.getByRole("button", { name: "Importuj ze slicera" }).click();
      await toast("Nie udało się odczytać pliku ze slicera").waitFor();
      expect((await page.locator(".toast").filter({ hasText: "Zaimportowano ze slicera" }).count()) === 0, "a failed import was reported as done");
      expect((await page.getByRole("dialog").count()) === 0, "a job dialog opened for a file that could not be read");
    });

    await s.step("a job saved from an imported G-code keeps the file's name and path, which name it when a printer finishes it", async () => {
      const gcode = join(work, "Uchwyt_PLA.gcode");
      writeFileSync(gcode, "; generated by PrusaSlicer 2.7.1\nG1 X1\n; filament used [g] = 12.00\n; estimated printing time (normal mode) = 40m 0s\n; filament_type = PLA\n");
      writeFileSync(answers, JSON.stringify([{ kind: "open", path: gcode }]));
      await closeToasts();
      await page.getByRole("button", { name: "Importuj ze slicera" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("input[name=filament_used_g]").waitFor();
      await dialog.locator("select[name=model_id]").selectOption("m-vase");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM print_jobs WHERE file_name = 'Uchwyt_PLA.gcode'")[0].n === 1, "the imported job stored");
      const [job] = rows(host, "SELECT file_name, gcode_path, filament_used_g FROM print_jobs WHERE file_name = 'Uchwyt_PLA.gcode'");
      expect(job.gcode_path === gcode && job.filament_used_g === 12, JSON.stringify(job));
      await until(async () => (await page.getByRole("dialog").count()) === 0, "the dialog closed");
    });

    await s.step("a file without any slicer value opens a new job with a warning, never the import notice", async () => {
      // 1 MiB of noise, the same on every run (xorshift from a fixed seed).
      const noise = join(work, "Szum.3mf");
      let x = 0x9e3779b9;
      writeFileSync(noise, Uint8Array.from({ length: 1024 * 1024 }, () => {
        x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
        return x & 0xff;
      }));
      // Sparse: 1 GiB with an archive's table of contents listing no entry at its end.
      const empty = join(work, "Pusty.3mf");
      fileOfSize(empty, 1024 * 1024 * 1024);
      const endOfDirectory = Buffer.alloc(22);
      endOfDirectory.writeUInt32LE(0x06054b50, 0);
      const fd = openSync(empty, "r+");
      try {
        writeSync(fd, endOfDirectory, 0, 22, 1024 * 1024 * 1024 - 22);
      } finally {
        closeSync(fd);
      }
      const plain = join(work, "Bez_komentarzy.gcode");
      writeFileSync(plain, "G28\nG1 X10 Y10 F3000\nM104 S0\n");
      for (const file of [noise, empty, plain]) {
        writeFileSync(answers, JSON.stringify([{ kind: "open", path: file }]));
        await closeToasts();
        await page.getByRole("button", { name: "Importuj ze slicera" }).click();
        await toast(`Nie znaleziono w pliku danych slicera: ${basename(file)}`).waitFor();
        const dialog = page.getByRole("dialog");
        await dialog.locator("input[name=filament_used_g]").waitFor();
        expect((await page.locator(".toast").filter({ hasText: "Zaimportowano ze slicera" }).count()) === 0, `${basename(file)} was reported as imported`);
        if (file === plain) await camera.shoot(page, "no-slicer-data");
        await page.keyboard.press("Escape");
        await dialog.waitFor({ state: "detached" });
      }
    });

    await s.step("QuorAssign proposes free printers for queued jobs and applies the accepted ones", async () => {
      withDb(host.dbPath, (db) => {
        db.prepare("UPDATE print_jobs SET printer_id = NULL WHERE status = 'queued'").run();
        db.prepare("UPDATE printers SET status = 'free'").run();
      });
      await page.reload();
      await page.getByRole("button", { name: "QuorAssign" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByTestId("assign-row").first().waitFor();
      const proposed = await dialog.getByTestId("assign-row").locator("select").evaluateAll((list) => list.map((s) => s.value));
      // One free printer: the first queued job gets it, the others none.
      expect(proposed[0] === "p-mk4" && proposed.slice(1).every((v) => v === ""), JSON.stringify(proposed));
      await dialog.getByRole("button", { name: "Zatwierdź przypisania" }).click();
      await toast("Przypisano zadania: 1").waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM print_jobs WHERE printer_id = 'p-mk4' AND status = 'queued'")[0].n === 1, "not one job assigned");
    });

    await s.step("a recording's player plays to its last frame and stops, and steps and changes speed by keys", async () => {
      const [job] = rows(host, "SELECT id FROM print_jobs WHERE status = 'queued' ORDER BY created_at DESC LIMIT 1");
      const folder = join(host.appData, "timelapse", "Benchy-run");
      mkdirSync(folder, { recursive: true });
      for (let i = 1; i <= 12; i++) writeFileSync(join(folder, `frame_${String(i).padStart(4, "0")}.jpg`), Buffer.from("ffd8ffe000104a464946", "hex"));
      withDb(host.dbPath, (db) => db.prepare("INSERT INTO timelapse_recordings (id, printer_id, print_job_id, frame_count, storage_path, total_size_bytes, status) VALUES ('rec-1', 'p-mk4', ?, 12, ?, 2048, 'completed')").run(job.id, folder));
      await page.reload();
      await page.getByTestId("timelapse-badge").filter({ hasText: "12" }).first().waitFor();
      await page.locator("tbody tr").filter({ has: page.getByTestId("timelapse-badge") }).getByRole("button", { name: "Edytuj" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("button", { name: "Odtwórz nagranie" }).click();
      const player = dialog.getByTestId("timelapse-player");
      await player.getByText("Benchy-run").waitFor();
      await player.getByRole("button", { name: "Odtwórz", exact: true }).click();
      await player.getByTestId("timelapse-frame").filter({ hasText: "12 / 12" }).waitFor();
      await player.getByRole("button", { name: "Odtwórz", exact: true }).waitFor();
      await player.getByRole("button", { name: "Zatrzymaj" }).click();
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("ArrowRight");
      for (let i = 0; i < 6; i++) await page.keyboard.press("+");
      await player.getByTestId("timelapse-meta").filter({ hasText: "3 / 12 · 8x · 10 fps" }).waitFor();
      await player.getByRole("button", { name: "Prędkość 8x" }).click();
      await player.getByTestId("timelapse-meta").filter({ hasText: "0.5x" }).waitFor();
      await dialog.getByRole("button", { name: "Usuń nagranie" }).click();
      await until(() => rows(host, "SELECT status FROM timelapse_recordings WHERE id = 'rec-1'")[0].status === "deleted", "the recording marked deleted");
      await player.waitFor({ state: "detached" });
      await dialog.getByText("Brak nagrań dla tego zlecenia").waitFor().catch(async () => {
        // The deleted recording stays listed with its status, without a play button.
        await dialog.getByTestId("timelapse-row").filter({ hasText: "Usunięte" }).waitFor();
      });
      await page.keyboard.press("Escape");
    });

    await s.step("a job that fails its check is reprinted: a queued copy, the old one archived as failed", async () => {
      withDb(host.dbPath, (db) => db.prepare("INSERT INTO print_jobs (id, user_id, model_id, quantity, status, total_cost, created_at) VALUES ('j-bad', ?, 'm-vase', 3, 'finished', 12.5, '2031-01-01T00:00:00Z')").run(admin.id));
      await page.reload();
      const row = page.locator("tbody tr").first();
      await row.getByRole("button", { name: "Kontrola jakości" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("button", { name: "Nie zalicz" }).click();
      await toast("Kontrola jakości niezaliczona").waitFor();
      expect(rows(host, "SELECT COUNT(*) AS n FROM documents WHERE doc_type = 'PW'")[0].n === 1, "a failed check issued a PW");
      await page.locator("tbody tr").first().getByRole("button", { name: "Drukuj ponownie" }).click();
      await toast("Dodano ponowny wydruk").waitFor();
      const [old] = rows(host, "SELECT status, failed, failure_reason FROM print_jobs WHERE id = 'j-bad'");
      const copies = rows(host, "SELECT status, quantity, total_cost, notes FROM print_jobs WHERE retry_of = 'j-bad'");
      expect(old.status === "archived" && old.failed === 1 && old.failure_reason === "QC failed — reprinted", JSON.stringify(old));
      expect(JSON.stringify(copies) === JSON.stringify([{ status: "queued", quantity: 3, total_cost: 12.5, notes: "Reprint of Wazon" }]), JSON.stringify(copies));
    });

    await s.step("Ctrl+F focuses the page's search box, and what is typed then searches", async () => {
      await page.locator(".module-content h1").first().click();
      await page.keyboard.press("Control+f");
      const box = page.locator(".module-content").getByRole("searchbox", { name: "Szukaj" });
      await page.waitForFunction((el) => el === document.activeElement, await box.elementHandle(), { timeout: 10_000 });
      await page.keyboard.type("wazon");
      await until(async () => (await box.inputValue()) === "wazon", "the search typed into the box");
      await box.fill("");
    });

    await s.step("a search the host cannot read clears the rows and says so in words", async () => {
      const box = page.locator(".module-content").getByRole("searchbox", { name: "Szukaj" });
      await checkRefusedSearch(page, { box, rows: page.locator(".prod-page tbody tr"), typed: "wazon" });
      await camera.shoot(page, "search-refused");
      await box.fill("wazon");
      await jobRow("Wazon").first().waitFor();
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
