// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import ExcelJS from "exceljs";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { execute } from "../../shell/data/db";
import { initI18n } from "../../shell/i18n";
import { marginWaterfallBytes } from "../../shell/spreadsheet/marginWaterfall";
import { todayIso } from "../../finance/currencies";
import { localDayEnd } from "../../planning/localTime";
import { renderSignedIn } from "../testing/renderSignedIn";
import { aggregationFor, periodStart, pricingPanelState, quoteAccuracy, waterfallSteps } from "./analyticsRules";
import { readSalesReport, readWaterfallSums } from "./analyticsQueries";
import { ForecastSection, IndicatorCards } from "./KpiSections";
import { ForecastTab } from "./ForecastTab";
import { MarginWaterfallCard } from "./MarginWaterfallCard";
import { PricingPanel } from "./PricingPanel";
import AnalyticsPage from "./AnalyticsPage";

let host: HeadlessHost;
let owner: string;
let other: string;
beforeAll(async () => {
  initI18n("en");
  host = await startHeadlessHost();
  owner = await insertUser("analyst", "admin");
  other = await insertUser("stranger", "admin");
}, 30_000);
afterAll(async () => host?.stop());
afterEach(cleanup);

const LABELS = { revenue: "Revenue", material: "Material", energy: "Energy", labour: "Labour", depreciation: "Depreciation", netProfit: "Net" };

describe("analytics rules", () => {
  it.each([
    [7, "daily"], [30, "daily"], [31, "daily"], [90, "weekly"], [91, "monthly"], [180, "monthly"], [365, "monthly"],
  ] as const)("%i days aggregate %s", (days, expected) => {
    expect(aggregationFor(days)).toBe(expected);
  });

  it.each([
    { busy: 1, printers: 2, config: null, utilization: 50, multiplier: 1 },
    { busy: 2, printers: 2, config: { enabled: true, threshold: 80, highMultiplier: 1.2, lowMultiplier: 0.9 }, utilization: 100, multiplier: 1.2 },
    { busy: 1, printers: 2, config: { enabled: true, threshold: 50, highMultiplier: 1.2, lowMultiplier: 0.9 }, utilization: 50, multiplier: 1.2 },
    { busy: 0, printers: 2, config: { enabled: true, threshold: 50, highMultiplier: 1.2, lowMultiplier: 0.9 }, utilization: 0, multiplier: 0.9 },
    { busy: 2, printers: 2, config: { enabled: false, threshold: 50, highMultiplier: 1.2, lowMultiplier: 0.9 }, utilization: 100, multiplier: 1 },
    { busy: 0, printers: 0, config: null, utilization: 0, multiplier: 1 },
  ])("$busy of $printers busy gives $utilization % and ×$multiplier", ({ busy, printers, config, utilization, multiplier }) => {
    expect(pricingPanelState(busy, printers, config)).toEqual({ utilization, multiplier });
  });

  it("averages quote accuracy only over rows with both figures above 0", () => {
    const row = (estimatedCost: number | null, actualCost: number | null, estimatedMinutes: number | null, actualMinutes: number | null) =>
      ({ createdAt: "2026-12-01", estimatedCost, actualCost, estimatedMinutes, actualMinutes });
    // cost: 110 / 100 = 110 %, 45 / 50 = 90 % → 100.0; time: only 90 / 60 = 150 %
    expect(quoteAccuracy([row(100, 110, 60, 90), row(50, 45, 0, 30), row(0, 20, null, 10)])).toEqual({ costAccuracy: 100, timeAccuracy: 150, count: 3 });
    expect(quoteAccuracy([])).toEqual({ costAccuracy: null, timeAccuracy: null, count: 0 });
  });
});

