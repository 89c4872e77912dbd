// The figures read from the kept order, job and sales totals count the local calendar's days
// and months, in the Warsaw zone: instants just either side of local midnight in winter and in
// summer, on the day the clocks go forward and at the new year, stored in both forms.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { planOf, statementsOf, withAndWithoutStatistics } from "../../shell/testing/queryPlans";
import { readBusiness, readCharts } from "./dashboardReads";
import { seed } from "../../planning/analytics/analyticsSeed";
import { addDays, addMonths, monthStartOf } from "../../planning/analytics/calendar";
import { getBusinessKpis, getExecutiveKpis, getPrinterProfitability, getRevenueForecast, getTimeSeries, getTopModels } from "../../planning/analytics";

const zone = process.env.TZ;
process.env.TZ = "Europe/Warsaw";

// Each instant with the local day it belongs to and an amount of its own (a power of two, so
// that every sum names the instants it holds).
const INSTANTS: { stored: string; localDay: string; amount: number }[] = [
  { stored: "2026-02-28T23:30:00.000Z", localDay: "2026-03-01", amount: 1 }, // 00:30 on 1 March (UTC+1)
  { stored: "2026-02-28 22:59:59", localDay: "2026-02-28", amount: 2 }, // 23:59:59 on 28 February
  { stored: "2026-03-31T21:30:00.000Z", localDay: "2026-03-31", amount: 4 }, // 23:30 on 31 March (UTC+2)
  { stored: "2026-03-31 22:00:00", localDay: "2026-04-01", amount: 8 }, // midnight of 1 April
  { stored: "2025-12-31T23:00:00.000Z", localDay: "2026-01-01", amount: 16 }, // midnight of the new year
  { stored: "2025-12-31 22:59:59", localDay: "2025-12-31", amount: 32 },
  { stored: "2026-03-28 23:15:00", localDay: "2026-03-29", amount: 64 }, // 00:15 on the 23-hour day (UTC+1)
  { stored: "2026-03-29T21:45:00.000Z", localDay: "2026-03-29", amount: 128 }, // 23:45 on it (UTC+2)
  { stored: "2026-03-29 22:00:00", localDay: "2026-03-30", amount: 256 },
];
// Orders created long before, completed at each instant (fulfilment days).
const ORDERED_AT = "2025-10-01 12:00:00";

/** The sum of the instants whose local day is from `from` to `to`, both included. */
const within = (from: string, to: string) =>
  INSTANTS.filter((i) => i.localDay >= from && i.localDay <= to).reduce((sum, i) => sum + i.amount, 0);
const daysOf = (from: string, to: string) => {
  const done = INSTANTS.filter((i) => i.localDay >= from && i.localDay <= to);
  const days = done.map((i) => (Date.parse(i.stored.includes("T") ? i.stored : `${i.stored.replace(" ", "T")}Z`) - Date.parse(`${ORDERED_AT.replace(" ", "T")}Z`)) / 86_400_000);
  return Math.round((days.reduce((a, b) => a + b, 0) / days.length) * 10) / 10;
};

