// Prints that end on printers the status service polls, against stand-ins
// that answer as Moonraker and OctoPrint do: a rule "printer finished → create
// a notification" is made on the workflows page; while both print, the
// printers page shows them printing (the live state, not the stored "free");
// the Moonraker print completes and the OctoPrint one fails, and each makes
// the rule's notification naming the job's file, shown under the bell. Last,
// an OctoPrint key saved on a machine without a keyring is refused in the
// interface's language with what to install, and nothing is stored.
import { randomUUID } from "node:crypto";
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { startMoonraker, startOctoPrint } from "../support/printerPeers.mjs";

const s = suite("finished-prints");
const STEPS = 4;
const camera = screenshots("finished-prints");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const OCTO_KEY = "octo-5f1c2e9a7b";

function seed(db, userId, moonraker, octoprint) {
  const printer = db.prepare("INSERT INTO printers (id, user_id, name, brand, status) VALUES (?, ?, ?, ?, 'free')");
  printer.run("p-voron", userId, "Voron 2.4", "Voron");
  printer.run("p-octo", userId, "Ender OctoPrint", "Creality");
  const endpoint = db.prepare("INSERT INTO printer_endpoints (id, user_id, printer_id, firmware, host, api_key) VALUES (?, ?, ?, ?, ?, ?)");
  endpoint.run("e-voron", userId, "p-voron", "klipper", moonraker.host, null);
  endpoint.run("e-octo", userId, "p-octo", "octoprint", octoprint.host, OCTO_KEY);
  const job = db.prepare("INSERT INTO print_jobs (id, user_id, printer_id, status, file_name, gcode_path) VALUES (?, ?, ?, 'printing', ?, ?)");
  job.run(randomUUID(), userId, "p-voron", "gear.gcode", "/srv/gcode/gear.gcode");
  job.run(randomUUID(), userId, "p-octo", "bracket.gcode", "/srv/gcode/bracket.gcode");
}

