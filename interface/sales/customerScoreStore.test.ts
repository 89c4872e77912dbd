import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import {
  gatherContactMetrics,
  loadScoringConfig,
  maybeRecalculateCustomerScores,
  recalculateAllScores,
  recalculateCustomerScores,
  scoreContact,
  DEFAULT_SCORING_CONFIG,
  SCORING_BATCH,
  computeContactScore,
  batchScoreStatements,
} from "./customerScoring";
import { planOf, withAndWithoutStatistics } from "../shell/testing/queryPlans";

const now = new Date("2026-03-15T12:00:00Z");
const daysAgo = (d: number) => new Date(now.getTime() - d * 86_400_000).toISOString();

async function contact(userId: string, id: string): Promise<void> {
  await execute("INSERT INTO contacts (id, user_id, contact_name) VALUES (?, ?, ?)", [id, userId, id]);
}
async function order(userId: string, contactId: string, amount: number, createdAt: string, paid = false): Promise<void> {
  await execute(
    "INSERT INTO orders (id, user_id, contact_id, customer_name, total_amount, created_at, payment_status) VALUES (?, ?, ?, ?, ?, ?, ?)",
    [crypto.randomUUID(), userId, contactId, contactId, amount, createdAt, paid ? "paid" : null],
  );
}
/** `n` contacts "<prefix>-1".."<prefix>-n" without orders, in one statement. */
async function contacts(userId: string, prefix: string, n: number): Promise<void> {
  await execute(
    `INSERT INTO contacts (id, user_id, contact_name)
     WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) SELECT ? || '-' || i, ?, 'bulk' FROM k`,
    [n, prefix, userId],
  );
}
async function sale(userId: string, contactId: string, total: number): Promise<void> {
  await execute("INSERT INTO sales (id, user_id, contact_id, total_price) VALUES (?, ?, ?, ?)", [
    crypto.randomUUID(), userId, contactId, total,
  ]);
}

