import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import {
  createPricingRule,
  defaultDynamicPricingConfig,
  deletePricingRule,
  getDynamicPricingConfig,
  getPricingLog,
  getUtilization,
  listPricingRules,
  pricingMultiplier,
  updatePricingRule,
  type DynamicPricingConfig,
} from "./dynamicPricing";

const on: DynamicPricingConfig = { enabled: true, utilizationThreshold: 80, highMultiplier: 1.15, lowMultiplier: 0.9, vipDiscount: 5 };

describe("pricingMultiplier", () => {
  it.each([
    // [case, utilisation, config, multiplier]
    ["exactly at the threshold", 80, on, 1],
    ["just above the threshold", 80.01, on, 1.15],
    ["full fleet", 100, on, 1.15],
    ["just below the threshold", 79.99, on, 1],
    ["exactly at the low cut-off of 30", 30, on, 1],
    ["just below the low cut-off", 29.99, on, 0.9],
    ["idle fleet", 0, on, 0.9],
    ["disabled, busy", 95, { ...on, enabled: false }, 1],
    ["disabled, idle", 5, { ...on, enabled: false }, 1],
    // threshold 20 lies below the cut-off: 25 is above 20, so high beats low
    ["threshold under the cut-off, between the two", 25, { ...on, utilizationThreshold: 20 }, 1.15],
    ["threshold under the cut-off, below both", 10, { ...on, utilizationThreshold: 20 }, 0.9],
  ])("%s: %d%% -> %d", (_name, utilization, config, expected) => {
    expect(pricingMultiplier(utilization, config)).toBe(expected);
  });

  it("refuses a utilisation that is not a number", () => {
    expect(() => pricingMultiplier(NaN, on)).toThrow(RangeError);
  });
});

const now = new Date("2026-03-15T12:00:00Z");
const daysAgo = (d: number) => new Date(now.getTime() - d * 86_400_000).toISOString();

async function printer(userId: string, status = "free"): Promise<void> {
  await execute("INSERT INTO printers (id, user_id, name, status) VALUES (?, ?, 'p', ?)", [crypto.randomUUID(), userId, status]);
}
async function job(userId: string, minutes: number, status: string, finishedAt: string | null): Promise<void> {
  await execute("INSERT INTO print_jobs (id, user_id, duration_minutes, status, finished_at) VALUES (?, ?, ?, ?, ?)", [
    crypto.randomUUID(), userId, minutes, status, finishedAt,
  ]);
}