describe("margin waterfall", () => {
  beforeAll(async () => {
    const today = todayIso();
    // revenue 1000, material 300, energy 100, labour 200, depreciation 50 → 350
    await execute(
      `INSERT INTO print_jobs (id, user_id, status, actual_revenue, filament_cost, electricity_cost, labor_cost, depreciation_cost, finished_at)
       VALUES ('wf-1', ?, 'finished', 600, 200, 60, 120, 30, ?), ('wf-2', ?, 'archived', 400, 100, 40, 80, 20, ?),
              ('wf-queued', ?, 'queued', 999, 1, 1, 1, 1, ?), ('wf-other', ?, 'finished', 999, 1, 1, 1, 1, ?)`,
      [owner, new Date(localDayEnd(today).getTime() - 1000).toISOString(), owner, `${today} 08:00:00`, owner, `${today} 08:00:00`, other, `${today} 08:00:00`],
    );
  });

  it.each([
    // Warsaw: 23:30 UTC on 28 February is 00:30 on 1 March, stored in either form
    ["2026-02-28T23:30:00.000Z", "2026-03-01"], ["2026-02-28 23:30:00", "2026-03-01"], ["2026-02-28T22:59:59.000Z", "2026-02-28"],
  ])("a job finished at %s counts on the local day %s", async (finished, day) => {
    const zone = process.env.TZ;
    process.env.TZ = "Europe/Warsaw";
    try {
      const farm = await insertUser(`analyst-${finished}`, "admin");
      await execute("INSERT INTO print_jobs (id, user_id, status, actual_revenue, filament_cost, finished_at) VALUES (?, ?, 'finished', 10, 4, ?)",
        [`wf-day-${finished}`, farm, finished]);
      const material = await Promise.all(["2026-02-28", "2026-03-01"].map(async (d) => (await readWaterfallSums(farm, d, d)).material));
      expect(material).toEqual(["2026-02-28", "2026-03-01"].map((d) => (d === day ? 4 : 0)));
    } finally {
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    }
  });

  it("ends at 350 in the sums, the export and on screen", async () => {
    const today = todayIso();
    const sums = await readWaterfallSums(owner, today, today);
    expect(sums).toEqual({ revenue: 1000, material: 300, energy: 100, labour: 200, depreciation: 50 });
    const steps = waterfallSteps(sums, LABELS);
    expect(steps.map((s) => s.value)).toEqual([1000, -300, -100, -200, -50, 350]);

    const labels = { title: "W", colLabel: "L", colValue: "V", colPctRevenue: "%", colType: "T", typeRevenue: "R", typeCost: "C", typeProfit: "P", summaryRow: "S" };
    const book = new ExcelJS.Workbook();
    await book.xlsx.load((await marginWaterfallBytes(steps, { from: today, to: today }, labels)).buffer as ArrayBuffer);
    const values: unknown[][] = [];
    book.worksheets[0].eachRow((row) => values.push((row.values as unknown[]).slice(1)));
    expect(values.find((r) => r[0] === "S")?.[1]).toBe(350);
    expect(values.find((r) => r[0] === "Net")?.[1]).toBe(350);

    renderSignedIn(<MarginWaterfallCard userId={owner} />, { id: owner, username: "analyst", role: "admin" });
    fireEvent.change(await screen.findByLabelText("From"), { target: { value: today } });
    fireEvent.click(screen.getByRole("button", { name: "Generate" }));
    await waitFor(() => expect(screen.getAllByTestId("waterfall-bar")).toHaveLength(6));
    const total = screen.getAllByTestId("waterfall-bar").find((g) => g.getAttribute("data-kind") === "total")!;
    expect(total.textContent).toMatch(/350\.00/);
  });
});