describe.skipIf(!hostAvailable())(`figures over local days (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let user: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    user = await insertUser("local-days");
    const printer = await seed.printer(user, { name: "Alpha" });
    const model = await seed.model(user, "Vase");
    for (const { stored, amount } of INSTANTS) {
      await seed.order(user, { total_amount: amount, currency: "PLN", created_at: stored });
      await seed.order(user, { total_amount: 0, currency: "PLN", status: "completed", created_at: ORDERED_AT, completed_at: stored });
      await seed.job(user, { printer_id: printer, model_id: model, status: "finished", created_at: stored, finished_at: stored, actual_revenue: amount,
        currency: "PLN", total_cost: 0, filament_cost: 0, duration_minutes: amount, catalog_price: 0, quantity: 1 });
      await seed.sale(user, { sold_at: stored, total_price: amount, total_cost: 0, channel: "shop", quantity: 1, unit_price: amount });
    }
  }, 60_000);
  afterAll(async () => {
    await host?.stop();
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it.each(["2026-01-01", "2026-03-01", "2026-03-29", "2026-03-31", "2026-04-01"])(
    "count the jobs and orders of the local month, 30 days and days up to %s",
    async (today) => {
      const month = monthStartOf(today);
      const executive = await getExecutiveKpis(user, today);
      const previous = within(addMonths(month, -1), addDays(month, -1));
      expect([executive.totalRevenue, executive.comparedToPreviousPct]).toEqual([
        within(month, today),
        previous ? Math.round(((within(month, today) - previous) / previous) * 1000) / 10 : 0,
      ]);
      const [printer] = await getPrinterProfitability(user, 1, today);
      expect([printer.revenue, printer.jobCount]).toEqual([
        within(addMonths(today, -1), today),
        INSTANTS.filter((i) => i.localDay >= addMonths(today, -1) && i.localDay <= today).length,
      ]);
      const kpis = Object.fromEntries((await getBusinessKpis(user, today)).map((k) => [k.key, k.value]));
      expect([kpis.revenue_per_printer_month, kpis.avg_fulfillment_time]).toEqual([within(addDays(today, -30), today), daysOf(addDays(today, -30), today)]);
      const top = await getTopModels(user, 30, 5, today);
      expect(top.map((m) => m.totalRevenue)).toEqual(within(addDays(today, -30), today) ? [within(addDays(today, -30), today)] : []);
    },
  );

  it("draw the series and the forecast's history by local day", async () => {
    expect(await getTimeSeries(user, "revenue", "2026-02-27", "2026-03-02")).toEqual([
      { date: "2026-02-28", value: 2 }, { date: "2026-03-01", value: 1 },
    ]);
    // The 23-hour day holds both its first and its last quarter hour.
    expect(await getTimeSeries(user, "orders", "2026-03-28", "2026-04-01")).toEqual([
      { date: "2026-03-29", value: 2 }, { date: "2026-03-30", value: 1 }, { date: "2026-03-31", value: 1 }, { date: "2026-04-01", value: 1 },
    ]);
    expect(await getTimeSeries(user, "print_hours", "2025-12-31", "2026-01-01")).toEqual([
      { date: "2025-12-31", value: 0.5 }, { date: "2026-01-01", value: 0.3 },
    ]);
    // A 90-day span in weeks: the week of Monday 2026-03-30 starts at its local midnight.
    const weeks = await getTimeSeries(user, "revenue", "2026-01-05", "2026-04-05");
    expect(weeks.filter((p) => p.date >= "2026-03-23")).toEqual([{ date: "2026-03-23", value: 64 + 128 }, { date: "2026-03-30", value: 256 + 4 + 8 }]);
    expect((await getRevenueForecast(user, 1, "2026-04-01")).hasEnoughData).toBe(false); // 8 days with orders
  });

  it("give the dashboard's month and sales days as the local calendar has them", async () => {
    // 00:45 on 1 March: the job finished at 00:30 is this month's.
    const business = await readBusiness(user, new Date("2026-02-28T23:45:00.000Z"));
    expect([business.executive.totalRevenue, business.executive.periodDays]).toEqual([1, 1]);
    const charts = await readCharts(user, new Date("2026-04-01T12:00:00.000Z"));
    expect(charts.salesByDay).toEqual([
      { label: "03-29", value: 64 + 128 }, { label: "03-30", value: 256 }, { label: "03-31", value: 4 }, { label: "04-01", value: 8 },
    ]);
  });

  it("read the kept totals on their keys, a range per period", async () => {
    await withAndWithoutStatistics(async (statistics) => {
      const sent = await statementsOf(() => Promise.all([
        getExecutiveKpis(user, "2026-03-31"), getBusinessKpis(user, "2026-03-31"), getPrinterProfitability(user, 3, "2026-03-31"),
        getTimeSeries(user, "revenue", "2025-12-01", "2026-04-01"), getRevenueForecast(user, 5, "2026-03-31"),
      ]));
      for (const [sql, params] of sent) {
        const plan = await planOf(sql, params);
        const what = `statistics: ${statistics}\n${sql}\n${plan.join("\n")}`;
        expect(plan.filter((d) => /^SCAN (o|order_created_quarters|order_completed_quarters|print_job_created_quarters|print_job_finished_quarters)\b/.test(d)), what).toEqual([]);
        for (const d of plan.filter((step) => /_quarters\b/.test(step))) expect(d, what).toMatch(/\(user_id=\? AND quarter>\? AND quarter<\?\)/);
      }
    });
  });
});
