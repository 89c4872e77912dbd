// Browser flows of the start page and the management view: the sample farm
// seeded from the settings page, the dashboard arranged and saved, and the
// analytics tabs with a report and the margin waterfall; each checked on
// screen and in the database.
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { builtAssetsArgs, checkScreen, expect, launchChromium, screenshots, showSettingsSections, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";

const s = suite("insights");
const STEPS = 5;
const camera = screenshots("insights");
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

async function shot(page, screen, reach) {
  for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
  await checkScreen(page, screen, { camera, reach });
}

async function main() {
  const outside = mkdtempSync(join(tmpdir(), "quorvane-insights-"));
  const answers = join(outside, "answers.json");
  const report = join(outside, "sales.xlsx");
  writeFileSync(answers, JSON.stringify([{ kind: "save", path: report }]));
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  const origin = () => new URL(host.url).origin;
  try {
    const { page, user } = await signIn(host, browser, { path: "/settings" });

    await s.step("the settings page seeds the sample farm, and a second seed replaces it", async () => {
      // Sections load as they come into view: scrolled through as a person would, the demo one is there.
      await showSettingsSections(page);
      const button = page.getByRole("button", { name: "Wczytaj dane demonstracyjne" });
      for (let round = 0; round < 2; round++) {
        await button.click();
        await page.locator(".toast").filter({ hasText: "Dane demonstracyjne wczytane (16 zleceń druku)" }).first().waitFor();
      }
      await page.getByTestId("demo-seed-summary").filter({ hasText: "15 drukarek / 10 filamentów / 8 modeli / 16 zleceń druku" }).waitFor();
      const [counts] = rows(
        host,
        `SELECT (SELECT COUNT(*) FROM printers WHERE user_id = ? AND id GLOB 'demo_*') AS printers,
                (SELECT COUNT(*) FROM print_jobs WHERE user_id = ? AND id GLOB 'demo_*') AS jobs,
                (SELECT COUNT(*) FROM documents WHERE user_id = ? AND id GLOB 'demo_*') AS documents`,
        user.id, user.id, user.id,
      );
      expect(JSON.stringify(counts) === JSON.stringify({ printers: 15, jobs: 16, documents: 5 }), JSON.stringify(counts));
    });

    await s.step("the dashboard shows the farm; a widget removed and another added are saved for the account", async () => {
      const reach = async (p) => {
        // A fresh start shows the launcher at "/" until a module is chosen there; the
        // sidebar's entry then opens the dashboard.
        await p.goto(`${origin()}/#/`);
        await p.reload();
        await p.locator('.system-tile[data-system="accounting"]').click();
        await p.locator('.module-tile[data-module="analytics"]').click();
        await p.locator('.sidebar a[data-module="dashboard"]').click();
        await p.getByTestId("figure-kpi_active_prints").filter({ hasText: "12" }).waitFor().catch(async (e) => {
          throw new Error(`${e.message}\n${await p.locator("body").innerText()}`);
        });
      };
      await reach(page);
      await page.locator('[data-widget="printer_status"]').getByText("QV-A01 X1 Carbon").waitFor();
      // Figures that other pages count otherwise say what they count.
      await page.locator('[data-widget="kpi_profit"]').getByText("Sprzedaż z ostatnich 30 dni minus jej koszt").waitFor();
      await page.locator('[data-widget="kpi_low_filament"]').getByText("Szpule poniżej progu niskiego stanu").waitFor();
      await shot(page, "dashboard", reach);

      await page.getByRole("button", { name: "Edytuj układ" }).click();
      await page.getByRole("button", { name: /Usuń: Najlepsze modele/ }).click();
      await page.getByRole("button", { name: "Wskaźniki zarządcze" }).click();
      expect(await page.getByRole("button", { name: "Kolejka" }).count() === 0, "edit mode shows no foreign widget");
      await shot(page, "dashboard-editing");
      await page.getByRole("button", { name: "Zapisz układ" }).click();
      await page.getByRole("button", { name: "Edytuj układ" }).waitFor();
      const stored = rows(host, "SELECT widget_type, grid_col, grid_row FROM dashboard_layouts WHERE user_id = ? ORDER BY position", user.id);
      expect(stored.length === 14, `${stored.length} rows`);
      expect(!stored.some((r) => r.widget_type === "top_models"), "the removed widget is still stored");
      const added = stored.find((r) => r.widget_type === "executive_kpis");
      expect(added && added.grid_col === 1 && added.grid_row === 6, JSON.stringify(added));
      await reach(page);
      await page.locator('[data-widget="executive_kpis"]').getByText("Przychód w tym miesiącu").waitFor();
      expect((await page.locator('[data-widget="top_models"]').count()) === 0, "the removed widget came back");
    });

    await s.step("analytics opened from the launcher, its entry or its address lights its own entry, and shows the farm's printer returns and a whole trend", async () => {
      const named = async (how) => {
        // The breadcrumb names the route's first catalog module, whichever entry led there.
        await until(async () => (await page.getByTestId("breadcrumb").innerText().catch(() => "")).includes("Dynamiczne ceny"), `the breadcrumb after ${how}`);
        const crumb = await page.getByTestId("breadcrumb").innerText();
        expect(crumb.includes("Sprzedaż") && !crumb.includes("Analityka"), `${how}: ${crumb}`);
        const lit = await page.locator(".sidebar a.active").getAttribute("data-module");
        expect(lit === "analytics", `${how}: the sidebar lights ${lit}`);
      };
      await page.goto(`${origin()}/#/`);
      await page.reload();
      await page.locator('.system-tile[data-system="accounting"]').click();
      await page.locator('.module-tile[data-module="analytics"]').click();
      await named("the launcher");
      await page.locator('.sidebar a[data-module="dashboard"]').click();
      await page.locator('.sidebar a[data-module="analytics"]').click();
      await named("its sidebar entry");
      await page.goto(`${origin()}/#/analytics`);
      await page.reload();
      await named("its address");

      // Finished demo jobs ran on their printers without a schedule: their revenue counts for them.
      const roi = page.getByTestId("analytics-roi");
      await roi.locator("tbody tr").first().waitFor();
      const revenues = await roi.locator("tbody tr td:nth-child(3)").allInnerTexts();
      expect(revenues.length === 15 && revenues.some((r) => !/^0,00\s?zł$/.test(r.trim())), JSON.stringify(revenues));
      await roi.getByText("wszystkie zakończone zlecenia drukarki").waitFor();
      // The 30-day trend is one point a day, the quiet days at 0, not one dot at the busy day.
      const trend = page.getByTestId("analytics-trend");
      await until(async () => (await trend.locator("circle").count()) >= 30, "a point for every day of the range");
      const [top, bottom] = await trend.locator("text.chart-label").allTextContents();
      expect(top !== bottom && bottom === "0", `axis labels ${top} and ${bottom}`);
    });

    await s.step("the analytics page aggregates by range, and a report is written through the save dialog", async () => {
      const reach = async (p) => {
        await p.goto(`${origin()}/#/analytics`);
        await p.getByRole("tab", { selected: true }).waitFor();
        await p.locator(".kpi-card").first().waitFor();
      };
      await reach(page);
      await page.getByRole("combobox", { name: "Zakres" }).selectOption("90");
      await page.getByTestId("analytics-aggregation").filter({ hasText: "Agregacja tygodniowa" }).waitFor();
      await page.getByRole("combobox", { name: "Zakres" }).selectOption("180");
      await page.getByTestId("analytics-aggregation").filter({ hasText: "Agregacja miesięczna" }).waitFor();
      await page.getByRole("combobox", { name: "Zakres" }).selectOption("30");
      await page.getByText("QV-A01 X1 Carbon").first().waitFor();
      await shot(page, "analytics-kpi", reach);

      await page.getByRole("tab", { name: "Raporty" }).click();
      expect(page.url().includes("tab=reports"), page.url());
      await page.getByRole("button", { name: "Pobierz" }).first().click();
      await until(() => existsSync(report), "the sales report file");
    });

    await s.step("the margin waterfall of the sample month ends at the completed jobs' net profit", async () => {
      const [sums] = rows(
        host,
        `SELECT SUM(COALESCE(actual_revenue, total_cost * 1.3)) - SUM(filament_cost + electricity_cost + labor_cost + depreciation_cost) AS net
           FROM print_jobs WHERE user_id = ? AND status IN ('finished', 'archived')`,
        user.id,
      );
      await page.getByRole("button", { name: "Generuj" }).click();
      const total = page.locator('[data-testid="waterfall-bar"][data-kind="total"]');
      await total.waitFor();
      const shown = (await total.locator(".chart-amount").textContent()).replace(/\s/g, "").replace(",", ".");
      expect(shown.startsWith(sums.net.toFixed(2)), `${shown} vs ${sums.net}`);
      const reach = async (p) => {
        await p.goto(`${origin()}/#/analytics?tab=reports`);
        await p.getByRole("button", { name: /Generuj|Generate|Erstellen/ }).click();
        await p.locator('[data-testid="waterfall-bar"]').first().waitFor();
      };
      await shot(page, "analytics-reports", reach);
    });
  } finally {
    await browser.close();
    await host.stop();
    rmSync(outside, { recursive: true, force: true });
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
