// Browser flows of the planning pages: a job dropped on the Gantt chart and an
// overlapping drop refused; a stock-low rule built on the workflows page and
// fired by a queue reorder; a stored rule edited as it is stored; a nesting made into a batch and started; an
// optimisation run accepted; the cycle history exported. Each checked on
// screen and in the database, with the language and accessibility passes.
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  builtAssetsArgs, checkScreen, expect, launchChromium, requireFromInterface, screenshots, signIn, startHeadless, suite, until, withDb,
} from "../support/harness.mjs";
import { showSettingsSections } from "../support/harness.mjs";

const s = suite("planning");
const STEPS = 8;
const camera = screenshots("planning");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
// Notices of earlier actions would be read by the language pass as texts of the screen.
async function look(page, screen) {
  for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  await checkScreen(page, screen, { camera });
}
const localToday = (h, m) => {
  const d = new Date();
  d.setHours(h, m, 0, 0);
  return d.toISOString();
};

function seed(db, user) {
  const u = user.id;
  const add = (table, row) => db.prepare(`INSERT INTO ${table} (${Object.keys(row).join(", ")}) VALUES (${Object.keys(row).map(() => "?").join(", ")})`).run(...Object.values(row));
  add("printers", { id: "e2e-alpha", user_id: u, name: "Alpha MK4", status: "idle", bed_size_x: 220, bed_size_y: 220, power_w: 300 });
  add("printers", { id: "e2e-beta", user_id: u, name: "Beta X1", status: "printing", bed_size_x: 256, bed_size_y: 256 });
  add("models", { id: "e2e-vase", user_id: u, name: "Vase", bounding_x: 100, bounding_y: 100, bounding_z: 50 });
  add("models", { id: "e2e-hook", user_id: u, name: "Hook", bounding_x: 80, bounding_y: 60, bounding_z: 20 });
  add("filaments", { id: "e2e-pla", user_id: u, name: "PLA Black", material: "PLA", color: "Black", weight_current_g: 80, low_stock_threshold_g: 100 });
  for (const [id, model, minutes] of [["e2e-j1", "e2e-vase", 90], ["e2e-j2", "e2e-hook", 60], ["e2e-j3", "e2e-hook", 30]]) {
    add("print_jobs", { id, user_id: u, model_id: model, filament_id: "e2e-pla", status: "queued", duration_minutes: minutes });
  }
  for (const [id, job, score, position] of [["e2e-q1", "e2e-j1", 50, 0], ["e2e-q2", "e2e-j2", 40, 1], ["e2e-q3", "e2e-j3", 30, 2]]) {
    add("print_queue", { id, user_id: u, print_job_id: job, priority_score: score, position });
  }
  add("production_orders", { id: "e2e-po1", user_id: u, model_id: "e2e-vase", quantity: 2, status: "planned" });
  for (const [id, n, start, end, status] of [
    ["e2e-c1", 1, localToday(8, 0), localToday(8, 45), "completed"],
    ["e2e-c2", 2, localToday(9, 0), localToday(9, 20), "failed"],
  ]) add("autoprint_log", { id, printer_id: "e2e-alpha", cycle_number: n, started_at: start, finished_at: end, status, failure_reason: status === "failed" ? "Spaghetti" : null });
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), "quorvane-planning-e2e-"));
  const answers = join(work, "dialog-answers.json");
  const cycles = join(work, "cycles.xlsx");
  writeFileSync(answers, JSON.stringify([{ kind: "save", path: cycles }]));
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  const origin = () => new URL(host.url).origin;
  try {
    const { page } = await signIn(host, browser, { seed, path: "/schedule" });
    await page.setViewportSize({ width: 1600, height: 1000 });
    const toast = (text) => page.getByTestId("toast").filter({ hasText: text }).first().waitFor();

    await s.step("the Gantt chart takes a dropped job at the quarter hour and refuses an overlapping one", async () => {
      await page.getByRole("tab", { name: "Automatyczne planowanie" }).click();
      await page.getByRole("button", { name: "Godziny" }).click();
      const track = page.locator('.gantt-track[data-printer-id="e2e-alpha"]');
      await track.waitFor();
      await look(page, "gantt");
      // hour zoom: one pixel a minute from local midnight; 10:07 rounds to 10:00
      await page.locator('.gantt-card[data-job-id="e2e-j1"]').dragTo(track, { targetPosition: { x: 10 * 60 + 7, y: 24 } });
      await toast("Zlecenie zaplanowane");
      await until(() => rows(host, "SELECT 1 FROM scheduled_jobs WHERE print_job_id = 'e2e-j1'").length === 1, "the placed job");
      const placed = rows(host, "SELECT printer_id, start_time, end_time FROM scheduled_jobs WHERE print_job_id = 'e2e-j1'");
      expect(JSON.stringify(placed) === JSON.stringify([{ printer_id: "e2e-alpha", start_time: localToday(10, 0), end_time: localToday(11, 30) }]), JSON.stringify(placed));
      // 11:22 rounds to 11:15, inside 10:00-11:30
      await page.locator('.gantt-card[data-job-id="e2e-j2"]').dragTo(track, { targetPosition: { x: 11 * 60 + 22, y: 24 } });
      await toast("koliduje");
      expect(rows(host, "SELECT 1 FROM scheduled_jobs WHERE print_job_id = 'e2e-j2'").length === 0, "the overlapping job was stored");
      // 11:30 touches the end: accepted
      await page.locator('.gantt-card[data-job-id="e2e-j2"]').dragTo(track, { targetPosition: { x: 11 * 60 + 30, y: 24 } });
      await until(() => rows(host, "SELECT start_time FROM scheduled_jobs WHERE print_job_id = 'e2e-j2'")[0]?.start_time === localToday(11, 30), "the touching job");
      await page.locator('.gantt-bar[data-job-id="e2e-j1"]').waitFor();
      await camera.shoot(page, "gantt-placed");
    });

    await s.step("a stock-low rule built on the workflows page fires when a queue move recalculates", async () => {
      await page.goto(`${origin()}/#/workflows`);
      await page.getByRole("button", { name: "Nowa reguła" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByLabel("Nazwa").fill("Low PLA");
      await dialog.getByLabel("GDY").selectOption("stock_low");
      await dialog.getByLabel("WTEDY").selectOption("create_notification");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await page.locator("article").filter({ hasText: "Low PLA" }).waitFor();
      const stored = rows(host, "SELECT trigger_type, actions, enabled FROM workflow_rules");
      expect(stored.length === 1 && stored[0].trigger_type === "stock_low" && stored[0].enabled === 1, JSON.stringify(stored));
      await look(page, "workflows");

      await page.goto(`${origin()}/#/schedule`);
      await page.getByRole("tab", { name: "Kolejka" }).click();
      const row = (id) => page.locator(`tr[data-queue-id="${id}"]`);
      await row("e2e-q3").waitFor();
      await look(page, "queue");
      // the last row dropped on the top half of the first
      await row("e2e-q3").dragTo(row("e2e-q1"), { targetPosition: { x: 200, y: 3 } });
      await toast("Kolejność zmieniona");
      await until(() => rows(host, "SELECT position FROM print_queue WHERE id = 'e2e-q3'")[0].position === 0, "the moved row");
      const positions = rows(host, "SELECT id, position FROM print_queue ORDER BY id").map((r) => `${r.id}:${r.position}`).join();
      expect(positions === "e2e-q1:1,e2e-q2:2,e2e-q3:0", positions);
      await until(() => rows(host, "SELECT 1 FROM notifications WHERE category = 'stock' AND message = 'Stock low for item e2e-pla: 80 remaining (threshold: 100)'").length >= 1, "the rule's notification");
      await until(() => rows(host, "SELECT status FROM workflow_audit WHERE action_taken = 'create_notification'")[0]?.status === "success", "the execution row");
    });

    await s.step("a stored rule opens with its own trigger, conditions and parameters, and is saved without a change to them", async () => {
      const conditions = { channel: "marketplace" };
      const actions = [{ type: "create_production_order", params: { priority: "high", auto_assign: false } }, { type: "custom", params: {} }];
      withDb(host.dbPath, (db) => {
        const [{ user_id: owner }] = db.prepare("SELECT user_id FROM workflow_rules").all();
        db.prepare("INSERT INTO workflow_rules (id, user_id, name, enabled, trigger_type, trigger_conditions, actions) VALUES ('e2e-rule-mp', ?, 'Nowe zamowienie marketplace', 1, 'marketplace_order_imported', ?, ?)")
          .run(owner, JSON.stringify(conditions), JSON.stringify(actions));
      });
      await page.goto(`${origin()}/#/workflows`);
      await page.locator("article").filter({ hasText: "Nowe zamowienie marketplace" }).getByRole("button", { name: "Edytuj regułę" }).click();
      const dialog = page.getByRole("dialog");
      const chosen = (label) => dialog.getByLabel(label).evaluate((select) => select.selectedOptions[0]?.textContent ?? "");
      await dialog.getByText('Pozostałe warunki (zachowane): channel = "marketplace"').waitFor();
      await dialog.getByText('Pozostałe parametry (zachowane): priority = "high", auto_assign = false').waitFor();
      await dialog.getByText("Kolejne akcje (zachowane): Własna").waitFor();
      const shown = [await chosen("GDY"), await chosen("WTEDY")];
      expect(JSON.stringify(shown) === JSON.stringify(["Zamówienie z platformy", "Utwórz zlecenie produkcyjne"]), JSON.stringify(shown));
      await checkScreen(page, "rule-stored", { camera, reach: async (p) => {
        await p.locator('article[data-rule-id="e2e-rule-mp"] .icon-btn:not(.danger)').click();
        await p.getByRole("dialog").locator("p.plan-muted").first().waitFor();
      } });
      // The passes leave the dialog open again, in Polish.
      await dialog.getByLabel("Nazwa").fill("Zamówienie z platformy do kolejki");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await until(() => rows(host, "SELECT name FROM workflow_rules WHERE id = 'e2e-rule-mp'")[0].name === "Zamówienie z platformy do kolejki", "the renamed rule");
      const [saved] = rows(host, "SELECT trigger_type, trigger_conditions, actions FROM workflow_rules WHERE id = 'e2e-rule-mp'");
      const same = saved.trigger_type === "marketplace_order_imported" && JSON.stringify(JSON.parse(saved.trigger_conditions)) === JSON.stringify(conditions)
        && JSON.stringify(JSON.parse(saved.actions)) === JSON.stringify(actions);
      expect(same, JSON.stringify(saved));
    });

    await s.step("two queue rows nested and made into a batch, which starts printing and names its jobs once they left the queue", async () => {
      // the step before ends on the workflows page
      await page.goto(`${origin()}/#/schedule`);
      await page.getByRole("tab", { name: "Kolejka" }).click();
      const row = (id) => page.locator(`tr[data-queue-id="${id}"]`);
      await row("e2e-q1").locator("input[type=checkbox]").check();
      await row("e2e-q2").locator("input[type=checkbox]").check();
      await page.getByRole("button", { name: "Rozmieść zaznaczone" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("img", { name: "Podgląd rozmieszczenia na stole" }).waitFor();
      await camera.shoot(page, "nest-preview");
      await dialog.getByRole("button", { name: "Utwórz partię" }).click();
      await toast("Partia utworzona z rozmieszczenia");
      const batches = rows(host, "SELECT id, status, notes FROM batch_prints");
      expect(batches.length === 1 && batches[0].status === "pending" && batches[0].notes === "placements:2,groups:1", JSON.stringify(batches));
      const links = rows(host, "SELECT print_job_id FROM batch_print_jobs ORDER BY print_job_id").map((r) => r.print_job_id).join();
      expect(links === "e2e-j1,e2e-j2", links);

      await page.getByRole("tab", { name: "Druk wsadowy" }).click();
      await page.getByRole("button", { name: "Rozpocznij" }).click();
      await toast("Partia rozpoczęta");
      await until(() => rows(host, "SELECT status FROM batch_prints")[0].status === "printing", "the started batch");
      await look(page, "batches");
      // the printer took the batch's jobs off the queue: the detail still names them by their models
      withDb(host.dbPath, (db) => db.prepare("DELETE FROM print_queue WHERE print_job_id IN ('e2e-j1', 'e2e-j2')").run());
      await page.reload();
      await page.getByRole("tab", { name: "Druk wsadowy" }).click();
      await page.getByRole("button", { name: "Szczegóły partii" }).click();
      const detail = page.getByRole("dialog");
      await detail.getByRole("listitem").filter({ hasText: "Vase" }).waitFor();
      const listed = await detail.getByRole("listitem").allTextContents();
      expect([...listed].sort().join() === "Hook,Vase", listed.join());
      await camera.shoot(page, "batch-detail");
      await page.keyboard.press("Escape");
      await detail.waitFor({ state: "detached" });
      await page.getByRole("tab", { name: "Harmonogram" }).click();
      await page.locator(".day-grid").waitFor();
      await look(page, "day-grid");
    });

    await s.step("an optimisation run waits for a decision, also after a reload; another is accepted (the order gets its printer), a third dismissed", async () => {
      const decisions = () => rows(host, "SELECT decision FROM agent_history ORDER BY timestamp, rowid").map((r) => r.decision ?? "undecided").join();
      const stateCells = (text) => page.locator("td").filter({ hasText: text });
      await page.goto(`${origin()}/#/agent-panel`);
      await page.getByRole("button", { name: "Optymalizuj" }).click();
      await page.getByTestId("agent-result").waitFor();
      // the run on screen waits for a decision, and its history row says so
      await stateCells("Czeka na decyzję").waitFor();
      expect(await stateCells("Odrzucony").count() === 0, "an undecided run is listed as dismissed");
      await look(page, "agent-result");
      // nobody decided: after a reload the run still waits, as its row keeps it
      await page.reload();
      await stateCells("Czeka na decyzję").waitFor();
      expect(await stateCells("Odrzucony").count() === 0, "an undecided run reads as dismissed after a reload");
      expect(decisions() === "undecided", decisions());
      await page.getByRole("button", { name: "Optymalizuj" }).click();
      await page.getByTestId("agent-result").waitFor();
      await page.getByRole("button", { name: "Zatwierdź plan" }).click();
      await toast("Zatwierdzony");
      const order = rows(host, "SELECT printer_id, scheduled_start, scheduled_end FROM production_orders WHERE id = 'e2e-po1'")[0];
      expect(order.printer_id === "e2e-alpha" && order.scheduled_start && order.scheduled_end, JSON.stringify(order));
      expect(decisions() === "undecided,accepted", decisions());
      await stateCells("Zatwierdzony").first().waitFor();
      await page.getByRole("button", { name: "Optymalizuj" }).click();
      await page.getByTestId("agent-result").waitFor();
      await page.getByRole("button", { name: "Odrzuć" }).click();
      await stateCells("Odrzucony").waitFor();
      expect(decisions() === "undecided,accepted,dismissed", decisions());
      await page.reload();
      await stateCells("Odrzucony").waitFor();
      expect(await stateCells("Czeka na decyzję").count() === 1 && await stateCells("Zatwierdzony").count() === 1, "the decisions read otherwise after a reload");
    });

    await s.step("the cycle history shows the day's figures and exports its rows", async () => {
      await page.goto(`${origin()}/#/continuous-printing`);
      await page.getByTestId("cycles-total").filter({ hasText: "2" }).waitFor();
      await page.getByText("Spaghetti").waitFor();
      await look(page, "cycles");
      await page.getByRole("button", { name: "Eksport do Excela" }).click();
      await until(() => existsSync(cycles), "the workbook");
      const ExcelJS = requireFromInterface("exceljs");
      const book = new ExcelJS.Workbook();
      await until(async () => book.xlsx.readFile(cycles).then(() => true, () => false), "a readable workbook");
      const sheet = book.worksheets[0];
      expect(sheet.rowCount === 3, `rows: ${sheet.rowCount}`);
      const header = sheet.getRow(1).values.filter(Boolean).join("|");
      expect(header.includes("Czas cyklu (min)") && header.includes("Przyczyna błędu"), header);
    });

    await s.step("the power section stores clamped values and the quiet hours", async () => {
      await page.goto(`${origin()}/#/settings`);
      await showSettingsSections(page);
      const section = page.locator("form").filter({ has: page.getByRole("heading", { name: "Zarządzanie mocą" }) });
      await section.getByLabel("Maks. nagrzewanych naraz").fill("0");
      await section.getByLabel("Budżet mocy (W)").fill("60000");
      await section.getByLabel("Cisza nocna od").fill("22:00");
      await section.getByLabel("Cisza nocna do").fill("06:00");
      await section.getByRole("button", { name: "Zapisz" }).click();
      await toast("Zapisano ustawienia");
      const power = rows(host, "SELECT max_simultaneous_heating, power_budget_watts, quiet_hours_start, quiet_hours_end FROM power_management");
      expect(JSON.stringify(power) === JSON.stringify([{ max_simultaneous_heating: 1, power_budget_watts: 50000, quiet_hours_start: "22:00", quiet_hours_end: "06:00" }]), JSON.stringify(power));
      await camera.shoot(page, "power-section");
    });

    await s.step("a viewer sees the planning pages without their editing actions", async () => {
      const { page: viewer } = await signIn(host, browser, { role: "viewer", path: "/schedule" });
      await viewer.getByRole("tab", { name: "Automatyczne planowanie" }).click();
      await viewer.getByRole("button", { name: "Dziś" }).waitFor();
      const absent = async (name) => expect((await viewer.getByRole("button", { name }).count()) === 0, `a viewer has the button ${name}`);
      await absent("Dodaj przerwę serwisową");
      await viewer.getByRole("tab", { name: "Druk wsadowy" }).click();
      await viewer.getByText("Brak partii").waitFor();
      await absent("Utwórz partię");
      await viewer.goto(`${origin()}/#/agent-panel`);
      await viewer.getByRole("heading", { name: "Historia uruchomień" }).waitFor();
      await absent("Optymalizuj");
      await viewer.goto(`${origin()}/#/workflows`);
      // the workflows module is open to a viewer or closed to them, depending on the farm's defaults: either way no new rule
      await viewer.getByText("Brak reguł").or(viewer.getByText("Brak dostępu")).first().waitFor();
      await absent("Nowa reguła");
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
