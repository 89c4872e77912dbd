// Browser flows of the service book: the overdue count with an entry due today
// and a completed one past due, a save without a printer refused, an entry
// added, its due date cleared (the mark goes), and one deleted.
import { builtAssetsArgs, checkScreen, expect, expectRefusedField, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";

const s = suite("maintenance");
const STEPS = 5;
const camera = screenshots("maintenance");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const localDay = (offsetDays) => {
  const d = new Date();
  d.setDate(d.getDate() + offsetDays);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
};

function seed(db, userId) {
  db.prepare("INSERT INTO printers (id, user_id, name) VALUES ('p-mk4', ?, 'MK4 Biuro')").run(userId);
  const entry = db.prepare("INSERT INTO maintenance_log (id, user_id, printer_id, type, title, performed_at, next_due_at, status, cost) VALUES (?, ?, 'p-mk4', ?, ?, ?, ?, ?, ?)");
  entry.run("m-today", userId, "preventive", "Smarowanie osi", localDay(-30), localDay(0), "scheduled", 0);
  entry.run("m-past", userId, "repair", "Wymiana hotendu", localDay(-60), localDay(-3), "completed", 250);
  entry.run("m-later", userId, "cleaning", "Czyszczenie stołu", localDay(-1), localDay(20), "completed", 0);
  entry.run("m-insp", userId, "inspection", "Przeglad hotendu", localDay(-2), null, "scheduled", 0);
}

async function main() {
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  let page;
  const toast = (text) => page.locator(".toast").filter({ hasText: text }).first();
  const reach = async (p) => p.getByTestId("overdue-count").or(p.locator("tbody tr").first()).first().waitFor();
  try {
    await s.step("two entries are overdue: one due today and a completed one past its date", async () => {
      ({ page } = await signIn(host, browser, { seed: (db, u) => seed(db, u.id), path: "/maintenance" }));
      await page.getByTestId("overdue-count").waitFor();
      expect((await page.getByTestId("overdue-count").innerText()).startsWith("⚠️ 2 "), await page.getByTestId("overdue-count").innerText());
      expect((await page.getByTestId("due-m-today").innerText()).includes("⚠️"), "today's entry not marked");
      expect((await page.getByTestId("due-m-past").innerText()).includes("⚠️"), "the past entry not marked");
      expect(!(await page.getByTestId("due-m-later").innerText()).includes("⚠️"), "a later entry marked");
      await checkScreen(page, "maintenance-list", { camera, reach });
    });

    await s.step("a save without a printer is refused; with one the entry is stored", async () => {
      await page.getByTestId("maintenance-add").click();
      const dialog = page.getByRole("dialog");
      await dialog.locator('[name="title"]').fill("Kalibracja stołu");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await expectRefusedField(dialog, "printer_id", "Wybierz drukarkę");
      expect(rows(host, "SELECT id FROM maintenance_log WHERE title = 'Kalibracja stołu'").length === 0, "stored without a printer");
      await dialog.locator('[name="printer_id"]').selectOption("p-mk4");
      expect((await dialog.locator('[name="printer_id"]').getAttribute("aria-invalid")) === null, "the printer stays refused once chosen");
      await dialog.locator('[name="type"]').selectOption("calibration");
      // A cost under the field's minimum: the reason beside the field in the interface's words, no bubble, nothing stored.
      const cost = dialog.locator('[name="cost"]');
      await cost.fill("-5");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await expectRefusedField(dialog, "cost", "Podaj co najmniej 0");
      await camera.shoot(page, "maintenance-cost-refused");
      expect(rows(host, "SELECT id FROM maintenance_log WHERE title = 'Kalibracja stołu'").length === 0, "stored with a negative cost");
      await cost.fill("15.5");
      expect((await cost.getAttribute("aria-invalid")) === null, "the cost stays marked after a change");
      await camera.shoot(page, "maintenance-dialog");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await toast("Gotowe").waitFor();
      const [stored] = rows(host, "SELECT type, cost, printer_id, status FROM maintenance_log WHERE title = 'Kalibracja stołu'");
      expect(JSON.stringify(stored) === JSON.stringify({ type: "calibration", cost: 15.5, printer_id: "p-mk4", status: "completed" }), JSON.stringify(stored));
    });

    await s.step("clearing the due date stores null and removes the warning mark", async () => {
      await page.locator("tbody tr", { hasText: "Wymiana hotendu" }).getByRole("button", { name: "Edytuj wpis" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator('[name="next_due_at"]').fill("");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await until(() => rows(host, "SELECT next_due_at FROM maintenance_log WHERE id = 'm-past'")[0].next_due_at === null, "the cleared date");
      await until(async () => (await page.getByTestId("overdue-count").innerText()).startsWith("⚠️ 1 "), "the overdue count of one");
      expect((await page.getByTestId("due-m-past").count()) === 0, "the mark stayed");
    });

    await s.step("an entry of a type the list does not offer is edited and keeps its type", async () => {
      const row = page.locator("tbody tr", { hasText: "Przeglad hotendu" });
      expect((await row.innerText()).includes("Inspekcja"), await row.innerText());
      await row.getByRole("button", { name: "Edytuj wpis" }).click();
      const dialog = page.getByRole("dialog");
      const type = dialog.locator('[name="type"]');
      await until(async () => (await type.inputValue()) === "inspection", "the stored type selected");
      expect((await type.locator("option:checked").innerText()) === "Inspekcja", await type.locator("option:checked").innerText());
      await dialog.locator('[name="title"]').fill("Przegląd hotendu po 500h");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await until(() => rows(host, "SELECT title FROM maintenance_log WHERE id = 'm-insp'")[0].title === "Przegląd hotendu po 500h", "the edited title stored");
      expect(rows(host, "SELECT type FROM maintenance_log WHERE id = 'm-insp'")[0].type === "inspection", "the stored type was replaced");
    });

    await s.step("an entry is deleted after the confirmation", async () => {
      await page.locator("tbody tr", { hasText: "Czyszczenie stołu" }).getByRole("button", { name: "Usuń" }).click();
      await page.getByRole("button", { name: "Usuń", exact: true }).last().click();
      await until(() => rows(host, "SELECT id FROM maintenance_log WHERE id = 'm-later'").length === 0, "the deleted row");
      await page.locator("tbody tr", { hasText: "Czyszczenie stołu" }).waitFor({ state: "detached" });
    });
  } finally {
    await browser.close();
    await host.stop();
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
