// Browser flow of the first-run wizard from the first step to the last: a bad
// tax number refused with what was typed kept, the company, the slicer and
// printer steps with nothing installed to find, a refused and an
// accepted cloud sign-in against a loopback cloud under its real name, the
// cost defaults and a warehouse; checked on screen and in the database.
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { builtAssetsArgs, checkScreen, expect, launchChromium, requireFromInterface, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { showSettingsSections } from "../support/harness.mjs";

const s = suite("wizard");
const STEPS = 5;
const camera = screenshots("wizard");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

async function main() {
  // The clouds' loopback peers come from the interface's test code (TypeScript), loaded through vite.
  const { createServer } = requireFromInterface("vite");
  const vite = await createServer({ root: join(process.cwd(), "interface"), logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false } });
  const { startCloudPeers } = await vite.ssrLoadModule("/printers/testing/cloudPeers.ts");
  const clouds = await startCloudPeers();
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: clouds.env });
  const browser = await launchChromium();
  try {
    const { page, user } = await signIn(host, browser, { wizard: true });
    const next = () => page.locator("[data-wizard-next]").click();
    const title = (text) => page.locator(".wizard-step-title").filter({ hasText: text }).waitFor();

    await s.step("language and administrator steps lead to the company, where a bad tax number is refused and the form kept", async () => {
      const stepText = () => page.getByTestId("wizard-step").innerText();
      await title("Język");
      expect((await stepText()) === "Krok 1 z 9", await stepText());
      await checkScreen(page, "wizard-language", { camera });
      await next();
      await title("Dane firmy");
      // The signed-in administrator's account step passes by itself and is not counted.
      expect((await stepText()) === "Krok 2 z 9", await stepText());
      await page.getByLabel("Nazwa (opcjonalnie)").fill("Drukarnia Testowa");
      await page.getByLabel("NIP").fill("1234567890");
      await next();
      await page.getByRole("alert").filter({ hasText: /^NIP: nip_/ }).waitFor();
      expect((await page.getByLabel("Nazwa (opcjonalnie)").inputValue()) === "Drukarnia Testowa", "the typed name was lost");
      await page.getByLabel("NIP").fill("526-000-01-00");
      await next();
      // The step is stored as the wizard moves on: the row is waited for, not looked for once.
      const stored = () => rows(host, "SELECT company_name, nip FROM company_info WHERE user_id = ? AND nip IS NOT NULL", user.id)[0];
      const company = await until(stored, "the company stored");
      expect(company?.company_name === "Drukarnia Testowa" && company?.nip === "5260000100", JSON.stringify(company));
    });

    await s.step("the slicer and printer steps read in every language, with what a search finds and a refused hand-picked slicer", async () => {
      await title("Slicery");
      await page.getByTestId("slicer-progress").filter({ hasText: "Skanowanie zakończone" }).waitFor({ timeout: 30_000 });
      await page.getByRole("button", { name: "Wskaż slicer ręcznie (portable / niestandardowa ścieżka)" }).click();
      await page.getByRole("button", { name: "Dodaj", exact: true }).click();
      await page.getByText("⚠️ Wybierz ścieżkę do pliku wykonywalnego slicera.").waitFor();
      await checkScreen(page, "wizard-slicers", { camera });
      await page.getByRole("button", { name: "Pomiń" }).click();
      await title("Pierwsza drukarka");
      await page.getByRole("button", { name: "Importuj drukarkę z profili slicera" }).click();
      await page.getByRole("alert").filter({ hasText: "Nie znaleziono profili drukarek w zainstalowanych slicerach." }).waitFor();
      await checkScreen(page, "wizard-printer", { camera });
      await page.getByRole("button", { name: "Pomiń" }).click();
    });

    await s.step("the cloud step shows a refused sign-in and stores an accepted one, its token enciphered", async () => {
      await title("Konta w chmurze");
      clouds.bambu.answer("POST /v1/user-service/user/login", [{ status: 401 }, { body: { accessToken: "CLOUD-TOKEN-1" } }]);
      await page.getByLabel("E-mail").fill("farm@example.com");
      await page.getByLabel("Hasło").fill("secret");
      await page.getByRole("button", { name: "Połącz Bambu Lab" }).click();
      await page.getByRole("alert").filter({ hasText: "HTTP 401" }).waitFor();
      await page.getByRole("button", { name: "Połącz Bambu Lab" }).click();
      await page.getByTestId("linked-count").filter({ hasText: "Połączono kont: 1" }).waitFor();
      const accounts = rows(host, "SELECT platform, email, token FROM cloud_accounts WHERE user_id = ?", user.id);
      expect(accounts.length === 1 && accounts[0].email === "farm@example.com" && !accounts[0].token.includes("CLOUD-TOKEN-1"), JSON.stringify(accounts));
      await checkScreen(page, "wizard-accounts", { camera, exclude: [] });
      await next();
    });

    await s.step("cost defaults and a warehouse are saved, the summary finishes the wizard and the start page follows", async () => {
      await title("Koszty domyślne");
      await page.getByLabel("Cena prądu (PLN/kWh)").fill("0.75");
      await page.getByLabel("Stawka pracy (PLN/h)").fill("42");
      await next();
      await title("Magazyn");
      expect((await page.getByLabel("Nazwa magazynu").inputValue()) === "Magazyn główny", "the warehouse's preset name");
      await checkScreen(page, "wizard-warehouse", { camera });
      await page.getByLabel("Nazwa magazynu").fill("Hala A");
      await next();
      await title("Kopia zapasowa");
      await page.getByRole("button", { name: "Pomiń" }).click();
      // The finished wizard reloads the page: the next address is opened after that load, not into it.
      const reloaded = page.waitForEvent("load");
      await page.getByRole("button", { name: "Zakończ" }).click();
      await reloaded;
      await page.getByTestId("sidebar").waitFor();
      const halls = rows(host, "SELECT name FROM warehouses WHERE user_id = ? AND name = 'Hala A'", user.id);
      expect(halls.length === 1, JSON.stringify(halls));
      // The account's first warehouses stay, and the wizard's is the one default.
      const defaults = rows(host, "SELECT name FROM warehouses WHERE user_id = ? AND is_default = 1", user.id);
      expect(JSON.stringify(defaults) === '[{"name":"Hala A"}]', JSON.stringify(rows(host, "SELECT name, is_default FROM warehouses WHERE user_id = ?", user.id)));
      await until(() => rows(host, "SELECT completed FROM wizard_state WHERE id = 1")[0]?.completed === 1, "the wizard's completion");
      await until(() => existsSync(join(dirname(host.dbPath), "first-run-complete.json")), "the first-run marker");
    });

    await s.step("the wizard's rates are the settings page's and a new print job's costs", async () => {
      withDb(host.dbPath, (db) => {
        db.prepare("INSERT INTO models (id, user_id, name) VALUES ('m-wizard', ?, 'Wazon')").run(user.id);
        db.prepare("INSERT INTO printers (id, user_id, name, power_w, status) VALUES ('p-wizard', ?, 'MK4', 1000, 'free')").run(user.id);
      });
      await page.goto(`${new URL(host.url).origin}/#/settings`);
      await showSettingsSections(page);
      await until(async () => (await page.locator("input[name=labor_rate_per_hour]").inputValue().catch(() => "")) === "42", "the labour rate 42 on the settings page");
      expect((await page.locator("input[name=electricity_price_per_kwh]").inputValue()) === "0.75", "the electricity price on the settings page");
      await page.goto(`${new URL(host.url).origin}/#/print-jobs`);
      await page.getByRole("button", { name: "Dodaj zlecenie" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.locator("select[name=model_id]").selectOption("m-wizard");
      await dialog.locator("select[name=printer_id]").selectOption("p-wizard");
      await dialog.locator("input[name=duration_minutes]").fill("60");
      await dialog.getByRole("button", { name: "Zapisz" }).click();
      await dialog.waitFor({ state: "detached" });
      // One hour on a 1,000 W printer: 1 kWh at 0.75 zł and one hour of work at 42 zł.
      const [job] = rows(host, "SELECT electricity_cost, labor_cost FROM print_jobs WHERE user_id = ?", user.id);
      expect(job && job.electricity_cost === 0.75 && job.labor_cost === 42, JSON.stringify(job));
    });
  } finally {
    await browser.close();
    await host.stop();
    await clouds.close();
    await vite.close();
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