describe("figures on screen", () => {
  const forecast = { dates: ["2026-12-16", "2026-12-17"], values: [10, 12], confidence: 0.87, minDataDays: 14, hasEnoughData: true };

  it("shows a confidence of 0.87 as 87 % on the first and the forecast tab", () => {
    render(
      <>
        <ForecastSection forecast={forecast} />
        <ForecastTab forecast={forecast} />
      </>,
    );
    expect(screen.getByTestId("forecast-confidence").textContent).toMatch(/87%/);
    expect(screen.getByTestId("forecast-tab-confidence").textContent).toMatch(/87%/);
  });

  it("shows a percentage and days with the one decimal they are rounded to, money with two", () => {
    render(
      <IndicatorCards kpis={[
        { key: "filament_cost_pct", label: "Filament Cost %", value: 11.7, unit: "%", periodDays: 30 },
        { key: "avg_fulfillment_time", label: "Avg Fulfillment Time", value: 2.5, unit: "days", periodDays: 30 },
        { key: "avg_order_value", label: "Avg Order Value", value: 120.5, unit: "PLN", periodDays: 30 },
      ]} />,
    );
    expect(screen.getByTestId("kpi-filament_cost_pct").textContent).toMatch(/11\.7 %/);
    expect(screen.getByTestId("kpi-filament_cost_pct").textContent).not.toMatch(/11\.70/);
    expect(screen.getByTestId("kpi-avg_fulfillment_time").textContent).toMatch(/2\.5 days/);
    expect(screen.getByTestId("kpi-avg_order_value").textContent).toMatch(/120\.50 PLN/);
  });

  it("names the orders and jobs whose foreign amounts it leaves out for want of a rate", async () => {
    const farm = await insertUser("analyst-no-rate", "admin");
    await execute(`INSERT INTO orders (id, user_id, customer_name, status, total_amount, currency, fx_rate, created_at) VALUES
      ('nr-o1', ?1, 'Kunde', 'new', 80, 'EUR', NULL, '2026-12-10 10:00:00'), ('nr-o2', ?1, 'Kunde', 'new', 50, 'EUR', 4.3, '2026-12-10 10:00:00')`, [farm]);
    await execute(`INSERT INTO print_jobs (id, user_id, status, created_at, finished_at, actual_revenue, currency, fx_rate) VALUES
      ('nr-j1', ?, 'finished', '2026-12-10 08:00:00', '2026-12-10 10:00:00', 40, 'EUR', NULL)`, [farm]);
    renderSignedIn(<AnalyticsPage />, { id: farm, username: "analyst-no-rate", role: "admin" });
    expect((await screen.findByTestId("without-rate")).textContent).toBe("Without an exchange rate, left out of the PLN figures — orders: 1, print jobs: 1");
  });

  it("draws a tab from its first opening on and keeps it, with what was chosen in it", async () => {
    renderSignedIn(<AnalyticsPage />, { id: owner, username: "analyst", role: "admin" });
    await screen.findByTestId("analytics-trend");
    expect([screen.queryByTestId("margin-waterfall"), screen.queryByTestId("forecast-tab-confidence")]).toEqual([null, null]);
    fireEvent.click(screen.getByRole("tab", { name: "Reports" }));
    const period = (await screen.findByRole("combobox", { name: "Period" })) as HTMLSelectElement;
    fireEvent.change(period, { target: { value: "all" } });
    fireEvent.click(screen.getByRole("tab", { name: "KPI dashboard" }));
    fireEvent.click(screen.getByRole("tab", { name: "Reports" }));
    expect([screen.getByTestId("margin-waterfall") !== null, (screen.getByRole("combobox", { name: "Period" }) as HTMLSelectElement).value]).toEqual([true, "all"]);
  });

  it("shows half of the account's printers busy as 50 %", async () => {
    await execute("INSERT INTO printers (id, user_id, name, status) VALUES ('pp-1', ?, 'A', 'busy'), ('pp-2', ?, 'B', 'free'), ('pp-3', ?, 'C', 'free')", [owner, owner, other]);
    renderSignedIn(<PricingPanel userId={owner} />, { id: owner, username: "analyst", role: "admin" });
    await waitFor(() => expect(screen.getByTestId("pricing-utilization").textContent).toMatch(/^50\s?%$/));
  });
});

describe("reports", () => {
  it("limits rows to the period, and \"all\" gives every row of the account", async () => {
    const now = new Date();
    const daysAgo = (d: number) => new Date(now.getTime() - d * 86_400_000).toISOString();
    await execute(
      `INSERT INTO sales (id, user_id, quantity, unit_price, total_price, sold_at) VALUES
       ('s-new', ?, 1, 10, 10, ?), ('s-old', ?, 1, 10, 10, ?), ('s-other', ?, 1, 10, 10, ?)`,
      [owner, daysAgo(2), owner, daysAgo(400), other, daysAgo(2)],
    );
    const ids = async (period: "7" | "all") => (await readSalesReport(owner, periodStart(period, now))).map((r) => r.sold_at);
    expect(await ids("7")).toEqual([daysAgo(2)]);
    expect(await ids("all")).toEqual([daysAgo(2), daysAgo(400)]);
  });
});
