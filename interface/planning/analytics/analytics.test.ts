import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { seed } from "./analyticsSeed";
import {
  getAverageDailyConsumption, getBusinessKpis, getChannelProfitability, getConsumptionForecasts, getExecutiveKpis,
  getPrinterProfitability, getPrinterROI, getRepeatCustomerRate, getRevenueForecast, getStockoutAlerts,
  getReorderPredictions, getStockoutPredictions, getTimeSeries, getTopModels,
} from "./index";
import { alertsOf } from "./consumption";
import { query } from "../../shell/data/db";
import { roundMoney, toCents } from "../../shell/money";

// A Sunday; the 30-day window starts on 2026-02-13, the one before it on 2026-01-14.
const TODAY = "2026-03-15";

interface Farm { user: string; other: string; f1: string; p2: string }

/** One account's month of orders, jobs, schedules and movements, and a neighbour's rows that must never count. */
async function seedFarm(): Promise<Farm> {
  const user = await insertUser("farm");
  const other = await insertUser("neighbour");
  const p1 = await seed.printer(user, { name: "Alpha", purchase_price: 3000, purchase_date: "2026-03-05", created_at: "2025-01-01 00:00:00" });
  const p2 = await seed.printer(user, { name: "Beta", purchase_price: 1000, created_at: "2026-02-13 10:00:00" });
  const [vase, hook, zero] = [await seed.model(user, "Vase"), await seed.model(user, "Hook"), await seed.model(user, "Zero")];
  const o1 = await seed.order(user, { total_amount: 1000, created_at: "2026-03-10 10:00:00", completed_at: "2026-03-12T10:00:00.000Z", customer_name: "Anna" });
  const o2 = await seed.order(user, { total_amount: 200, currency: "EUR", fx_rate: 4.5, created_at: "2026-03-01T08:00:00.000Z", completed_at: "2026-03-05 08:00:00", customer_name: "Anna" });
  await seed.order(user, { total_amount: 500, status: "cancelled", created_at: "2026-03-11 09:00:00", customer_name: "Bob" });
  await seed.order(user, { total_amount: 300, currency: "USD", created_at: "2026-02-13 00:00:00", customer_name: "Cezary" });
  const o5 = await seed.order(user, { total_amount: 700, created_at: "2026-02-12 23:59:59", customer_name: "Bob" });
  await seed.order(user, { total_amount: 400, created_at: "2026-01-20 12:00:00", completed_at: "2026-02-01 12:00:00", customer_name: "  " });

  const done = "finished";
  const j1 = await seed.job(user, { model_id: vase, printer_id: p2, order_id: o1, status: done, created_at: "2026-03-10 08:00:00",
    finished_at: "2026-03-10T12:00:00.000Z", catalog_price: 50, quantity: 2, filament_cost: 100, total_cost: 200, duration_minutes: 120 });
  const j2 = await seed.job(user, { order_id: o2, status: "queued", filament_cost: 50, created_at: "2026-03-02 10:00:00" });
  await seed.job(user, { order_id: o5, status: done, filament_cost: 20, created_at: "2026-02-12 10:00:00" });
  await seed.job(user, { model_id: vase, printer_id: p1, status: "archived", created_at: "2026-03-14 09:00:00", finished_at: "2026-03-14 09:00:00",
    actual_revenue: 100, currency: "EUR", fx_rate: 4, filament_cost: 60, total_cost: 150, duration_minutes: 60 });
  await seed.job(user, { printer_id: p2, status: done, created_at: "2026-02-01 10:00:00", finished_at: "2026-02-10 10:00:00",
    actual_revenue: 500, total_cost: 100, duration_minutes: 180 });
  const j6 = await seed.job(user, { model_id: hook, printer_id: p1, status: done, created_at: "2026-03-12 10:00:00",
    finished_at: "2026-03-12T15:00:00.000Z", actual_revenue: 300, filament_cost: 30, total_cost: 100, duration_minutes: 60 });
  await seed.job(user, { model_id: zero, printer_id: p1, status: done, created_at: "2026-03-12 11:00:00", finished_at: "2026-03-12 12:00:00" });

  await seed.scheduled(user, j6, p1, "2026-03-09T00:00:00.000Z", "2026-03-09T12:00:00.000Z"); // 12 h
  await seed.scheduled(user, j1, p2, "2026-03-14 10:00:00", "2026-03-15 04:00:00"); // 18 h
  await seed.scheduled(user, j2, p1, "2026-03-07T20:00:00.000Z", "2026-03-08T06:00:00.000Z"); // starts before the week
  await seed.scheduled(user, j6, p1, "2026-02-01 00:00:00", "2026-02-01 05:00:00"); // j6 again, same printer
  await seed.maintenance(user, p2, 40);
  await seed.maintenance(user, p2, 10);

  const f1 = await seed.filament(user, { name: "PLA Black", weight_current_g: 300 });
  const f2 = await seed.filament(user, { name: "PETG", weight_current_g: 90, reorder_point_g: 100 });
  const f3 = await seed.filament(user, { name: "ABS", weight_current_g: 100, lead_time_days: 3 });
  const f4 = await seed.filament(user, { name: "Resin", weight_current_g: 50, reorder_point_g: 100 });
  const f5 = await seed.filament(user, { name: "TPU", weight_current_g: 40 });
  void f2;
  await seed.movement(user, f1, "consumption", 200, "2026-03-01 10:00:00");
  await seed.movement(user, f1, "release", 100, "2026-02-20T10:00:00.000Z");
  await seed.movement(user, f1, "sale", 150, "2026-03-14 10:00:00");
  await seed.movement(user, f1, "internal_consumption", 90, "2026-03-05 00:00:00");
  await seed.movement(user, f1, "consumption", 500, "2026-02-12 10:00:00"); // a day before the window
  await seed.movement(user, f1, "receipt", 1000, "2026-03-02 10:00:00");
  await seed.movement(user, f3, "consumption", 300, "2026-03-03T09:00:00.000Z");
  await seed.movement(user, f4, "consumption", 60, "2026-03-10 10:00:00");
  await seed.movement(user, f5, "consumption", 300, "2026-03-13 10:00:00");

  for (const [channel, price, cost] of [["allegro", 500, 300], ["allegro", 100, 50], ["", 80, 100], [null, 20, 0], ["etsy", 0, 10]] as const) {
    await seed.sale(user, { channel, total_price: price, total_cost: cost });
  }

  // The neighbour: rows that would change every figure above if they were counted.
  const op = await seed.printer(other, { name: "Other", purchase_price: 1 });
  const om = await seed.model(other, "Other model");
  await seed.order(other, { total_amount: 10000, created_at: "2026-03-10 10:00:00", completed_at: "2026-03-11 10:00:00", customer_name: "Anna" });
  const oj = await seed.job(other, { model_id: om, printer_id: op, status: done, created_at: "2026-03-10 10:00:00",
    finished_at: "2026-03-10 12:00:00", actual_revenue: 5000, filament_cost: 900, total_cost: 900, duration_minutes: 600 });
  await seed.job(other, { status: "queued" });
  await seed.scheduled(other, oj, op, "2026-03-10 00:00:00", "2026-03-14 04:00:00");
  await seed.scheduled(other, oj, p1, "2026-03-10 00:00:00", "2026-03-10 01:00:00");
  await seed.maintenance(other, p2, 999);
  await seed.movement(other, f1, "consumption", 3000, "2026-03-05 10:00:00");
  await seed.sale(other, { channel: "allegro", total_price: 9000, total_cost: 1 });
  return { user, other, f1, p2 };
}

