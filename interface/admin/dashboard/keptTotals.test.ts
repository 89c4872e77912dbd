// The dashboard's and the analytics page's figures read from the totals the schema keeps,
// over a real database: after every kind of write they equal what the rules give when they
// are counted afresh over every order, job and sale (money to the cent).
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query, type SqlValue } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { readIndicators } from "./dashboardQueries";
import { readCharts } from "./dashboardReads";
import { createPrintJobFromOrder, deleteOrder } from "../../sales/orders";
import { deleteSale, saveSale } from "../../sales/salesRegister";
import { createDocument } from "../../finance/documents";
import { correctionLines, createCorrection } from "../../finance/registerDocuments";
import { bulkAssignPrinter, deleteJob } from "../../production/printJobActions";
import { seed } from "../../planning/analytics/analyticsSeed";
import { COMPLETED_JOB, costRevenueSql, catalogRevenueSql, money, oneDecimal, orderPlnSql } from "../../planning/analytics/analyticsSql";
import { addDays, addMonths, monthStartOf } from "../../planning/analytics/calendar";
import { getRowsWithoutRate } from "../../planning/analytics/rowsWithoutRate";
import {
  getBusinessKpis, getChannelProfitability, getExecutiveKpis, getPrinterProfitability, getPrinterROI, getRepeatCustomerRate, getRevenueForecast,
  getTimeSeries, linearTrend,
} from "../../planning/analytics";

// The figures afresh below count UTC dates, which are the local calendar's in this zone.
const zone = process.env.TZ;
process.env.TZ = "UTC";
const TODAY = "2026-03-15";
const NOW = new Date("2026-03-15T12:34:56.000Z");
// The dashboard's 30 days start at 2026-02-13T12:34:56Z, inside an hour.
const SPANS = [7, 30, 90, 365];

const one = async (sql: string, params: SqlValue[]) => (await query<Record<string, number | null>>(sql, params))[0];
const n = (v: unknown) => Number(v ?? 0);

/** The figures as the pages read them. */
async function kept(user: string) {
  const indicators = await readIndicators(user, NOW);
  const charts = await readCharts(user, NOW);
  const series = [];
  for (const metric of ["revenue", "orders", "print_hours"]) {
    for (const days of SPANS) series.push(await getTimeSeries(user, metric, new Date(NOW.getTime() - days * 86_400_000), NOW));
  }
  return {
    indicators: { ...indicators, sales30d: money(indicators.sales30d), profit30d: money(indicators.profit30d), itemsInStock: 0, lowFilament: 0 },
    ...charts,
    salesByDay: charts.salesByDay.map((b) => ({ ...b, value: money(b.value) })),
    kpis: await getBusinessKpis(user, TODAY),
    series,
    forecast: await getRevenueForecast(user, 5, TODAY),
    roi: (await getPrinterROI(user, TODAY)).map((r) => [r.printerName, r.totalRevenue]),
    profit: await getPrinterProfitability(user, 3, TODAY),
    executive: await getExecutiveKpis(user, TODAY),
    channels: await getChannelProfitability(user),
    repeat: await getRepeatCustomerRate(user),
    withoutRate: await getRowsWithoutRate(user),
  };
}

