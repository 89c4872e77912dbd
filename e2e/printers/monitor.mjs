// Browser flows of the printer monitor: live cards from a loopback Moonraker,
// the offline line, the alert above 0.7 with pause and resolve, a monitoring
// configuration added (an interval of 3 s reloads every 10 s, under the page's
// own clock) and a second one refused; then the floor plan: the creation
// dialog, a printer dragged against the wall, a storage zone in amber, the
// zoom's floor and the saved layout.
import { randomUUID } from "node:crypto";
import { builtAssetsArgs, checkScreen, expect, expectRefusedField, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { startRecordingPeer } from "../../interface/shell/testing/recordingPeer.mjs";

const s = suite("printer-monitor");
const STEPS = 6;
const camera = screenshots("printer-monitor");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const moonraker = { result: { status: { print_stats: { state: "printing", print_duration: 600, filename: "gear.gcode" }, display_status: { progress: 0.5 }, heater_bed: { temperature: 60 }, extruder: { temperature: 215 } } } };

function seed(db, userId, peerPort) {
  db.prepare("INSERT INTO printers (id, user_id, name) VALUES ('p-voron', ?, 'Voron')").run(userId);
  db.prepare("INSERT INTO printers (id, user_id, name) VALUES ('p-dead', ?, 'Martwa')").run(userId);
  db.prepare("INSERT INTO printer_endpoints (id, user_id, printer_id, firmware, host) VALUES ('e-voron', ?, 'p-voron', 'klipper', ?)").run(userId, `127.0.0.1:${peerPort}`);
  db.prepare("INSERT INTO printer_endpoints (id, user_id, printer_id, firmware, host) VALUES ('e-dead', ?, 'p-dead', 'klipper', '127.0.0.1:1')").run(userId);
  const detection = db.prepare("INSERT INTO failure_detections (id, printer_id, failure_type, confidence, action_taken) VALUES (?, 'p-voron', 'spaghetti', ?, 'notified')");
  detection.run("d-70", 0.7);
  detection.run("d-71", 0.71);
  db.prepare("INSERT INTO autoprint_config (printer_id, enabled, max_consecutive_prints, cooldown_minutes, require_bed_check, clear_bed_gcode, safety_max_hours_per_day) VALUES ('p-voron', 0, 10, 0, 1, 'G28', 20)").run();
  db.prepare("INSERT INTO print_jobs (id, user_id, printer_id, status, finished_at) VALUES (?, ?, 'p-voron', 'finished', ?)").run(randomUUID(), userId, new Date().toISOString());
}

async function main() {
  const peer = await startRecordingPeer({ answers: { "GET /printer/objects/query": { body: moonraker } } });
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { keyring: true });
  const browser = await launchChromium();
  let page;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const reach = async (p) => p.getByTestId("monitor-card-p-voron").waitFor();
  try {
    await s.step("the live cards show the printing printer and an offline line; only the detection above 0.7 raises an alert", async () => {
      ({ page } = await signIn(host, browser, { seed: (db, u) => seed(db, u.id, peer.port), path: "/printer-monitor" }));
      const card = page.getByTestId("monitor-card-p-voron");
      await card.waitFor();
      await until(async () => (await card.innerText()).includes("50%"), "the progress on the card");
      expect((await card.innerText()).includes("Drukuje") && (await card.innerText()).includes("gear.gcode"), await card.innerText());
      await page.getByTestId("down-p-dead").waitFor();
      expect((await page.getByTestId("down-p-dead").innerText()).includes("Martwa — Offline"), await page.getByTestId("down-p-dead").innerText());
      expect((await page.getByTestId("alert-d-71").count()) === 1 && (await page.getByTestId("alert-d-70").count()) === 0, "the alert threshold");
      expect((await page.getByTestId("jobs-without-model").innerText()).startsWith("1 druk bez"), await page.getByTestId("jobs-without-model").innerText());
      await checkScreen(page, "monitor-live", { camera, reach });
    });

    await s.step("the AutoPrint switch turns on what the next-print check reads, which then names its reason in words", async () => {
      const controls = page.getByTestId("autoprint-p-voron");
      const config = () => rows(host, "SELECT enabled FROM autoprint_config WHERE printer_id = 'p-voron'")[0].enabled;
      await controls.getByText("AutoPrint wyłączony").waitFor();
      await controls.getByRole("checkbox", { name: "AutoPrint" }).click();
      await until(() => config() === 1, "the configuration switched on");
      await controls.getByTestId("next-print").filter({ hasText: "Następny druk wstrzymany: wymagane sprawdzenie stołu" }).waitFor();
      expect((await controls.innerText()).includes("AutoPrint włączony"), await controls.innerText());
      await checkScreen(page, "monitor-autoprint-on", { camera });
      await controls.getByRole("checkbox", { name: "AutoPrint" }).click();
      await until(() => config() === 0, "the configuration switched off");
      await controls.getByText("AutoPrint wyłączony").waitFor();
      expect((await controls.getByTestId("next-print").count()) === 0, "a next-print line with AutoPrint off");
    });

    await s.step("pausing without failure detection says so; resuming after inspection resolves the printer's open detections", async () => {
      await page.getByTestId("alert-d-71").getByRole("button", { name: "Wstrzymaj druk" }).click();
      await toast("Wykrywanie błędów nie jest skonfigurowane").waitFor();
      await page.getByTestId("alert-d-71").getByRole("button", { name: "Wznów po sprawdzeniu" }).click();
      await toast("Wykrycie rozwiązane").waitFor();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM failure_detections WHERE resolved_at IS NULL")[0].n === 0, "both detections resolved");
      await page.getByTestId("alert-d-71").waitFor({ state: "detached" });
    });

    await s.step("a configuration is added with its key sealed, a second one for the printer is refused, and an interval of 3 s reloads every 10 s", async () => {
      await page.clock.install();
      await page.reload();
      await page.getByTestId("monitor-card-p-voron").waitFor();
      // From here the page's time moves only when the suite moves it.
      // A loaded machine may take longer than the margin between reading the page's time and
      // pausing it: then the pause would lie in the past, so it is asked again from a new reading.
      for (let tries = 1; ; tries++) {
        try {
          await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 50);
          break;
        } catch (error) {
          if (tries === 10 || !String(error).includes("to the past")) throw error;
        }
      }
      await page.getByTestId("monitor-add-config").click();
      const form = page.getByTestId("monitor-config-form");
      await form.locator('[name="printer_id"]').selectOption("p-voron");
      await form.locator('[name="protocol"]').selectOption("moonraker");
      await form.locator('[name="base_url"]').fill(peer.origin);
      await form.locator('[name="api_key"]').fill("moon-key");
      await form.locator('[name="poll_interval"]').fill("3");
      const settled = async () => {
        const before = peer.requests.length;
        await page.waitForTimeout(300);
        return peer.requests.length === before;
      };
      await until(settled, "the reloads so far to end");
      // The card shows what the page read at its last reload: a new answer shows only after the next one.
      const later = structuredClone(moonraker);
      later.result.status.display_status.progress = 0.8;
      peer.answer("GET /printer/objects/query", { body: later });
      const card = page.getByTestId("monitor-card-p-voron");
      await page.getByTestId("monitor-config-form").waitFor();
      await page.clock.runFor(9_000);
      await page.waitForTimeout(500);
      await form.getByRole("button", { name: "Wstecz" }).click();
      expect((await card.innerText()).includes("50%"), `reloaded before 10 s: ${await card.innerText()}`);
      await page.getByTestId("monitor-add-config").click();
      await form.locator('[name="poll_interval"]').fill("3");
      await page.clock.runFor(1_000);
      await form.getByRole("button", { name: "Wstecz" }).click();
      await until(async () => (await card.innerText()).includes("80%"), "the reload at 10 s");
      await page.getByTestId("monitor-add-config").click();
      await form.locator('[name="printer_id"]').selectOption("p-voron");
      await form.locator('[name="protocol"]').selectOption("moonraker");
      await form.locator('[name="base_url"]').fill(peer.origin);
      await form.locator('[name="api_key"]').fill("moon-key");
      await form.locator('[name="poll_interval"]').fill("5");
      await form.getByRole("button", { name: "Zapisz" }).click();
      await toast("Gotowe").waitFor();
      const [config] = rows(host, "SELECT protocol, base_url, api_key, poll_interval_seconds FROM printer_monitor_config");
      expect(config.protocol === "moonraker" && config.poll_interval_seconds === 5 && !config.api_key.includes("moon-key"), JSON.stringify(config));
      await page.getByTestId("monitor-card-p-voron").waitFor();
      await page.getByTestId("monitor-add-config").click();
      // Each refusal is shown beside its field with its reason, the form kept as typed, nothing stored.
      const refusals = [
        ["base_url", "ftp://printer.local", "Adres musi zaczynać się od http:// lub https://"],
        ["poll_interval", "4", "Podaj pełną liczbę sekund, co najmniej 5"],
        ["printer_id", "p-voron", "Ta drukarka ma już konfigurację monitorowania"],
      ];
      await form.locator('[name="printer_id"]').selectOption("p-voron");
      for (const [field, value, reason] of refusals) {
        await form.locator('[name="base_url"]').fill(field === "base_url" ? value : peer.origin);
        await form.locator('[name="poll_interval"]').fill(field === "poll_interval" ? value : "30");
        await form.getByRole("button", { name: "Zapisz" }).click();
        await expectRefusedField(form, field, reason);
        expect(await form.locator(`[name="${field}"]`).evaluate((el) => el === document.activeElement), `${field} has not the focus`);
      }
      expect((await form.locator('[name="base_url"]').inputValue()) === peer.origin, "the form lost what was typed");
      expect((await page.locator(".toast").filter({ hasText: /^Błąd$/ }).count()) === 0, "a bare error notice");
      expect(rows(host, "SELECT COUNT(*) AS n FROM printer_monitor_config")[0].n === 1, "a second configuration was stored");
      await page.clock.resume();
      await checkScreen(page, "monitor-config-refused", { camera });
      await page.reload();
    });

    await s.step("a new account's floor plan opens its creation dialog; the plan is made and a printer placed and dragged past the right wall stops on it", async () => {
      // The page already shown follows a changed address: a view of the live tab, then the floor plan's old address.
      await page.getByTestId("monitor-card-p-voron").waitFor();
      const pressed = (name) => page.getByRole("button", { name, exact: true, pressed: true });
      await page.evaluate(() => { window.location.hash = "#/printer-monitor?tab=detections"; });
      await pressed("Wykryte błędy").waitFor();
      await page.evaluate(() => { window.location.hash = "#/printer-monitor?tab=live"; });
      await pressed("Przegląd").waitFor();
      await page.evaluate(() => { window.location.hash = "#/floor-plan"; });
      await page.getByRole("tab", { name: "Plan hali", selected: true }).waitFor();
      const dialog = page.getByRole("dialog").filter({ hasText: "Nowy plan hali" });
      await dialog.waitFor();
      await dialog.getByRole("button", { name: "Utwórz plan" }).click();
      await toast("Plan utworzony").waitFor();
      await page.getByRole("button", { name: "Dodaj drukarkę" }).click();
      await page.getByRole("dialog").locator('[name="id"]').selectOption("p-voron");
      await page.getByRole("dialog").getByRole("button", { name: "Zapisz" }).click();
      const placed = page.getByTestId("plan-printer-p-voron");
      await placed.waitFor();
      const box = await placed.boundingBox();
      const plan = await page.getByTestId("floor-plan").locator("svg").boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(plan.x + plan.width + 200, box.y + box.height / 2, { steps: 5 });
      await page.mouse.up();
      expect((await placed.getAttribute("data-x")) === "9.6", `x after the drag: ${await placed.getAttribute("data-x")}`);
    });

    await s.step("a storage zone is drawn in amber, zooming out stops at 30 %, and the saved layout holds what was placed", async () => {
      await page.getByRole("button", { name: "Dodaj strefę" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator('[name="name"]').fill("Magazyn filamentu");
      await dialog.locator('[name="type"]').selectOption("storage");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      const zone = page.locator('[data-testid^="zone-"] rect').first();
      expect((await zone.getAttribute("fill")) === "#f59e0b", await zone.getAttribute("fill"));
      const frame = page.getByTestId("floor-plan");
      await frame.hover();
      for (let i = 0; i < 12; i += 1) await page.mouse.wheel(0, 100);
      await until(async () => (await page.getByTestId("plan-zoom").innerText()) === "30%", "the zoom floor");
      await page.getByRole("button", { name: "Zapisz" }).click();
      await toast("Zapisano").waitFor();
      const [saved] = rows(host, "SELECT layout_json, grid_width_m FROM floor_plan_config");
      const layout = JSON.parse(saved.layout_json);
      expect(layout.printers[0]?.printer_id === "p-voron" && layout.printers[0].x === 9.6 && layout.zones[0]?.color === "#f59e0b", saved.layout_json);
      await camera.shoot(page, "floor-plan-edit");
    });
  } finally {
    await browser.close();
    await host.stop();
    await peer.close();
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
