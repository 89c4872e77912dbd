// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { execute } from "../../shell/data/db";
import { initI18n } from "../../shell/i18n";
import { todayIso } from "../../finance/currencies";
import { IndicatorWidget } from "./widgets/IndicatorWidget";
import { pricingState, readAlerts, readBusiness, readLists } from "./dashboardReads";
import { ExecutiveKpisWidget } from "./widgets/BusinessWidgets";

let host: HeadlessHost;
let mine: string;
let theirs: string;
beforeAll(async () => {
  initI18n("en");
  host = await startHeadlessHost();
  mine = await insertUser("dash-mine", "admin");
  theirs = await insertUser("dash-theirs", "admin");
}, 30_000);
afterAll(async () => host?.stop());
afterEach(cleanup);

const indicators = (profit30d: number) => ({ sales30d: 10, profit30d, activePrints: 0, itemsInStock: 0, openOrders: 0, lowFilament: 0 });

describe("widgets", () => {
  it.each([
    [0, false], [0.01, true], [-5, false],
  ])("profit %s is green: %s", (profit, green) => {
    render(<IndicatorWidget type="kpi_profit" data={indicators(profit)} />);
    expect(screen.getByTestId("figure-kpi_profit").classList.contains("tone-good")).toBe(green);
  });

  it.each([
    [1.15, true, "surge"], [0.9, true, "discount"], [1, true, "normal"], [1.15, false, "disabled"],
  ] as const)("multiplier %s (enabled %s) reads as %s", (m, enabled, state) => {
    expect(pricingState(m, enabled)).toBe(state);
  });
});

describe("the executive card", () => {
  it("names the jobs whose revenue it leaves out for want of a rate, not the orders it does not sum", async () => {
    const farm = await insertUser("dash-no-rate", "admin");
    const today = todayIso(); // the local date the card's month is taken from
    await execute(`INSERT INTO print_jobs (id, user_id, status, created_at, finished_at, actual_revenue, currency, fx_rate) VALUES
      ('dnr-1', ?1, 'finished', ?2, ?2, 40, 'EUR', NULL), ('dnr-2', ?1, 'finished', ?2, ?2, 30, 'PLN', NULL), ('dnr-3', ?1, 'finished', ?2, ?2, 20, 'EUR', 4.25)`,
      [farm, `${today} 00:00:00`]);
    await execute("INSERT INTO orders (id, user_id, customer_name, total_amount, currency, fx_rate) VALUES ('dnr-o', ?, 'Kunde', 80, 'EUR', NULL)", [farm]);
    const business = await readBusiness(farm);
    expect(business.executive.totalRevenue).toBe(115); // 30 zł + 20 € × 4.25; the 40 € count nowhere as złoty
    render(<ExecutiveKpisWidget data={business} />);
    expect(screen.getByTestId("without-rate").textContent).toBe("Without an exchange rate, left out of the PLN figures — print jobs: 1");
  });
});

describe("group reads", () => {
  it("list only the account's rows: open jobs newest first, orders and deadlines by date", async () => {
    await execute("INSERT INTO printers (id, user_id, name, status) VALUES ('dp-1', ?, 'Beta', 'busy'), ('dp-2', ?, 'alpha', 'free'), ('dp-x', ?, 'Theirs', 'free')", [mine, mine, theirs]);
    await execute(
      `INSERT INTO print_jobs (id, user_id, status, printer_id, created_at) VALUES
       ('dj-1', ?, 'queued', 'dp-1', '2026-12-01 10:00:00'), ('dj-2', ?, 'printing', 'dp-2', '2026-12-02T10:00:00.000Z'),
       ('dj-3', ?, 'finished', 'dp-1', '2026-12-03 10:00:00'), ('dj-x', ?, 'queued', 'dp-x', '2026-12-04 10:00:00')`,
      [mine, mine, mine, theirs],
    );
    await execute(
      `INSERT INTO orders (id, user_id, customer_name, status, due_date) VALUES
       ('do-1', ?, 'Late', 'new', '2026-12-20'), ('do-2', ?, 'Done', 'delivered', '2026-12-01'), ('do-x', ?, 'Theirs', 'new', '2026-12-02')`,
      [mine, mine, theirs],
    );
    await execute("INSERT INTO maintenance_log (id, user_id, printer_id, title, next_due_at) VALUES ('dm-1', ?, 'dp-1', 'Belts', '2026-12-10T08:00:00.000Z')", [mine]);

    const lists = await readLists(mine);
    expect(lists.printers.map((p) => p.name)).toEqual(["alpha", "Beta"]);
    expect(lists.jobs.map((j) => j.id)).toEqual(["dj-2", "dj-1"]);
    expect(lists.orders.map((o) => o.id).sort()).toEqual(["do-1", "do-2"]);
    const alerts = await readAlerts(mine);
    expect(alerts.deadlines.map((d) => [d.kind, d.title])).toEqual([["maintenance", "Belts"], ["order", "Late"]]);
  });
});