/** The same figures counted over every row, as the rules state them. */
async function afresh(user: string): Promise<Awaited<ReturnType<typeof kept>>> {
  const since = new Date(NOW.getTime() - 30 * 86_400_000).toISOString();
  const filamentUse = await query<{ name: string; grams: number }>(
    `SELECT f.name, SUM(j.filament_used_g) AS grams FROM print_jobs j JOIN filaments f ON f.id = j.filament_id AND f.user_id = j.user_id
      WHERE j.user_id = ? AND julianday(j.created_at) >= julianday(?) GROUP BY f.id ORDER BY grams DESC, f.name LIMIT 8`, [user, since]);
  const topModels = await query<{ name: string; count: number; revenue: number }>(
    `SELECT m.name, COUNT(*) AS count, SUM(s.total_price + s.corrections_gross) AS revenue FROM sales s JOIN models m ON m.id = s.model_id AND m.user_id = s.user_id
      WHERE s.user_id = ? AND julianday(s.sold_at) >= julianday(?) GROUP BY m.id ORDER BY count DESC, revenue DESC, m.name LIMIT 5`, [user, since]);
  const sales = await one(
    `SELECT COALESCE(SUM(total_price + corrections_gross), 0) AS s, COALESCE(SUM(total_price + corrections_gross - total_cost), 0) AS p FROM sales
      WHERE user_id = ? AND julianday(sold_at) >= julianday(?)`, [user, since]);
  const status = async (table: string, statuses: string) => n((await one(`SELECT COUNT(*) AS c FROM ${table} WHERE user_id = ? AND status IN ${statuses}`, [user])).c);
  const byDay = await query<{ day: string; total: number }>(
    `SELECT date(sold_at) AS day, SUM(total_price + corrections_gross) AS total FROM sales WHERE user_id = ? AND julianday(sold_at) >= julianday(?)
      GROUP BY day ORDER BY day`, [user, since]);

  const orders = async (from: string, until: string) => one(
    `SELECT COUNT(*) AS c, COUNT(${orderPlnSql("o")}) AS rated, SUM(${orderPlnSql("o")}) AS total,
            (SELECT SUM(j.filament_cost) FROM orders o JOIN print_jobs j ON j.order_id = o.id AND j.user_id = o.user_id
              WHERE o.user_id = ?1 AND o.status <> 'cancelled' AND o.created_at >= ?2 AND o.created_at < ?3) AS filament
       FROM orders o WHERE o.user_id = ?1 AND o.status <> 'cancelled' AND o.created_at >= ?2 AND o.created_at < ?3`, [user, from, until]);
  const [monthFrom, until, prevFrom] = [addDays(TODAY, -30), addDays(TODAY, 1), addDays(TODAY, -60)];
  const month = await orders(monthFrom, until);
  const prev = await orders(prevFrom, monthFrom);
  const printers = n((await one("SELECT COUNT(*) AS c FROM printers WHERE user_id = ?", [user])).c);
  const fulfilment = await one("SELECT AVG(julianday(completed_at) - julianday(created_at)) AS d FROM orders WHERE user_id = ? AND completed_at >= ? AND completed_at < ?",
    [user, monthFrom, until]);
  const jobFilament = await one(`SELECT SUM(filament_cost) AS f FROM print_jobs WHERE user_id = ? AND status IN ${COMPLETED_JOB} AND created_at >= ? AND created_at < ?`,
    [user, monthFrom, until]);
  const [revenue, margin, prevMargin] = [n(month.total), Math.max(0, n(month.total) - n(month.filament)), Math.max(0, n(prev.total) - n(prev.filament))];
  const keptKpis = await getBusinessKpis(user, TODAY);
  const kpis = keptKpis.map((k) => ({
    ...k,
    value: {
      revenue_per_printer_month: money(revenue / Math.max(1, printers)), avg_order_value: money(n(month.rated) ? revenue / n(month.rated) : 0),
      avg_fulfillment_time: oneDecimal(n(fulfilment.d)), utilization: k.value,
      filament_cost_pct: oneDecimal(revenue ? Math.max(0, (n(jobFilament.f) / revenue) * 100) : 0), margin_trend: money(margin),
    }[k.key] as number,
    ...(k.key === "margin_trend" ? { trend: margin > prevMargin * 1.05 ? "up" as const : margin < prevMargin * 0.95 ? "down" as const : "flat" as const } : {}),
  }));

  const series = [];
  const metrics: [string, string, string, (v: number) => number][] = [
    ["revenue", `SUM(${orderPlnSql("o")})`, "orders o WHERE o.status <> 'cancelled'", money],
    ["orders", "COUNT(*)", "orders o WHERE o.status <> 'cancelled'", (v) => v],
    ["print_hours", "SUM(o.duration_minutes) / 60.0", `print_jobs o WHERE o.status IN ${COMPLETED_JOB}`, oneDecimal],
  ];
  for (const [, value, from, round] of metrics) {
    for (const days of SPANS) {
      const bucket = days <= 31 ? "date(o.created_at)" : days <= 90 ? "date(o.created_at, 'weekday 0', '-6 days')" : "date(o.created_at, 'start of month')";
      const first = new Date(NOW.getTime() - days * 86_400_000).toISOString().slice(0, 10);
      const rows = await query<{ day: string; v: number }>(
        `SELECT ${bucket} AS day, ${value} AS v FROM ${from} AND o.user_id = ? AND o.created_at >= ? AND o.created_at < ? AND day IS NOT NULL
          GROUP BY day ORDER BY day`, [user, first, until]);
      series.push(rows.map((r) => ({ date: r.day, value: round(n(r.v)) })));
    }
  }

  const daily = await query<{ day: string; total: number }>(
    `SELECT date(o.created_at) AS day, SUM(${orderPlnSql("o")}) AS total FROM orders o
      WHERE o.user_id = ? AND o.status <> 'cancelled' AND o.created_at >= ? AND o.created_at < ? AND day IS NOT NULL GROUP BY day ORDER BY day`,
    [user, addDays(TODAY, -180), until]);
  const dayNumber = (d: string) => Date.parse(`${d}T00:00:00Z`) / 86_400_000;
  const trend = linearTrend(daily.map((r) => ({ x: dayNumber(r.day) - dayNumber(daily[0].day), y: n(r.total) })));
  const span = daily.length ? dayNumber(daily[daily.length - 1].day) - dayNumber(daily[0].day) : 0;
  const forecast = daily.length < 30
    ? { dates: [], values: [], confidence: 0, minDataDays: 30, hasEnoughData: false }
    : {
        dates: [1, 2, 3, 4, 5].map((k) => addDays(daily[daily.length - 1].day, k)),
        values: [1, 2, 3, 4, 5].map((k) => money(Math.max(0, trend.slope * (span + k) + trend.intercept))),
        confidence: Math.min(1, Math.max(0, trend.r2)), minDataDays: 30, hasEnoughData: true,
      };

  const roi = await query<{ name: string; revenue: number | null }>(
    `SELECT p.name, (SELECT TOTAL(${catalogRevenueSql("j")}) FROM print_jobs j WHERE j.printer_id = p.id AND j.user_id = p.user_id AND j.status IN ${COMPLETED_JOB})
            + COALESCE((SELECT SUM(${catalogRevenueSql("j")}) FROM print_jobs j WHERE j.printer_id IS NULL AND j.user_id = p.user_id AND j.status IN ${COMPLETED_JOB}
                 AND j.id IN (SELECT print_job_id FROM scheduled_jobs s WHERE s.printer_id = p.id AND s.user_id = p.user_id)), 0) AS revenue
       FROM printers p WHERE p.user_id = ? ORDER BY p.name, p.id`, [user]);
  const finished = (alias: string) => `${alias}.user_id = ? AND ${alias}.status IN ${COMPLETED_JOB} AND ${alias}.finished_at >= ? AND ${alias}.finished_at < ?`;
  const profit = await query<{ id: string; name: string; revenue: number | null; cost: number | null; minutes: number | null; jobs: number }>(
    `SELECT p.id, p.name, SUM(${costRevenueSql("j")}) AS revenue, SUM(j.total_cost) AS cost, SUM(j.duration_minutes) AS minutes, COUNT(j.id) AS jobs
       FROM printers p LEFT JOIN print_jobs j ON j.printer_id = p.id AND ${finished("j")}
      WHERE p.user_id = ? GROUP BY p.id`, [user, addMonths(TODAY, -3), until, user]);
  const monthStart = monthStartOf(TODAY);
  const thisMonth = await one(`SELECT SUM(${costRevenueSql("j")}) AS r, SUM(j.total_cost) AS c, SUM(j.duration_minutes) AS m FROM print_jobs j WHERE ${finished("j")}`,
    [user, monthStart, until]);
  const lastMonth = await one(`SELECT SUM(${costRevenueSql("j")}) AS r FROM print_jobs j WHERE ${finished("j")}`, [user, addMonths(monthStart, -1), monthStart]);
  const monthOrders = await orders(monthStart, until);
  const keptExecutive = await getExecutiveKpis(user, TODAY);
  const hours = n(thisMonth.m) / 60;
  const channels = await query<{ channel: string; revenue: number; cost: number; c: number }>(
    `SELECT COALESCE(NULLIF(TRIM(channel), ''), 'other') AS channel, SUM(total_price + corrections_gross) AS revenue, SUM(total_cost) AS cost, COUNT(*) AS c
       FROM sales WHERE user_id = ? GROUP BY 1 ORDER BY revenue DESC, channel`, [user]);
  // Foreign amounts without a rate: counted apart, never added as PLN.
  const withoutRate = await one(
    `SELECT (SELECT COUNT(*) FROM orders WHERE user_id = ?1 AND status <> 'cancelled' AND currency <> 'PLN' AND fx_rate IS NULL) AS orders,
            (SELECT COUNT(*) FROM print_jobs WHERE user_id = ?1 AND status IN ${COMPLETED_JOB} AND actual_revenue IS NOT NULL
               AND currency <> 'PLN' AND fx_rate IS NULL) AS jobs`, [user]);
  const repeat = await one(
    `SELECT COUNT(*) AS total, SUM(c > 1) AS repeat FROM (SELECT COUNT(*) AS c FROM orders
      WHERE user_id = ? AND status <> 'cancelled' AND TRIM(customer_name) <> '' GROUP BY customer_name)`, [user]);
  return {
    indicators: {
      sales30d: money(n(sales.s)), profit30d: money(n(sales.p)), activePrints: await status("print_jobs", "('queued', 'printing')"),
      itemsInStock: 0, openOrders: await status("orders", "('new', 'in_progress')"), lowFilament: 0,
    },
    salesByDay: byDay.map((r) => ({ label: r.day.slice(5), value: money(n(r.total)) })),
    filamentUse: filamentUse.map((r) => ({ label: r.name.slice(0, 10), value: n(r.grams) })),
    topModels: topModels.map((r) => ({ name: r.name, count: n(r.count), revenue: n(r.revenue) })),
    kpis,
    series,
    forecast,
    roi: roi.map((r) => [r.name, money(n(r.revenue))]),
    profit: profit
      .map((r) => ({
        printerId: r.id, printerName: r.name, revenue: money(n(r.revenue)), hours: oneDecimal(n(r.minutes) / 60),
        profitPerHour: money(n(r.minutes) ? (n(r.revenue) - n(r.cost)) / (n(r.minutes) / 60) : 0), jobCount: n(r.jobs),
      }))
      .sort((a, b) => b.revenue - a.revenue || a.printerName.localeCompare(b.printerName)),
    executive: {
      ...keptExecutive,
      totalRevenue: money(n(thisMonth.r)), totalCost: money(n(thisMonth.c)),
      revenuePerPrinterHour: money(hours ? n(thisMonth.r) / hours : 0),
      avgOrderValue: money(n(monthOrders.c) ? n(thisMonth.r) / n(monthOrders.c) : 0),
      queueDepth: await status("print_jobs", "('queued')"),
      comparedToPreviousPct: oneDecimal(n(lastMonth.r) ? ((n(thisMonth.r) - n(lastMonth.r)) / n(lastMonth.r)) * 100 : 0),
    },
    channels: channels.map((r) => ({
      channel: r.channel, revenue: money(n(r.revenue)), cost: money(n(r.cost)),
      marginPct: oneDecimal(n(r.revenue) ? ((n(r.revenue) - n(r.cost)) / n(r.revenue)) * 100 : 0), orderCount: n(r.c),
    })),
    repeat: {
      rate: oneDecimal(n(repeat.total) ? (n(repeat.repeat) / n(repeat.total)) * 100 : 0), totalCustomers: n(repeat.total), repeatCustomers: n(repeat.repeat),
    },
    withoutRate: { orders: n(withoutRate.orders), jobs: n(withoutRate.jobs) },
  };
}