async function main() {
  const moonraker = await startMoonraker({ state: "printing", filename: "gear.gcode", progress: 0.25, printDuration: 1800, bed: 60, extruder: 215 });
  const octoprint = await startOctoPrint(OCTO_KEY, { state: "Printing", file: "bracket.gcode", completion: 42.4, printTime: 1500, printTimeLeft: 2040, bed: 60, tool: 205 });
  // No keyring: the last step's key cannot be sealed.
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  let page;
  const origin = () => new URL(page.url()).origin;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const card = (id) => page.getByTestId(`printer-card-${id}`);
  try {
    await s.step("a rule 'printer finished → notification' is made on the workflows page", async () => {
      ({ page } = await signIn(host, browser, { seed: (db, u) => seed(db, u.id, moonraker, octoprint), path: "/workflows" }));
      await page.getByRole("button", { name: "Nowa reguła" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByLabel("Nazwa").fill("Koniec druku");
      await dialog.getByLabel("GDY").selectOption("printer_finished");
      await dialog.getByLabel("WTEDY").selectOption("create_notification");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await page.locator("article").filter({ hasText: "Koniec druku" }).waitFor();
      const stored = rows(host, "SELECT trigger_type, enabled FROM workflow_rules");
      expect(stored.length === 1 && stored[0].trigger_type === "printer_finished" && stored[0].enabled === 1, JSON.stringify(stored));
    });

    await s.step("while both print, the printers page shows each printing, as the status service has it", async () => {
      await page.goto(`${origin()}/#/printers`);
      await until(async () => (await card("p-voron").innerText()).includes("Drukuje") && (await card("p-octo").innerText()).includes("Drukuje"), "both cards printing", 30_000);
      expect(rows(host, "SELECT status FROM printers ORDER BY id").every((p) => p.status === "free"), "the stored availability changed");
      // The key went as OctoPrint takes it, in its header only.
      const asked = octoprint.requestsTo("GET /api/job");
      expect(asked.length > 0 && asked.every((r) => r.headers["x-api-key"] === OCTO_KEY && !r.url.includes(OCTO_KEY)), JSON.stringify(asked.map((r) => r.url)));
      await page.getByRole("button", { name: "Voron 2.4" }).click();
      await page.getByTestId("stats-p-voron").filter({ hasText: "Drukuje" }).waitFor();
      await camera.shoot(page, "printing-cards");
      await checkScreen(page, "printers-printing", { reach: (p) => p.getByTestId("printer-card-p-voron").waitFor() });
      await page.keyboard.press("Escape");
    });

    await s.step("the Moonraker print completes and the OctoPrint one fails: each makes the rule's notification with the job's file", async () => {
      const jobFiles = rows(host, "SELECT printer_id, file_name FROM print_jobs ORDER BY printer_id").map((j) => `${j.printer_id}:${j.file_name}`).join();
      moonraker.set({ state: "complete", progress: 1, extruder: 180, bed: 55 });
      octoprint.set({ state: "Error", completion: 57.0, printTimeLeft: null });
      const expected = ["Printer p-octo finished job: bracket.gcode", "Printer p-voron finished job: gear.gcode"];
      const notes = () => rows(host, "SELECT message FROM notifications WHERE category = 'printers' ORDER BY message").map((n) => n.message);
      await until(() => notes().length === 2, "both notifications", 40_000);
      expect(JSON.stringify(notes()) === JSON.stringify(expected), JSON.stringify(notes()));
      expect(jobFiles === "p-octo:bracket.gcode,p-voron:gear.gcode", jobFiles);
      const audit = rows(host, "SELECT status, trigger_event FROM workflow_audit WHERE action_taken = 'create_notification'");
      expect(audit.length === 2 && audit.every((a) => a.status === "success" && JSON.parse(a.trigger_event).type === "printer_finished"), JSON.stringify(audit));
      await until(async () => (await card("p-voron").innerText()).includes("Bezczynna") && (await card("p-octo").innerText()).includes("Błąd"), "the cards after the prints");
      const finals = rows(host, "SELECT printer_id, state FROM printer_telemetry WHERE rowid IN (SELECT MAX(rowid) FROM printer_telemetry GROUP BY printer_id) ORDER BY printer_id");
      expect(JSON.stringify(finals) === JSON.stringify([{ printer_id: "p-octo", state: "error" }, { printer_id: "p-voron", state: "idle" }]), JSON.stringify(finals));
      await page.getByTestId("notification-bell").click();
      const list = page.getByRole("dialog", { name: "Powiadomienia" });
      for (const message of expected) await list.getByText(message).waitFor();
      await camera.shoot(page, "finished-notifications");
      await page.getByTestId("notification-bell").click();
    });

    await s.step("an OctoPrint key saved without a keyring is refused in the interface's language with what to install", async () => {
      await page.goto(`${origin()}/#/printer-monitor`);
      await page.getByTestId("monitor-add-config").click();
      const form = page.getByTestId("monitor-config-form");
      await form.locator('[name="printer_id"]').selectOption("p-octo");
      await form.locator('[name="protocol"]').selectOption("octoprint");
      await form.locator('[name="base_url"]').fill(`http://${octoprint.host}`);
      await form.locator('[name="api_key"]').fill(OCTO_KEY);
      await form.locator('[name="poll_interval"]').fill("30");
      await form.getByRole("button", { name: "Zapisz" }).click();
      const notice = toast("Zapisane dane logowania wymagają systemowego pęku kluczy");
      await notice.waitFor();
      const text = await notice.innerText();
      expect(text.includes("GNOME Keyring") && text.includes("gnome-keyring") && !text.includes("Saved credentials"), text);
      expect(rows(host, "SELECT COUNT(*) AS n FROM printer_monitor_config")[0].n === 0, "a configuration was stored");
      expect((await form.locator('[name="api_key"]').inputValue()) === OCTO_KEY, "the form lost the key typed");
      await camera.shoot(page, "keyring-missing");
    });
  } finally {
    await browser.close();
    await host.stop();
    await moonraker.close();
    await octoprint.close();
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
