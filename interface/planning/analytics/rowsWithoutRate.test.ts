// Orders and jobs in a foreign currency without a rate, over a real database:
// left out of every PLN figure of the analytics page and the dashboard (never
// added as złoty) and counted apart; given their rate, they count from then on.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { seed } from "./analyticsSeed";
import { getBusinessKpis, getExecutiveKpis, getPrinterProfitability, getPrinterROI, getTimeSeries } from "./index";
import { getRowsWithoutRate } from "./rowsWithoutRate";

const TODAY = "2026-03-15";

describe.skipIf(!hostAvailable())(`foreign amounts without a rate in the analytics figures (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let farm: string;
  const ids: Record<string, string> = {};
  beforeAll(async () => {
    host = await startHeadlessHost();
    farm = await insertUser(`no-rate-${uuidv4()}`);
    const printer = await seed.printer(farm, { name: "Alpha" });
    const order = (v: Record<string, string | number | null>) => seed.order(farm, { status: "new", created_at: "2026-03-10 10:00:00", ...v });
    await order({ total_amount: 100, currency: "PLN" });
    await order({ total_amount: 50, currency: "EUR", fx_rate: 4.3 });
    ids.order = await order({ total_amount: 80, currency: "EUR", fx_rate: null });
    const job = (v: Record<string, string | number | null>) => seed.job(farm, {
      printer_id: printer, status: "finished", created_at: "2026-03-12 08:00:00", finished_at: "2026-03-12 10:00:00",
      duration_minutes: 60, total_cost: 5, filament_cost: 0, quantity: 1, catalog_price: 0, ...v,
    });
    await job({ actual_revenue: 30, currency: "PLN" });
    ids.job = await job({ actual_revenue: 40, currency: "EUR", fx_rate: null });
  });
  afterAll(async () => host?.stop());

  const figures = async () => {
    const kpis = Object.fromEntries((await getBusinessKpis(farm, TODAY)).map((k) => [k.key, k.value]));
    const executive = await getExecutiveKpis(farm, TODAY);
    return {
      ordersPerPrinter: kpis.revenue_per_printer_month, avgOrderValue: kpis.avg_order_value, margin: kpis.margin_trend,
      revenueByDay: (await getTimeSeries(farm, "revenue", "2026-03-01", TODAY)).map((p) => [p.date, p.value]),
      jobsRevenue: executive.totalRevenue, jobsCost: executive.totalCost,
      printerRoi: (await getPrinterROI(farm, TODAY)).map((r) => r.totalRevenue),
      printerProfit: (await getPrinterProfitability(farm, 3, TODAY)).map((p) => [p.revenue, p.jobCount]),
      withoutRate: await getRowsWithoutRate(farm),
    };
  };

  it.each([
    // 100 zł + 50 € × 4.3; the 80 € and the job's 40 € count nowhere as złoty.
    ["without their rates", async () => {}, {
      ordersPerPrinter: 315, avgOrderValue: 157.5, margin: 315, revenueByDay: [["2026-03-10", 315]],
      jobsRevenue: 30, jobsCost: 10, printerRoi: [30], printerProfit: [[30, 2]], withoutRate: { orders: 1, jobs: 1 },
    }],
    // 80 € × 4.25 = 340 zł more on the orders, 40 € × 4.25 = 170 zł more on the jobs.
    ["once they are given their rates", async () => {
      await execute("UPDATE orders SET fx_rate = 4.25 WHERE id = ?", [ids.order]);
      await execute("UPDATE print_jobs SET fx_rate = 4.25 WHERE id = ?", [ids.job]);
    }, {
      ordersPerPrinter: 655, avgOrderValue: 218.33, margin: 655, revenueByDay: [["2026-03-10", 655]],
      jobsRevenue: 200, jobsCost: 10, printerRoi: [200], printerProfit: [[200, 2]], withoutRate: { orders: 0, jobs: 0 },
    }],
  ] as const)("%s", async (_state, write, expected) => {
    await write();
    expect(await figures()).toEqual(expected);
  });
});