describe.skipIf(!hostAvailable())(`dynamic pricing in the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  }, 60_000);
  afterAll(async () => host?.stop());

  it("reads the account's configuration, the defaults without a row, and only a stored 1 as on", async () => {
    const none = await insertUser("dp-none");
    const fresh = await insertUser("dp-fresh");
    const two = await insertUser("dp-two");
    const cfg = await getDynamicPricingConfig(none);
    expect(cfg).toEqual({ enabled: true, utilizationThreshold: 80, highMultiplier: 1.15, lowMultiplier: 0.9, vipDiscount: 5 });
    cfg.vipDiscount = 99;
    expect(defaultDynamicPricingConfig.vipDiscount).toBe(5);

    await execute("INSERT INTO dynamic_pricing_config (id, user_id) VALUES (?, ?)", [crypto.randomUUID(), fresh]);
    expect(await getDynamicPricingConfig(fresh)).toEqual({
      enabled: false, utilizationThreshold: 80, highMultiplier: 1.15, lowMultiplier: 0.9, vipDiscount: 10,
    });
    await execute(
      "INSERT INTO dynamic_pricing_config (id, user_id, enabled, utilization_threshold, high_multiplier) VALUES (?, ?, 2, 60, 1.3)",
      [crypto.randomUUID(), two],
    );
    expect(await getDynamicPricingConfig(two)).toMatchObject({ enabled: false, utilizationThreshold: 60, highMultiplier: 1.3 });
    await execute("UPDATE dynamic_pricing_config SET enabled = 1 WHERE user_id = ?", [two]);
    expect((await getDynamicPricingConfig(two)).enabled).toBe(true);
    // the other accounts' rows did not leak into the one without a row
    expect(await getDynamicPricingConfig(none)).toEqual({ ...defaultDynamicPricingConfig });
  });

  it("measures the week's printed time against the fleet's capacity", async () => {
    const u = await insertUser("dp-util");
    const other = await insertUser("dp-util-other");
    await printer(u);
    await printer(u, "printing");
    await printer(u, "retired");
    // counted: 1000 finished yesterday + 300 archived (database time form) + 44 finished exactly 7 days ago = 1344
    await job(u, 1000, "finished", daysAgo(1));
    await job(u, 300, "archived", "2026-03-10 08:00:00");
    await job(u, 44, "finished", daysAgo(7));
    // not counted: just outside the week, not printed, no finish time, another account's
    await job(u, 500, "finished", daysAgo(7.01));
    await job(u, 700, "queued", daysAgo(1));
    await job(u, 800, "failed", daysAgo(1));
    await job(u, 900, "finished", null);
    await printer(other);
    await job(other, 5000, "finished", daysAgo(1));
    // 2 working printers: 2 x 16 x 7 = 224 h; 1344 / 60 = 22.4 h; 22.4 / 224 x 100 = 10 %
    const utilization = await getUtilization(u, now);
    expect(utilization).toBe(10);
    expect(pricingMultiplier(utilization, await getDynamicPricingConfig(u))).toBe(0.9);
    // the other account: 5000 / 60 = 83.33 h of 112 h = 74.404... -> 74.4
    expect(await getUtilization(other, now)).toBe(74.4);
  });

  it.each([
    // [case, printer statuses, jobs as [minutes, status], percent]
    ["no printers, printed jobs", [], [[600, "finished"]], 0],
    ["only retired printers, printed jobs", ["retired", "retired"], [[600, "finished"]], 0],
    // one printer: 112 h = 6720 min; 20000 min is 297.6 % -> capped at 100
    ["more printed than capacity", ["free"], [[20_000, "finished"]], 100],
    // 100 / 60 / 112 x 100 = 1.48809... -> 1.49
    ["two decimals", ["free"], [[100, "archived"]], 1.49],
    // 6720 min on one printer is exactly 100 %
    ["exactly full", ["free"], [[6000, "finished"], [720, "archived"]], 100],
  ] as [string, string[], [number, string][], number][])("%s", async (_name, statuses, jobs, percent) => {
    const u = await insertUser(`dp-case-${crypto.randomUUID()}`);
    for (const s of statuses) await printer(u, s);
    for (const [m, s] of jobs) await job(u, m, s, daysAgo(2));
    expect(await getUtilization(u, now)).toBe(percent);
  });

  it("creates, lists, updates and deletes tier rules", async () => {
    const a = await createPricingRule({ name: "VIP spring", tier: "vip", discount_pct: 12.5, enabled: true, applies_to: "all",
      min_order_value: 200, valid_from: "2026-03-01", valid_to: "2026-05-31" });
    expect(a).toMatchObject({ name: "VIP spring", discount_pct: 12.5 });
    expect(a.id).toMatch(/^[0-9a-f-]{36}$/);
    const b = await createPricingRule({ name: "Low model", tier: "low", discount_pct: 3, enabled: false, applies_to: "model", model_id: 7 });
    const c = await createPricingRule({ name: "Standard", tier: "standard", discount_pct: 40, enabled: true, applies_to: "category",
      category_id: 2, max_discount_amount: 50 });

    const listed = await listPricingRules();
    expect(listed.map((r) => r.name)).toEqual(["Standard", "VIP spring", "Low model"]);
    // NULL columns are left out, enabled comes back as a boolean
    expect(listed[2]).toEqual({ id: b.id, name: "Low model", tier: "low", discount_pct: 3, enabled: false, applies_to: "model", model_id: 7 });

    await updatePricingRule(a.id, { name: "VIP", discount_pct: 50, min_order_value: null, enabled: false });
    const updated = (await listPricingRules()).find((r) => r.id === a.id);
    expect(updated).toEqual({ id: a.id, name: "VIP", tier: "vip", discount_pct: 50, enabled: false, applies_to: "all",
      valid_from: "2026-03-01", valid_to: "2026-05-31" });
    expect((await listPricingRules())[0].id).toBe(a.id);

    // no fields: no statement at all, so not even an unknown id is noticed
    await expect(updatePricingRule("no-such-rule", {})).resolves.toBeUndefined();
    await expect(updatePricingRule(a.id, { tier: "gold" as never })).rejects.toThrow(/CHECK/i);
    await expect(updatePricingRule("no-such-rule", { name: "x" })).rejects.toThrow(/no pricing rule/);
    await expect(createPricingRule({ name: "too much", tier: "vip", discount_pct: 101, enabled: true, applies_to: "all" }))
      .rejects.toThrow(/CHECK/i);

    await deletePricingRule(c.id);
    expect((await listPricingRules()).map((r) => r.id)).toEqual([a.id, b.id]);
    await expect(deletePricingRule(c.id)).rejects.toThrow(/no pricing rule/);
    expect(await query("SELECT name FROM dynamic_pricing_rules WHERE id = ?", [a.id])).toEqual([{ name: "VIP" }]);
  });

  it("lists the account's pricing log newest first across both time forms", async () => {
    const u = await insertUser("dp-log");
    const other = await insertUser("dp-log-other");
    const log = (user: string, id: string, timestamp: string | null, reason: string | null, multiplier = 1) =>
      execute(
        `INSERT INTO dynamic_pricing_log (id, user_id, utilization, multiplier, reason, timestamp, base_price, final_price, vip_discount, created_at)
         VALUES (?, ?, 50, ?, ?, ?, 100, 115, 5, '2026-03-14 09:00:00')`,
        [id, user, multiplier, reason, timestamp],
      );
    // as text "2026-03-15T..." would sort after "2026-03-15 12:00:00"; as instants 12:30 > 12:00 > 11:30
    await log(u, "l-1130", "2026-03-15T11:30:00.000Z", "busy", 1.15);
    await log(u, "l-1200", "2026-03-15 12:00:00", null);
    await log(u, "l-1230", "2026-03-15T12:30:00Z", "idle", 0.9);
    await log(u, "l-none", null, "no timestamp");
    await log(other, "l-other", "2026-03-16T00:00:00Z", "other");

    expect((await getPricingLog(u)).map((e) => e.id)).toEqual(["l-1230", "l-1200", "l-1130", "l-none"]);
    expect(await getPricingLog(u, 2)).toEqual([
      { id: "l-1230", timestamp: "2026-03-15T12:30:00Z", basePrice: 100, finalPrice: 115, multiplier: 0.9, vipDiscount: 5, reason: "idle" },
      { id: "l-1200", timestamp: "2026-03-15 12:00:00", basePrice: 100, finalPrice: 115, multiplier: 1, vipDiscount: 5, reason: null },
    ]);
    expect((await getPricingLog(u))[3].timestamp).toBe("2026-03-14 09:00:00");
    expect(await getPricingLog(u, 0)).toEqual([]);
    await expect(getPricingLog(u, -1)).rejects.toThrow(RangeError);
  });
});