describe.skipIf(!hostAvailable())(`figures from kept totals (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  });
  afterAll(async () => {
    await host?.stop();
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it("equal the rules over every row after orders, jobs and sales are added, changed, moved and deleted", async () => {
    const a = await insertUser(`kept-a-${uuidv4()}`);
    const b = await insertUser(`kept-b-${uuidv4()}`);
    const ids: Record<string, string> = {};
    const steps: [string, () => Promise<unknown>][] = [
      ["rows written", async () => {
        ids.p1 = await seed.printer(a, { name: "Alpha" });
        ids.p2 = await seed.printer(a, { name: "Beta" });
        ids.pb = await seed.printer(b, { name: "Other" });
        // Forty days with orders (a forecast), both stamp forms, foreign and missing rates, 1.005.
        for (let d = 0; d < 40; d++) {
          const day = addDays(TODAY, -d);
          await seed.order(a, {
            customer_name: `Klient ${d % 7}`, total_amount: d % 5 === 0 ? 1.005 : 10 + d, created_at: d % 2 ? `${day} 10:00:00` : `${day}T23:59:59.999Z`,
            currency: d % 3 === 0 ? "EUR" : d % 3 === 1 ? "USD" : "PLN", fx_rate: d % 3 === 0 ? 4.3 : null, status: d % 4 === 0 ? "in_progress" : "new",
          });
        }
        ids.o1 = await seed.order(a, { customer_name: "Anna", total_amount: 100, created_at: "2026-03-10 10:00:00", completed_at: "2026-03-12T10:00:00.000Z" });
        ids.o2 = await seed.order(a, { customer_name: "Anna", total_amount: 200, currency: "EUR", fx_rate: 4.5, created_at: "2026-02-13 00:00:00" });
        await seed.order(a, { customer_name: "Bob", total_amount: 500, status: "cancelled", created_at: "2026-03-11 09:00:00" });
        await seed.order(a, { customer_name: "  ", total_amount: 300, created_at: "2026-02-12 23:59:59", completed_at: "2026-02-20 12:00:00" });
        await seed.order(a, { customer_name: "Cezary", total_amount: 70, created_at: "no date" });
        await seed.order(b, { customer_name: "Anna", total_amount: 9999, created_at: "2026-03-10 10:00:00", completed_at: "2026-03-11 10:00:00" });
        const job = (v: Record<string, SqlValue>) => seed.job(a, { quantity: 2, catalog_price: 1.005, total_cost: 10.005, duration_minutes: 45, filament_cost: 0.1, ...v });
        ids.j1 = await job({ printer_id: ids.p1, order_id: ids.o1, status: "finished", created_at: "2026-03-10 08:00:00", finished_at: "2026-03-10T12:00:00.000Z" });
        ids.j2 = await job({ order_id: ids.o2, status: "archived", created_at: "2026-02-14T10:00:00.000Z", finished_at: "2026-02-20 10:00:00",
          actual_revenue: 100, currency: "EUR", fx_rate: 4 });
        ids.j3 = await job({ printer_id: ids.p2, status: "queued", created_at: "2026-03-02 10:00:00" });
        ids.j4 = await job({ printer_id: ids.p2, status: "finished", created_at: "2026-01-05 10:00:00", finished_at: "2026-03-01 00:00:00",
          actual_revenue: 300, currency: "USD" });
        ids.j5 = await job({ status: "finished", created_at: "2025-12-20 10:00:00", finished_at: "2025-12-21 10:00:00" });
        await seed.scheduled(a, ids.j5, ids.p2, "2025-12-20 10:00:00", "2025-12-20 12:00:00");
        await seed.scheduled(a, ids.j5, ids.p2, "2025-12-21 10:00:00", "2025-12-21 12:00:00");
        await seed.job(b, { printer_id: ids.pb, status: "finished", created_at: "2026-03-10 10:00:00", finished_at: "2026-03-10 12:00:00", actual_revenue: 5000 });
        // Sales on both sides of the 30 days' first instant and hour, in both forms and with an offset,
        // of models that tie on their count; jobs of filaments inside and outside the window.
        const [vase, hook] = [await seed.model(a, "Vase"), await seed.model(a, "Hook")];
        const [pla, petg] = [await seed.filament(a, { name: "PLA Black long name" }), await seed.filament(a, { name: "PETG" })];
        for (const [filament, grams, at] of [[pla, 12.5, "2026-03-01 10:00:00"], [petg, 40, "2026-02-14T10:00:00.000Z"], [pla, 30, "2026-02-13T12:34:55.000Z"],
          [petg, 0.5, "2026-03-15 08:00:00"]] as const) {
          await seed.job(a, { filament_id: filament, filament_used_g: grams, created_at: at });
        }
        const sale = (soldAt: string, price: number, cost: number, channel: string | null, user = a, model: string | null = vase) =>
          seed.sale(user, { sold_at: soldAt, total_price: price, total_cost: cost, channel, quantity: 1, unit_price: price, model_id: model });
        await sale("2026-03-01 10:00:00", 3, 1, "etsy", a, hook);
        ids.s3 = await sale("2026-03-02T10:00:00.000Z", 4, 1, "etsy", a, hook);
        await sale("2026-02-13T12:34:55.999Z", 999, 0, "allegro");
        ids.s1 = await sale("2026-02-13 12:34:56", 10.005, 5, "allegro");
        await sale("2026-02-13T12:59:59.999Z", 0.1, 0.2, " allegro ");
        await sale("2026-02-13 13:00:00", 0.2, 0, "");
        ids.s2 = await sale("2026-02-13T08:30:00-05:00", 50, 49.995, null, a, null);
        await sale("2026-03-15T12:00:00.000Z", 1.005, 0, "etsy");
        await sale("2026-03-20 10:00:00", 7, 1, "etsy");
        await sale("2026-03-10 10:00:00", 500, 0, "allegro", b);
      }],
      ["orders and a job without a rate given theirs, and one order's taken away", async () => {
        await execute("UPDATE orders SET fx_rate = 3.95 WHERE user_id = ? AND currency = 'USD' AND customer_name IN ('Klient 1', 'Klient 4')", [a]);
        await execute("UPDATE print_jobs SET fx_rate = 3.95 WHERE id = ?", [ids.j4]);
        await execute("UPDATE orders SET fx_rate = NULL WHERE user_id = ? AND currency = 'EUR' AND customer_name = 'Klient 6'", [a]);
      }],
      ["a job made from an order", async () => {
        ids.j6 = await createPrintJobFromOrder(a, ids.o1, NOW);
      }],
      ["a job finished with its costs", () => execute(
        "UPDATE print_jobs SET status = 'finished', finished_at = '2026-03-14 10:00:00', filament_cost = 1.005, total_cost = 3.3, duration_minutes = 61 WHERE id = ?",
        [ids.j6])],
      ["jobs put on a printer", () => bulkAssignPrinter(a, [ids.j2, ids.j5], ids.p1)],
      ["a job moved to another order", () => execute("UPDATE print_jobs SET order_id = ? WHERE id = ?", [ids.o2, ids.j1])],
      ["a job deleted", () => deleteJob(a, ids.j4)],
      ["a sale's price changed", () => saveSale(a, ids.s1, { customer_name: "", channel: "b2b", unit_price: 20.015, notes: "", currency: "PLN" })],
      // Counted before, corrected after: the first hour's sale (read from its row) and one of a kept hour.
      ["sales' invoices corrected", async () => {
        for (const sale of [ids.s1, ids.s3]) {
          const fv = await createDocument(a, "FV", { sale_id: sale, issue_date: "2026-03-01", counterparty_name: "Klient" },
            [{ description: "Druk", quantity: 2, unit_net_price: 8.13, vat_rate: 23 }], { now: NOW });
          await createCorrection(a, fv.id, "Zwrot", (await correctionLines(a, fv.id)).map((l) => ({ ...l, quantity: 1 })), { now: NOW });
        }
      }],
      ["a sale deleted", () => deleteSale(a, ids.s2)],
      ["an order cancelled and its amount changed", () => execute("UPDATE orders SET status = 'cancelled', total_amount = 1 WHERE id = ?", [ids.o2])],
      ["an order with jobs deleted", () => deleteOrder(a, ids.o1)],
      ["a printer deleted", () => execute("DELETE FROM printers WHERE id = ?", [ids.p2])],
      ["rows moved to another account", async () => {
        await execute("UPDATE orders SET user_id = ? WHERE user_id = ? AND customer_name = 'Klient 3'", [b, a]);
        await execute("UPDATE sales SET user_id = ? WHERE user_id = ? AND channel = 'etsy'", [b, a]);
        await execute("UPDATE print_jobs SET user_id = ? WHERE id = ?", [b, ids.j2]);
      }],
    ];
    for (const [step, write] of steps) {
      await write();
      for (const user of [a, b]) expect({ step, user: user === a, ...(await kept(user)) }).toEqual({ step, user: user === a, ...(await afresh(user)) });
    }
    // The figures themselves, so that agreement is not agreement on nothing.
    const figures = await kept(a);
    expect(figures.forecast.hasEnoughData).toBe(true);
    expect(figures.indicators.sales30d).toBeGreaterThan(0);
    expect(figures.channels.map((c) => c.channel)).toEqual(["allegro", "b2b", "other"]);
    expect(figures.withoutRate.orders).toBeGreaterThan(0);
    expect(await query("SELECT corrections_gross FROM sales WHERE id IN (?, ?)", [ids.s1, ids.s3])).toEqual([{ corrections_gross: -10 }, { corrections_gross: -10 }]);
  });
});