describe.skipIf(!hostAvailable())(`analytics over the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let farm: Farm;
  beforeAll(async () => {
    host = await startHeadlessHost();
    farm = await seedFarm();
  }, 60_000);
  afterAll(async () => host?.stop());

  it("gives the six farm indicators of the last 30 days", async () => {
    expect(await getBusinessKpis(farm.user, TODAY)).toEqual([
      // orders 1000 + 200 EUR * 4.5 = 1900; the 300 USD without a rate count nowhere as złoty; the cancelled one and 02-12
      // are out; 2 printers
      { key: "revenue_per_printer_month", label: "Revenue / Printer / Month", value: 950, unit: "PLN", periodDays: 30 },
      { key: "avg_order_value", label: "Avg Order Value", value: 950, unit: "PLN", periodDays: 30 }, // 1900 / the 2 orders it sums
      { key: "avg_fulfillment_time", label: "Avg Fulfillment Time", value: 3, unit: "days", periodDays: 30 }, // (2 + 4) / 2
      { key: "utilization", label: "Printer Utilization", value: 8.9, unit: "%", periodDays: 7 }, // (12 + 18) / (2 * 168) = 8.93 %
      { key: "filament_cost_pct", label: "Filament Cost %", value: 10, unit: "%", periodDays: 30 }, // (100 + 60 + 30 + 0) / 1900
      // 1900 - jobs of those orders (100 + 50) = 1750 against (700 + 400) - 20 = 1080 before: above 1080 * 1.05
      { key: "margin_trend", label: "Margin Trend", value: 1750, unit: "PLN", trend: "up", periodDays: 30 },
    ]);
  });

  it.each([
    ["revenue", "2026-03-01", TODAY, [{ date: "2026-03-01", value: 900 }, { date: "2026-03-10", value: 1000 }]],
    ["orders", "2026-03-01", TODAY, [{ date: "2026-03-01", value: 1 }, { date: "2026-03-10", value: 1 }]],
    // completed jobs by creation day: 120 min; 60 + 0 min; 60 min (the queued job is out)
    ["print_hours", "2026-03-01", TODAY, [{ date: "2026-03-10", value: 2 }, { date: "2026-03-12", value: 1 }, { date: "2026-03-14", value: 1 }]],
    // consumption and release only: the sale, internal use, receipt and the neighbour's 3000 are out
    ["filament_usage", "2026-03-01", TODAY, [{ date: "2026-03-01", value: 200 }, { date: "2026-03-03", value: 300 },
      { date: "2026-03-10", value: 60 }, { date: "2026-03-13", value: 300 }]],
    // 60 days: weeks of Mondays; 02-12 (700) and 02-13 (300 USD without a rate, left out) share the week of 02-09
    ["revenue", "2026-01-14T09:00:00.000Z", "2026-03-15T09:00:00.000Z", [{ date: "2026-01-19", value: 400 }, { date: "2026-02-09", value: 700 },
      { date: "2026-02-23", value: 900 }, { date: "2026-03-09", value: 1000 }]],
    // 120 days: months; March is 900 + 1000
    ["revenue", "2025-11-15", TODAY, [{ date: "2026-01-01", value: 400 }, { date: "2026-02-01", value: 700 }, { date: "2026-03-01", value: 1900 }]],
    ["stock_value", "2026-03-01", TODAY, []],
  ])("series of %s from %s to %s", async (metric, from, to, expected) => {
    expect(await getTimeSeries(farm.user, metric, from, to)).toEqual(expected);
  });

  it("ranks models by margin per print hour and leaves out models without hours", async () => {
    expect(await getTopModels(farm.user, 30, 10, TODAY)).toEqual([
      { modelId: expect.any(String), modelName: "Hook", marginPerHour: 270, totalPrints: 1, totalRevenue: 300 }, // (300 - 30) / 1 h
      // 50 * 2 + 100 EUR * 4 = 500; (500 - 160) / 3 h = 113.33
      { modelId: expect.any(String), modelName: "Vase", marginPerHour: 113.33, totalPrints: 2, totalRevenue: 500 },
    ]);
    expect((await getTopModels(farm.user, 30, 1, TODAY)).map((m) => m.modelName)).toEqual(["Hook"]);
    // one day back reaches only the archived job of 03-14: (400 - 60) / 1 h
    expect(await getTopModels(farm.user, 1, 10, TODAY)).toMatchObject([{ modelName: "Vase", marginPerHour: 340, totalPrints: 1 }]);
  });

  it("predicts stock-outs from consumption, release and sale of the last 30 days", async () => {
    const rows = await getStockoutPredictions(farm.user, TODAY);
    expect(rows.map((r) => [r.itemName, r.currentStock, r.avgDailyConsumption, r.daysRemaining, r.predictedStockOutDate, r.needsReorder])).toEqual([
      ["TPU", 40, 10, 4, "2026-03-19", true], // 300 / 30 = 10 a day; 40 / 10
      ["ABS", 100, 10, 10, "2026-03-25", true],
      ["PLA Black", 300, 15, 20, "2026-04-04", false], // (200 + 100 + 150) / 30 = 15; 300 / 15
      ["Resin", 50, 2, 25, "2026-04-09", false], // 60 / 30 = 2; 50 / 2
      ["PETG", 90, 0, null, "N/A", false], // nothing used: never runs out
    ]);
  });

  it("computes each printer's return and payback from the completed jobs that ran on it", async () => {
    expect(await getPrinterROI(farm.user, TODAY)).toEqual([
      // the archived job (100 EUR * 4 = 400) and j6 (300, scheduled twice, counted once) ran on Alpha; the job without
      // revenue or price adds nothing; owned 10 days: 700 / 10 = 70 a day, 3000 / 70 = 42.9 -> 43
      { printerId: expect.any(String), printerName: "Alpha", purchaseCost: 3000, totalRevenue: 700, totalMaintenanceCost: 0,
        netProfit: -2300, paybackPeriodDays: 43, acquisitionDate: "2026-03-05" },
      // j1 at 50 * 2 = 100 and the February job's 500, though the schedule never had it; maintenance 40 + 10 (the
      // neighbour's 999 is out); 30 days: 550 / 30 a day, 1000 / (550 / 30) = 54.5 -> 55
      { printerId: farm.p2, printerName: "Beta", purchaseCost: 1000, totalRevenue: 600, totalMaintenanceCost: 50,
        netProfit: -450, paybackPeriodDays: 55, acquisitionDate: "2026-02-13 10:00:00" },
    ]);
  });

  it("counts a completed job that names no printer for each printer the schedule put it on, once", async () => {
    const u = await insertUser("roi-schedule");
    const [a, b] = [await seed.printer(u, { name: "A" }), await seed.printer(u, { name: "B" })];
    const loose = await seed.job(u, { status: "finished", actual_revenue: 80 });
    const placed = await seed.job(u, { printer_id: a, status: "finished", actual_revenue: 30 });
    await seed.scheduled(u, loose, a, "2026-03-01 08:00:00", "2026-03-01 10:00:00");
    await seed.scheduled(u, loose, a, "2026-03-02 08:00:00", "2026-03-02 10:00:00");
    await seed.scheduled(u, loose, b, "2026-03-03 08:00:00", "2026-03-03 10:00:00");
    await seed.scheduled(u, placed, b, "2026-03-04 08:00:00", "2026-03-04 10:00:00"); // ran on A, its own printer
    expect((await getPrinterROI(u, TODAY)).map((r) => [r.printerName, r.totalRevenue])).toEqual([["A", 110], ["B", 80]]);
  });

  it("sums each printer's revenue to the cent as the rule does over the raw rows", async () => {
    const u = await insertUser("roi-cents");
    const [a, b, gone] = [await seed.printer(u, { name: "A" }), await seed.printer(u, { name: "B" }), await seed.printer(u, { name: "Gone" })];
    await seed.job(u, { printer_id: a, status: "finished", actual_revenue: 1.005 });
    await seed.job(u, { printer_id: a, status: "archived", catalog_price: 0.335, quantity: 3 });
    await seed.job(u, { printer_id: a, status: "finished", actual_revenue: 10.125, currency: "EUR", fx_rate: 4.3333 });
    await seed.job(u, { printer_id: a, status: "finished", actual_revenue: 7, currency: "USD" }); // no rate: counted nowhere as złoty
    await seed.job(u, { printer_id: a, status: "queued", actual_revenue: 1000 });
    await seed.job(u, { printer_id: b, status: "failed", actual_revenue: 1000 });
    const loose = await seed.job(u, { status: "finished", catalog_price: 2.675, quantity: 1 });
    for (const printer of [a, a, b]) await seed.scheduled(u, loose, printer, "2026-03-01 08:00:00", "2026-03-01 10:00:00");
    const cancelled = await seed.job(u, { status: "cancelled", actual_revenue: 500 });
    await seed.scheduled(u, cancelled, b, "2026-03-01 08:00:00", "2026-03-01 10:00:00");
    // A printer deleted after its jobs: they keep no printer and count where the schedule put them.
    const orphan = await seed.job(u, { printer_id: gone, status: "finished", actual_revenue: 0.125 });
    await seed.scheduled(u, orphan, b, "2026-03-02 08:00:00", "2026-03-02 10:00:00");
    await query("DELETE FROM printers WHERE id = ?", [gone]);
    const theirs = await seed.job(farm.other, { status: "finished", actual_revenue: 900 });
    await seed.scheduled(farm.other, theirs, a, "2026-03-01 08:00:00", "2026-03-01 10:00:00");

    const jobs = await query<{ id: string; printer_id: string | null; status: string; actual_revenue: number | null; catalog_price: number | null;
      quantity: number | null; currency: string | null; fx_rate: number | null }>(
      "SELECT id, printer_id, status, actual_revenue, catalog_price, quantity, currency, fx_rate FROM print_jobs WHERE user_id = ?", [u]);
    const schedule = await query<{ print_job_id: string; printer_id: string }>("SELECT print_job_id, printer_id FROM scheduled_jobs WHERE user_id = ?", [u]);
    const expected = new Map<string, number>();
    for (const j of jobs.filter((j) => j.status === "finished" || j.status === "archived")) {
      const factor = j.currency === "PLN" ? 1 : j.fx_rate;
      // A recorded foreign revenue without a rate adds nothing, nor does the estimate stand in for it.
      const revenue = j.actual_revenue !== null ? j.actual_revenue * (factor ?? 0) : (j.catalog_price ?? 0) * (j.quantity ?? 0);
      const ran = j.printer_id ? [j.printer_id] : [...new Set(schedule.filter((s) => s.print_job_id === j.id).map((s) => s.printer_id))];
      for (const printer of ran) expected.set(printer, (expected.get(printer) ?? 0) + revenue);
    }
    const rows = await getPrinterROI(u, TODAY);
    expect(rows.map((r) => [r.printerName, toCents(r.totalRevenue)])).toEqual([
      ["A", toCents(expected.get(a) ?? 0)], ["B", toCents(expected.get(b) ?? 0)],
    ]);
    // 1.005 + 1.005 + 43.874... + 2.675 on A (the 7 USD without a rate left out); 2.675 + 0.125 on B
    expect(rows.map((r) => r.totalRevenue)).toEqual([roundMoney(1.005 + 1.005 + 10.125 * 4.3333 + 2.675), 2.8]);
  });

  it("gives the month-to-date figures of the account", async () => {
    expect(await getExecutiveKpis(farm.user, TODAY)).toEqual({
      totalRevenue: 960, // 200 * 1.3 + 100 EUR * 4 + 300 + 0
      totalCost: 450, // 200 + 150 + 100 + 0
      grossProfit: 510,
      grossMarginPct: 53.1, // 510 / 960
      netProfit: 459, // 510 * 0.9
      netMarginPct: 47.8, // 459 / 960
      revenuePerPrinterHour: 240, // 960 / (240 min / 60)
      avgOrderValue: 480, // 960 / 2 orders since 03-01
      utilizationPct: 0.8, // 4 h / (2 printers * 16 h * 15 days) = 0.83 %
      queueDepth: 1,
      topModel: "Vase", // two completed jobs this month
      cashFlow: 510,
      periodDays: 15,
      comparedToPreviousPct: 92, // (960 - 500) / 500
    });
  });

  it("gives 25 % utilisation for 80 print hours on 2 printers on the 10th, and lists printers without jobs", async () => {
    const u = await insertUser("tenth");
    const busy = await seed.printer(u, { name: "Busy" });
    await seed.printer(u, { name: "Idle" });
    await seed.job(u, { printer_id: busy, status: "finished", created_at: "2026-03-05 10:00:00", finished_at: "2026-03-05 10:00:00", duration_minutes: 4800 });
    // a job in EUR without recorded revenue: its estimates come from PLN costs and prices, the rate is not applied
    const eur = await seed.job(u, { printer_id: busy, status: "finished", finished_at: "2026-03-06 10:00:00", currency: "EUR", fx_rate: 4,
      total_cost: 100, catalog_price: 20, quantity: 3 });
    await seed.scheduled(u, eur, busy, "2026-03-06 08:00:00", "2026-03-06 10:00:00");
    // 80 h / (2 printers * 16 h * 10 days) = 25 %; revenue 100 * 1.3 = 130 (not 520)
    expect(await getExecutiveKpis(u, "2026-03-10")).toMatchObject({ utilizationPct: 25, periodDays: 10, topModel: null, comparedToPreviousPct: 0,
      totalRevenue: 130, totalCost: 100 });
    expect((await getPrinterROI(u, "2026-03-10")).map((r) => [r.printerName, r.totalRevenue])).toEqual([["Busy", 60], ["Idle", 0]]); // 20 * 3
    expect(await getPrinterProfitability(u, 3, "2026-03-10")).toEqual([
      { printerId: busy, printerName: "Busy", revenue: 130, hours: 80, profitPerHour: 0.38, jobCount: 2 }, // (130 - 100) / 80 = 0.375
      { printerId: expect.any(String), printerName: "Idle", revenue: 0, hours: 0, profitPerHour: 0, jobCount: 0 },
    ]);
  });

  it.each([
    // Beta: 260 + 500 revenue, 200 + 100 cost, 300 min; Alpha: 400 + 300 + 0, 150 + 100, 120 min
    [3, [["Beta", 760, 5, 92, 2], ["Alpha", 700, 2, 225, 3]]],
    // from 02-15 the job finished on 02-10 is out: Beta 260 - 200 over 2 h
    [1, [["Alpha", 700, 2, 225, 3], ["Beta", 260, 2, 30, 1]]],
  ])("profit per printer hour over %d months", async (months, expected) => {
    const rows = await getPrinterProfitability(farm.user, months, TODAY);
    expect(rows.map((r) => [r.printerName, r.revenue, r.hours, r.profitPerHour, r.jobCount])).toEqual(expected);
  });

  it("groups sales by channel and counts returning customers", async () => {
    expect(await getChannelProfitability(farm.user)).toEqual([
      { channel: "allegro", revenue: 600, cost: 350, marginPct: 41.7, orderCount: 2 }, // 250 / 600
      { channel: "other", revenue: 100, cost: 100, marginPct: 0, orderCount: 2 }, // empty and missing channel
      { channel: "etsy", revenue: 0, cost: 10, marginPct: 0, orderCount: 1 }, // no revenue: 0, not -Infinity
    ]);
    // Anna twice, Bob once (his cancelled order is out), Cezary once; the blank name is no customer: 1 / 3
    expect(await getRepeatCustomerRate(farm.user)).toEqual({ rate: 33.3, totalCustomers: 3, repeatCustomers: 1 });
  });

  it("forecasts consumption with reorder points and raises alerts", async () => {
    const rows = await getConsumptionForecasts(farm.user, TODAY);
    expect(rows.map((r) => [r.filament_name, r.avg_daily_consumption_g, r.days_until_stockout, r.reorder_point_g, r.needs_reorder, r.predicted_stockout_date])).toEqual([
      ["TPU", 10, 4, 140, true, "2026-03-19"], // 10 * 7 lead + 10 * 7 safety
      ["ABS", 10, 10, 100, true, "2026-03-25"], // 10 * 3 + 10 * 7; 100 g is at the point
      ["PLA Black", 18, 17, 252, false, "2026-04-01"], // internal use counts here: 540 / 30; 300 / 18 = 16.7
      ["Resin", 2, 25, 100, true, "2026-04-09"], // its own point of 100
      ["PETG", 0, null, 100, true, null],
    ]);
    expect(await getStockoutAlerts(farm.user, TODAY)).toEqual([
      { filament_id: expect.any(String), filament_name: "PETG", days_until_stockout: 0, severity: "critical" }, // 90 g under 100, no use
      { filament_id: expect.any(String), filament_name: "TPU", days_until_stockout: 4, severity: "warning" },
      { filament_id: expect.any(String), filament_name: "ABS", days_until_stockout: 10, severity: "info" },
    ]); // Resin needs reordering but lasts 25 days: left out
    expect(await getAverageDailyConsumption(farm.user, farm.f1, 30, TODAY)).toBe(18);
    expect(await getAverageDailyConsumption(farm.user, farm.f1, 10, TODAY)).toBe(24); // from 03-05: (90 + 150) / 10
    expect(await getAverageDailyConsumption(farm.other, farm.f1, 10, TODAY)).toBe(300); // the neighbour's own 3000
  });

  it("reads only the filaments that need reordering or raise an alert, with the figures the rules give over every filament", async () => {
    const u = await insertUser("reorder-bounds");
    // [name, stock, consumed in the window (60 g is 2 g a day), reorder point]
    const filaments: [string, number, number | null, number | null][] = [
      ["14.49 days", 28.98, 60, null], // rounds to 14: reorder, alert
      ["14.5 days", 29, 60, null], // rounds half away to 15: neither
      ["14.99 days", 29.98, 60, null],
      ["15 days", 30, 60, null],
      ["no stock", 0, 60, null], // 0 days
      ["overdrawn", -10, 60, null], // below zero: already out
      ["used up at 0 g", 50, 0, 100], // movements of 0 g are no use: the point alone decides
      ["unused under its point", 90, null, 100],
      ["unused at its point", 100, null, 100],
      ["unused over its point", 101, null, 100],
      ["unused, point 0", 0, null, 0],
      ["overdrawn, no point", -5, null, null],
      ["slow, under its point", 50, 1, 100], // 1500 days: needs reordering, no alert
      ["8 days", 16, 60, null],
    ];
    for (const [name, stock, consumed, point] of filaments) {
      const id = await seed.filament(u, { name, weight_current_g: stock, reorder_point_g: point });
      if (consumed !== null) await seed.movement(u, id, "consumption", consumed, "2026-03-10 10:00:00");
    }
    // Counts for the alerts only, and a neighbour's use of another account's spool never counts.
    const internal = await seed.filament(u, { name: "internal use 10 days", weight_current_g: 20 });
    await seed.movement(u, internal, "internal_consumption", 60, "2026-03-10 10:00:00");
    await seed.movement(farm.other, internal, "consumption", 6000, "2026-03-10 10:00:00");

    const every = await getStockoutPredictions(u, TODAY);
    expect(every).toHaveLength(filaments.length + 1);
    const reorder = await getReorderPredictions(u, TODAY);
    expect(reorder).toEqual(every.filter((p) => p.needsReorder));
    expect(reorder.map((p) => [p.itemName, p.daysRemaining])).toEqual([
      ["overdrawn", -5], ["no stock", 0], ["8 days", 8], ["14.49 days", 14],
    ]);
    const alerts = await getStockoutAlerts(u, TODAY);
    expect(alerts).toEqual(alertsOf(await getConsumptionForecasts(u, TODAY)));
    expect(alerts.map((a) => [a.filament_name, a.days_until_stockout, a.severity])).toEqual([
      ["overdrawn", -5, "critical"], ["no stock", 0, "critical"], ["unused at its point", 0, "critical"],
      ["unused under its point", 0, "critical"], ["used up at 0 g", 0, "critical"], ["8 days", 8, "info"],
      ["internal use 10 days", 10, "info"], ["14.49 days", 14, "info"],
    ]);
  });

  it("forecasts revenue only from 30 days with orders in the last 180", async () => {
    const u = await insertUser("forecast");
    await seed.order(u, { total_amount: 999, created_at: "2025-09-15 12:00:00" }); // 181 days back
    await seed.order(u, { total_amount: 999, status: "cancelled", created_at: "2026-02-13 12:00:00" });
    // 100 + 10x on 02-14 (x = 0) .. 03-14 (x = 28); day 0 from two orders, one in EUR: 60 + 10 * 4
    await seed.order(u, { total_amount: 60, created_at: "2026-02-14 08:00:00" });
    await seed.order(u, { total_amount: 10, currency: "EUR", fx_rate: 4, created_at: "2026-02-14T09:00:00.000Z" });
    for (let x = 1; x <= 28; x++) {
      const day = new Date(Date.UTC(2026, 1, 14 + x)).toISOString().slice(0, 10);
      await seed.order(u, { total_amount: 100 + 10 * x, created_at: `${day} 12:00:00` });
    }
    expect(await getRevenueForecast(u, 3, TODAY)).toEqual({ dates: [], values: [], confidence: 0, minDataDays: 30, hasEnoughData: false });
    await seed.order(u, { total_amount: 390, created_at: "2026-03-15 12:00:00" }); // x = 29: the 30th day
    const f = await getRevenueForecast(u, 3, TODAY);
    // slope 10, intercept 100, span 29: 10 * (29 + k) + 100
    expect(f).toMatchObject({ dates: ["2026-03-16", "2026-03-17", "2026-03-18"], values: [400, 410, 420], minDataDays: 30, hasEnoughData: true });
    expect(f.confidence).toBeCloseTo(1, 9);
  });

  it("gives the empty results for an account without rows", async () => {
    const u = await insertUser("empty");
    const kpis = await getBusinessKpis(u, TODAY);
    expect(kpis.map((k) => [k.key, k.value, k.trend])).toEqual([
      ["revenue_per_printer_month", 0, undefined], ["avg_order_value", 0, undefined], ["avg_fulfillment_time", 0, undefined],
      ["utilization", 0, undefined], ["filament_cost_pct", 0, undefined], ["margin_trend", 0, "flat"],
    ]);
    expect(await getTimeSeries(u, "revenue", "2026-01-01", TODAY)).toEqual([]);
    expect(await getRevenueForecast(u, 30, TODAY)).toMatchObject({ dates: [], hasEnoughData: false, confidence: 0 });
    expect(await getTopModels(u, 30, 10, TODAY)).toEqual([]);
    expect(await getStockoutPredictions(u, TODAY)).toEqual([]);
    expect(await getPrinterROI(u, TODAY)).toEqual([]);
    expect(await getExecutiveKpis(u, TODAY)).toEqual({
      totalRevenue: 0, totalCost: 0, grossProfit: 0, grossMarginPct: 0, netProfit: 0, netMarginPct: 0, revenuePerPrinterHour: 0,
      avgOrderValue: 0, utilizationPct: 0, queueDepth: 0, topModel: null, cashFlow: 0, periodDays: 15, comparedToPreviousPct: 0,
    });
    expect(await getPrinterProfitability(u, 3, TODAY)).toEqual([]);
    expect(await getChannelProfitability(u)).toEqual([]);
    expect(await getRepeatCustomerRate(u)).toEqual({ rate: 0, totalCustomers: 0, repeatCustomers: 0 });
    expect(await getConsumptionForecasts(u, TODAY)).toEqual([]);
    expect(await getStockoutAlerts(u, TODAY)).toEqual([]);
  });

  it.each([
    ["a window of 0 days", () => getTopModels(farm.user, 0, 10, TODAY), /days must be a whole number/],
    ["a limit of 2.5", () => getTopModels(farm.user, 30, 2.5, TODAY), /limit must be a whole number/],
    ["a forecast of -1 days", () => getRevenueForecast(farm.user, -1, TODAY), /days must be/],
    ["consumption over 0 days", () => getAverageDailyConsumption(farm.user, farm.f1, 0, TODAY), /days must be/],
    ["a series that ends before it starts", () => getTimeSeries(farm.user, "revenue", TODAY, "2026-03-01"), /ends/],
    ["a series from no date", () => getTimeSeries(farm.user, "revenue", "soon", TODAY), /Not a date/],
    ["an impossible today", () => getBusinessKpis(farm.user, "2026-02-30"), /calendar date/],
  ])("refuses %s", async (_name, call, message) => {
    await expect(call()).rejects.toThrow(message);
  });
});