describe.skipIf(!hostAvailable())(`customer scores in the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  }, 60_000);
  afterAll(async () => host?.stop());

  it("scores the worked example and a contact without orders", async () => {
    const u = await insertUser("score1");
    await contact(u, "c-worked");
    await contact(u, "c-none");
    // 3 orders of 500 (latest 73 days ago, one in the database's own time form), sales of 500: 30.5
    await order(u, "c-worked", 500, daysAgo(200));
    await order(u, "c-worked", 500, "2025-10-01 08:00:00");
    await order(u, "c-worked", 500, daysAgo(73));
    await sale(u, "c-worked", 500);
    const m = await gatherContactMetrics("c-worked", u, now);
    expect(m).toMatchObject({ totalOrders: 3, totalRevenue: 2000, avgOrderValue: 500, daysSinceLastOrder: 73, paymentReliability: 0 });
    // the latest order's time as stored, not the one of an older order in the database's own form
    expect(m?.lastOrderDate).toBe(daysAgo(73));

    const r = await recalculateAllScores(u, now);
    expect(r).toEqual({ updated: 2, transitions: [] });
    const rows = await query<{ contact_id: string; score: number; tier: string; last_order_days: number; last_order_date: string | null }>(
      "SELECT contact_id, score, tier, last_order_days, last_order_date FROM customer_scores WHERE user_id = ? ORDER BY contact_id",
      [u],
    );
    expect(rows).toEqual([
      { contact_id: "c-none", score: 0, tier: "low", last_order_days: 365, last_order_date: null },
      { contact_id: "c-worked", score: 30.5, tier: "standard", last_order_days: 73, last_order_date: expect.any(String) },
    ]);
    // the first run stores the built-in configuration
    expect(await loadScoringConfig(u)).toMatchObject({ vip_threshold: 70, low_threshold: 30, enabled: true });
  });

  it("records a move from standard to vip and only for the account", async () => {
    const u = await insertUser("score2");
    const other = await insertUser("score2b");
    await contact(u, "c-rise");
    await contact(other, "c-other");
    await order(u, "c-rise", 100, daysAgo(100));
    await recalculateAllScores(u, now);
    // 10 paid orders today worth 10,000 join the unpaid one: recency, frequency and monetary 100,
    // payment 10/11 = 90.909...; 100*80/100 + 90.909*20/100 = 80 + 18.18 = 98.18, vip
    for (let i = 0; i < 10; i++) await order(u, "c-rise", 1000, now.toISOString(), true);
    const r = await recalculateAllScores(u, now);
    expect(r.transitions).toHaveLength(1);
    expect(r.transitions[0]).toMatchObject({ contact_id: "c-rise", old_tier: "low", new_tier: "vip", new_score: 98.18 });
    const stored = await query("SELECT old_tier, new_tier FROM tier_transitions WHERE user_id = ?", [u]);
    expect(stored).toEqual([{ old_tier: "low", new_tier: "vip" }]);
    expect(await query("SELECT 1 FROM customer_scores WHERE user_id = ?", [other])).toEqual([]);
  });

  it("scores one contact in place and records its later move from standard to vip", async () => {
    const u = await insertUser("score6");
    const other = await insertUser("score6b");
    await contact(u, "c6");
    await contact(other, "c6-other");
    await order(u, "c6", 100, daysAgo(200), true);
    await order(u, "c6", 100, daysAgo(100));
    await order(u, "c6", 100.01, daysAgo(73));
    // recency (365-73)/365*100 = 80, frequency 30, monetary 300.01/10000*100 = 3.0001, payment 1/3 = 33.333...
    // (80*20 + 30*25 + 3.0001*35 + 33.333*20)/100 = (1600 + 750 + 105.0035 + 666.667)/100 = 31.2167 -> 31.22
    const first = await scoreContact("c6", u, DEFAULT_SCORING_CONFIG, now);
    expect(first).toEqual({
      contact_id: "c6", user_id: u, score: 31.22, tier: "standard", total_orders: 3,
      total_revenue: 300.01, avg_order_value: 100, // 300.01/3 = 100.00333
      last_order_date: daysAgo(73), payment_reliability: 33.33,
      recency_score: 80, frequency_score: 30, monetary_score: 3, calculated_at: now.toISOString(),
    });
    const stored = () => query<{ id: string; score: number; avg_order_value: number }>(
      "SELECT id, score, avg_order_value FROM customer_scores WHERE contact_id = ? AND user_id = ?", ["c6", u]);
    const [row] = await stored();
    expect(row.avg_order_value).toBeCloseTo(100.00333, 5); // the row keeps the unrounded metric

    await scoreContact("c6", u, DEFAULT_SCORING_CONFIG, now);
    expect(await stored()).toEqual([row]); // upserted: one row, its first id
    await expect(scoreContact("c6-other", u, DEFAULT_SCORING_CONFIG, now)).rejects.toThrow(/not found/);
    expect(await query("SELECT 1 FROM customer_scores WHERE contact_id = ?", ["c6-other"])).toEqual([]);

    // 10 paid orders of 1000 today: recency, frequency, monetary 100, payment 11/13 = 84.615...
    // 80 + 84.615*20/100 = 80 + 16.923 = 96.92 -> vip, recorded with the old and new tier and score
    for (let i = 0; i < 10; i++) await order(u, "c6", 1000, now.toISOString(), true);
    const r = await recalculateAllScores(u, now);
    const move = { contact_id: "c6", old_tier: "standard", new_tier: "vip", old_score: 31.22, new_score: 96.92 };
    expect(r.transitions).toEqual([{ ...move, changed_at: now.toISOString() }]);
    expect(await query(
      "SELECT contact_id, old_tier, new_tier, old_score, new_score FROM tier_transitions WHERE user_id = ?", [u],
    )).toEqual([move]);
  });

  it("recalculates on sign-in only when enabled and the interval has passed", async () => {
    const u = await insertUser("score3");
    await contact(u, "c3-1");
    expect(await maybeRecalculateCustomerScores(u, now)).toEqual({ recalculated: true, updated: 1, transitions: 0 });
    const at = (d: number) => new Date(now.getTime() + d * 86_400_000);
    expect(await maybeRecalculateCustomerScores(u, at(6.9))).toEqual({ recalculated: false });
    expect(await maybeRecalculateCustomerScores(u, at(7))).toEqual({ recalculated: true, updated: 1, transitions: 0 });
    await execute("UPDATE scoring_config SET enabled = 0 WHERE user_id = ?", [u]);
    expect(await maybeRecalculateCustomerScores(u, at(30))).toEqual({ recalculated: false });
    expect(await recalculateCustomerScores(u, at(30))).toEqual({ updated: 1, transitions: 0 });
  });

  it("counts the interval from the newest score to the millisecond when no run is recorded", async () => {
    const u = await insertUser("score7");
    await contact(u, "c7");
    const run = new Date("2026-03-15T12:00:00.900Z");
    await recalculateAllScores(u, run);
    await execute("DELETE FROM scoring_config WHERE user_id = ?", [u]);
    // 7 days less 0.5 s after 12:00:00.900 is 12:00:00.400: not yet; at 12:00:00.900 it runs
    expect(await maybeRecalculateCustomerScores(u, new Date("2026-03-22T12:00:00.400Z"))).toEqual({ recalculated: false });
    expect(await maybeRecalculateCustomerScores(u, new Date("2026-03-22T12:00:00.900Z")))
      .toEqual({ recalculated: true, updated: 1, transitions: 0 });
  });

  it("writes scores and tier changes of more contacts than one statement carries", async () => {
    const u = await insertUser("score5");
    const many = 1001; // two full statements of 500 rows and one of a single row
    await execute(
      `INSERT INTO contacts (id, user_id, contact_name)
       WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT 'bulk-' || i, ?, 'bulk' FROM n`,
      [many, u],
    );
    // no orders: every contact scores 0 and is "low"
    expect((await recalculateAllScores(u, now)).updated).toBe(many);
    // 10 paid orders of 1000 today each: every sub-score 100, score 100, "vip"
    await execute(
      `INSERT INTO orders (id, user_id, contact_id, customer_name, total_amount, created_at, payment_status)
       WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? * 10 - 1)
       SELECT 'bulk-o-' || i, ?, 'bulk-' || (i / 10 + 1), 'bulk', 1000, ?, 'paid' FROM n`,
      [many, u, now.toISOString()],
    );
    const r = await recalculateAllScores(u, now);
    expect(r.transitions).toHaveLength(many);
    expect(await query(
      "SELECT tier, COUNT(*) AS n, MIN(score) AS lo FROM customer_scores WHERE user_id = ? GROUP BY tier", [u],
    )).toEqual([{ tier: "vip", n: many, lo: 100 }]);
    expect(await query(
      "SELECT old_tier, new_tier, COUNT(DISTINCT contact_id) AS n FROM tier_transitions WHERE user_id = ? GROUP BY 1, 2", [u],
    )).toEqual([{ old_tier: "low", new_tier: "vip", n: many }]);
  });

  it("scales stored weights that do not add up to 100", async () => {
    const u = await insertUser("score4");
    await contact(u, "c4-1");
    // 146 days ago, 2 orders of 1,000 in all, none paid: recency 60, frequency 20, monetary 10, payment 0
    await order(u, "c4-1", 400, daysAgo(300));
    await order(u, "c4-1", 600, daysAgo(146));
    await execute(
      "INSERT INTO scoring_config (id, user_id, weight_order_count, weight_revenue, weight_recency, weight_payment) VALUES ('sc4', ?, 30, 30, 30, 0)",
      [u],
    );
    expect(await recalculateCustomerScores(u, now)).toEqual({ updated: 1, transitions: 0 });
    expect(await query("SELECT score, tier FROM customer_scores WHERE user_id = ?", [u])).toEqual([{ score: 30, tier: "low" }]);
    await execute("UPDATE scoring_config SET weight_order_count = 0, weight_revenue = 0, weight_recency = 0 WHERE user_id = ?", [u]);
    await recalculateCustomerScores(u, now);
    expect(await query("SELECT score FROM customer_scores WHERE user_id = ?", [u])).toEqual([{ score: 22.5 }]);
  });

  it("refuses a stored negative weight and writes nothing", async () => {
    const u = await insertUser("score-negative");
    await contact(u, "c5-1");
    await execute(
      "INSERT INTO scoring_config (id, user_id, weight_order_count, weight_revenue, weight_recency, weight_payment) VALUES ('sc5', ?, -50, 150, 0, 0)",
      [u],
    );
    await expect(recalculateCustomerScores(u, now)).rejects.toThrow(/frequency_weight is negative/);
    expect(await query("SELECT 1 FROM customer_scores WHERE user_id = ?", [u])).toEqual([]);
    expect(await query("SELECT last_recalculated_at FROM scoring_config WHERE user_id = ?", [u])).toEqual([{ last_recalculated_at: null }]);
  });

  // The cases of the rules, half of them in the first batch and half after a batch of
  // contacts without orders, scored by the batches as the formula scores them one by one.
  it("scores the rules' cases alike in every batch and records only the changes of tier", async () => {
    const u = await insertUser("score-batches");
    type Case = [id: string, orders: { amount: number; days: number; paid?: boolean; n?: number }[], sales: number, score: number, tier: string];
    const cases: Case[] = [
      ["no-orders", [], 0, 0, "low"],
      // 3 orders worth 1,500, sales of 500, the latest 73 days ago: 80*20 + 30*25 + 20*35 = 30.5
      ["worked", [{ amount: 500, days: 200 }, { amount: 500, days: 100 }, { amount: 500, days: 73 }], 500, 30.5, "standard"],
      ["sales-only", [], 12_000, 35, "standard"],
      // recency 100 and frequency 10: 20 + 2.5
      ["order-today", [{ amount: 0, days: 0 }], 0, 22.5, "low"],
      // frequency capped at 100: 25
      ["twelve-orders", [{ amount: 0, days: 400, n: 12 }], 0, 25, "low"],
      // 6 paid orders and sales of 10,000: 60*25 + 100*35 + 100*20 = 70, the vip threshold
      ["exactly-vip", [{ amount: 0, days: 400, paid: true, n: 6 }], 10_000, 70, "vip"],
      // 8 orders, 4 of them paid: 80*25 + 50*20 = 30, the low threshold
      ["exactly-low", [{ amount: 0, days: 400, paid: true, n: 4 }, { amount: 0, days: 400, n: 4 }], 0, 30, "low"],
    ];
    const add = async ([id, orders, sales]: Case) => {
      await contact(u, id);
      for (const o of orders) for (let i = 0; i < (o.n ?? 1); i++) await order(u, id, o.amount, daysAgo(o.days), o.paid);
      if (sales) await sale(u, id, sales);
    };
    for (const c of cases.slice(0, 3)) await add(c);
    await contacts(u, "filler", SCORING_BATCH);
    for (const c of cases.slice(3)) await add(c);
    // a stored tier that changes, and one that stays
    await execute("INSERT INTO customer_scores (id, contact_id, user_id, score, tier) VALUES ('s-vip', 'exactly-vip', ?, 40, 'standard')", [u]);
    await execute("INSERT INTO customer_scores (id, contact_id, user_id, score, tier) VALUES ('s-low', 'exactly-low', ?, 10, 'low')", [u]);

    const r = await recalculateAllScores(u, now);
    expect(r.updated).toBe(cases.length + SCORING_BATCH);
    expect(r.transitions).toEqual([
      { contact_id: "exactly-vip", old_tier: "standard", new_tier: "vip", old_score: 40, new_score: 70, changed_at: now.toISOString() },
    ]);
    const stored = await query<{ contact_id: string; score: number; tier: string }>(
      `SELECT contact_id, score, tier FROM customer_scores WHERE user_id = ? AND contact_id IN (${cases.map(() => "?").join(", ")})`,
      [u, ...cases.map(([id]) => id)],
    );
    expect(new Map(stored.map((s) => [s.contact_id, [s.score, s.tier]]))).toEqual(new Map(cases.map(([id, , , score, tier]) => [id, [score, tier]])));
    expect(await query("SELECT recency_score, frequency_score, last_order_days FROM customer_scores WHERE contact_id IN ('order-today', 'twelve-orders', 'no-orders') ORDER BY contact_id"))
      .toEqual([
        { recency_score: 0, frequency_score: 0, last_order_days: 365 },
        { recency_score: 100, frequency_score: 10, last_order_days: 0 },
        { recency_score: 0, frequency_score: 100, last_order_days: 400 },
      ]);
    expect(await query("SELECT contact_id, new_tier FROM tier_transitions WHERE user_id = ?", [u])).toEqual([{ contact_id: "exactly-vip", new_tier: "vip" }]);
  });

  // The database's arithmetic against the rules' own, to the last bit, over contacts of every
  // kind (fractions of cents, orders of every age, some paid) and weights that do not add up.
  it.each([
    ["the built-in weights", [20, 25, 35, 20], 70, 30],
    ["thirds of 33.33/33.33/33.34", [33.33, 33.33, 33.34, 0], 50, 20],
    ["0.1/0.2/99.7/0", [0.1, 0.2, 99.7, 0], 10, 5],
    ["all weights 0", [0, 0, 0, 0], 60, 40],
    ["weights of 7.3/1.1/0.7/3.9 and overlapping thresholds", [7.3, 1.1, 0.7, 3.9], 20, 25],
  ] as [string, number[], number, number][])("stores the scores the rules compute from the figures: %s", async (name, [r, f, m, p], vip, low) => {
    const u = await insertUser(`score-rules-${name}`);
    let seed = 7;
    const next = () => (seed = (seed * 48271) % 2147483647) / 2147483647;
    const ids: string[] = [];
    for (let i = 0; i < 40; i++) {
      const id = `${u}-rules-${i}`;
      ids.push(id);
      await contact(u, id);
      const orders = Math.floor(next() * 14);
      for (let k = 0; k < orders; k++) {
        await order(u, id, Math.round(next() * 300_000) / 100 + 0.001, daysAgo(next() * 500 - 2), next() < 0.4);
      }
      if (next() < 0.5) await sale(u, id, Math.round(next() * 1_200_000) / 100);
    }
    const config = {
      ...DEFAULT_SCORING_CONFIG,
      weights: { recency_weight: r, frequency_weight: f, monetary_weight: m, payment_weight: p },
      vip_threshold: vip,
      low_threshold: low,
    };
    await execute(
      `INSERT INTO scoring_config (id, user_id, weight_order_count, weight_revenue, weight_recency, weight_payment, vip_threshold, low_threshold)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      [`sc-${u}`, u, f, m, r, p, vip, low],
    );
    expect(await recalculateCustomerScores(u, now)).toEqual({ updated: ids.length, transitions: 0 });
    const stored = await query<Record<string, number | string | null>>(
      `SELECT contact_id, score, tier, order_count, total_revenue, avg_order_value, last_order_days, recency_score,
              frequency_score, monetary_score, payment_reliability, last_order_date FROM customer_scores WHERE user_id = ?`,
      [u],
    );
    const expected = await Promise.all(ids.map(async (id) => {
      const metrics = (await gatherContactMetrics(id, u, now))!;
      const s = computeContactScore(metrics, config);
      return {
        contact_id: id, score: s.score, tier: s.tier, order_count: metrics.totalOrders, total_revenue: metrics.totalRevenue,
        avg_order_value: metrics.avgOrderValue, last_order_days: metrics.daysSinceLastOrder, recency_score: s.recency_score,
        frequency_score: s.frequency_score, monetary_score: s.monetary_score, payment_reliability: s.payment_score,
        last_order_date: metrics.lastOrderDate,
      };
    }));
    expect(new Set(expected.map((e) => e.tier)).size, "the cases reach more than one tier").toBeGreaterThan(1);
    expect(stored.sort((a, b) => String(a.contact_id).localeCompare(String(b.contact_id))))
      .toEqual(expected.sort((a, b) => a.contact_id.localeCompare(b.contact_id)));
    // one contact scored alone is scored alike
    const one = await scoreContact(ids[3], u, config, now);
    const again = expected.find((e) => e.contact_id === ids[3])!;
    expect([one.score, one.tier, one.total_orders]).toEqual([again.score, again.tier, again.order_count]);
  });

  it("writes a batch at a time and lets other reads in between", async () => {
    const u = await insertUser("score-interleaved");
    const total = 10 * SCORING_BATCH;
    await contacts(u, "many", total);
    let done = false;
    const run = maybeRecalculateCustomerScores(u, now).finally(() => (done = true));
    const scored = async () => Number((await query<{ n: number }>("SELECT COUNT(*) AS n FROM customer_scores WHERE user_id = ?", [u]))[0].n);
    // reads sent while the run goes are answered between its batches: each sees whole batches only
    const seen: number[] = [];
    while (!done && seen.length < 10_000) seen.push(await scored());
    const during = seen.filter((n) => n > 0 && n < total);
    expect(during.length).toBeGreaterThan(0);
    expect(during.every((n) => n % SCORING_BATCH === 0)).toBe(true);
    expect(await run).toEqual({ recalculated: true, updated: total, transitions: 0 });
  });

  it("scores a batch through the contact indexes, never every order or sale of the account", async () => {
    const u = await insertUser("score-plan");
    await contacts(u, "plan", 20);
    for (let i = 1; i <= 20; i++) await order(u, `plan-${i}`, 10, daysAgo(i));
    // most orders and every sale without a contact, as a farm selling from stock has them
    await execute(
      `INSERT INTO sales (id, user_id, total_price) WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 400)
       SELECT 'plan-sale-' || i, ?, 5 FROM k`, [u]);
    await execute(
      `INSERT INTO orders (id, user_id, customer_name, total_amount) WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 400)
       SELECT 'plan-order-' || i, ?, 'walk-in', 5 FROM k`, [u]);
    await withAndWithoutStatistics(async (statistics) => {
      for (const { sql, params } of batchScoreStatements(u, 0, Number.MAX_SAFE_INTEGER, DEFAULT_SCORING_CONFIG, now)) {
        const plan = await planOf(sql, params ?? []);
        const what = `statistics: ${statistics}\n${plan.join("\n")}`;
        expect(plan.filter((d) => /^(SCAN|SEARCH) (orders|sales|o|s)\b/.test(d) && !d.includes("contact_id=?")), what).toEqual([]);
        expect(plan.filter((d) => /^SCAN (contacts|customer_scores|prev)\b/.test(d)), what).toEqual([]);
        expect(plan.some((d) => /^SEARCH o USING INDEX idx_orders_user_id_contact_id /.test(d)), what).toBe(true);
        expect(plan.some((d) => /^SEARCH s USING INDEX idx_sales_contact_id_created_at /.test(d)), what).toBe(true);
      }
    });
  });

  it("keeps the batches scored before a failing one and leaves the run unrecorded", async () => {
    const u = await insertUser("score-failing");
    await contacts(u, "fail", 2 * SCORING_BATCH + 100);
    const failing = `fail-${2 * SCORING_BATCH + 50}`;
    await execute(`CREATE TEMP TRIGGER score_fails BEFORE INSERT ON customer_scores WHEN NEW.contact_id = '${failing}'
      BEGIN SELECT RAISE(ABORT, 'score refused'); END`);
    try {
      await expect(maybeRecalculateCustomerScores(u, now)).rejects.toThrow(/score refused/);
    } finally {
      await execute("DROP TRIGGER score_fails");
    }
    expect(await query("SELECT COUNT(*) AS n FROM customer_scores WHERE user_id = ?", [u])).toEqual([{ n: 2 * SCORING_BATCH }]);
    expect(await query("SELECT last_recalculated_at FROM scoring_config WHERE user_id = ?", [u])).toEqual([{ last_recalculated_at: null }]);
    // the next check runs again and scores them all
    expect(await maybeRecalculateCustomerScores(u, now)).toEqual({ recalculated: true, updated: 2 * SCORING_BATCH + 100, transitions: 0 });
  });
});
