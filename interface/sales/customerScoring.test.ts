import { describe, expect, it } from "vitest";
import {
  DEFAULT_SCORING_CONFIG,
  ScoringConfigError,
  daysSinceLastOrder,
  recalculationDue,
  computeContactScore,
  tierForScore,
  validateScoringConfig,
  type ContactMetrics,
  type ScoringConfig,
  type ScoringWeights,
} from "./customerScoring";

const none: ContactMetrics = {
  totalOrders: 0,
  totalRevenue: 0,
  avgOrderValue: 0,
  daysSinceLastOrder: 365,
  lastOrderDate: null,
  paymentReliability: 0,
};

function withWeights(r: number, f: number, m: number, p: number): ScoringConfig {
  return {
    ...DEFAULT_SCORING_CONFIG,
    weights: { recency_weight: r, frequency_weight: f, monetary_weight: m, payment_weight: p },
  };
}

describe("computeContactScore", () => {
  it("scores the worked example at 30.5, standard", () => {
    // recency (365-73)/365*100 = 80, frequency 3/10*100 = 30, monetary 2000/10000*100 = 20, payment 0
    // (80*20 + 30*25 + 20*35 + 0*20)/100 = (1600 + 750 + 700)/100 = 30.5
    const r = computeContactScore(
      { ...none, totalOrders: 3, totalRevenue: 2000, avgOrderValue: 500, daysSinceLastOrder: 73 },
      DEFAULT_SCORING_CONFIG,
    );
    expect(r.score).toBe(30.5);
    expect(r.tier).toBe("standard");
    expect(r.recency_score).toBeCloseTo(80, 10);
    expect([r.frequency_score, r.monetary_score, r.payment_score]).toEqual([30, 20, 0]);
  });

  it.each([
    // each metric alone with the built-in weights 20/25/35/20
    ["no orders, no sales", none, 0, "low"],
    ["an order today: recency 100 -> 100*20/100 = 20", { ...none, daysSinceLastOrder: 0 }, 20, "low"],
    ["182.5 days: recency 50 -> 10", { ...none, daysSinceLastOrder: 182.5 }, 10, "low"],
    ["12 orders: frequency capped at 100 -> 25", { ...none, totalOrders: 12 }, 25, "low"],
    ["5 orders: frequency 50 -> 12.5", { ...none, totalOrders: 5 }, 12.5, "low"],
    ["sales of 10,000 or more: monetary 100 -> 35", { ...none, totalRevenue: 25_000 }, 35, "standard"],
    ["all orders paid: payment 100 -> 20", { ...none, paymentReliability: 100 }, 20, "low"],
    // 100*20 + 100*25 + 100*35 + 100*20 = 10000 -> 100
    ["everything at the top", { ...none, daysSinceLastOrder: 0, totalOrders: 10, totalRevenue: 1e4, paymentReliability: 100 }, 100, "vip"],
  ] as [string, ContactMetrics, number, string][])("%s", (_name, metrics, score, tier) => {
    const r = computeContactScore(metrics, DEFAULT_SCORING_CONFIG);
    expect(r.score).toBe(score);
    expect(r.tier).toBe(tier);
  });

  it("weighs 33.33/33.33/33.34/0 as thirds", () => {
    // recency 100, frequency 0, monetary 0: 100*33.33/100 = 33.33
    const r = computeContactScore({ ...none, daysSinceLastOrder: 0 }, withWeights(33.33, 33.33, 33.34, 0));
    expect(r.score).toBe(33.33);
  });

  it("refuses metrics that are not numbers", () => {
    expect(() => computeContactScore({ ...none, totalRevenue: NaN }, DEFAULT_SCORING_CONFIG)).toThrow(/totalRevenue/);
  });

  it("refuses an invalid configuration", () => {
    expect(() => computeContactScore(none, withWeights(-10, 45, 45, 20))).toThrow(ScoringConfigError);
    expect(() => computeContactScore(none, { ...DEFAULT_SCORING_CONFIG, vip_threshold: 101 })).toThrow(ScoringConfigError);
  });

  // 146 days ago: recency (365-146)/365*100 = 60; 2 orders: frequency 20; 1,000: monetary 10; none paid: 0
  const lapsed: ContactMetrics = { ...none, totalOrders: 2, totalRevenue: 1000, avgOrderValue: 500, daysSinceLastOrder: 146 };
  it.each([
    ["30/30/30/0 act as thirds: (60 + 20 + 10) / 3", lapsed, [30, 30, 30, 0], 30, "low"],
    ["3/3/3/0 weigh the same as 30/30/30/0", lapsed, [3, 3, 3, 0], 30, "low"],
    ["0/0/0/0 weigh 25 each: (60 + 20 + 10 + 0) / 4", lapsed, [0, 0, 0, 0], 22.5, "low"],
    ["0/0/0/0 with only an order today: 100 / 4", { ...none, daysSinceLastOrder: 0 }, [0, 0, 0, 0], 25, "low"],
    ["200/0/0/0 is recency alone", lapsed, [200, 0, 0, 0], 60, "standard"],
    ["50/50/50/50 with everything at the top", { ...none, daysSinceLastOrder: 0, totalOrders: 10, totalRevenue: 1e4, paymentReliability: 100 }, [50, 50, 50, 50], 100, "vip"],
  ] as [string, ContactMetrics, number[], number, string][])("scales weights by their sum: %s", (_name, metrics, [r, f, m, p], score, tier) => {
    const s = computeContactScore(metrics, withWeights(r, f, m, p));
    expect(s.score).toBe(score);
    expect(s.tier).toBe(tier);
  });
});

describe("validateScoringConfig", () => {
  it.each([
    ["built-in 20+25+35+20 = 100", [20, 25, 35, 20]],
    ["0.1 + 0.2 + 99.7 + 0 = 100 in hundredths (binary sum 99.99999...)", [0.1, 0.2, 99.7, 0]],
    ["33.33 + 33.33 + 33.34 + 0", [33.33, 33.33, 33.34, 0]],
    ["100 + 0 + 0 + 0", [100, 0, 0, 0]],
    ["30+30+30+0 = 90, scaled", [30, 30, 30, 0]],
    ["all zero, a quarter each", [0, 0, 0, 0]],
    ["33.33 x 3 = 99.99, scaled", [33.33, 33.33, 33.33, 0]],
    ["20+25+35+20.01 = 100.01, scaled", [20, 25, 35, 20.01]],
  ])("accepts %s", (_name, [r, f, m, p]) => {
    expect(validateScoringConfig(withWeights(r, f, m, p))).toEqual([]);
  });

  it.each([
    ["150 - 50 + 0 + 0 = 100 with a negative weight", [150, -50, 0, 0], /frequency_weight is negative/],
    ["a negative weight, even with sum 100: -10+45+45+20", [-10, 45, 45, 20], /recency_weight is negative/],
    ["a weight that is not a number", [NaN, 25, 35, 20], /recency_weight is not a number/],
  ])("refuses %s", (_name, [r, f, m, p], message) => {
    expect(validateScoringConfig(withWeights(r, f, m, p)).join("; ")).toMatch(message as RegExp);
  });

  it.each([
    [{ vip_threshold: 101 }, /vip_threshold/],
    [{ low_threshold: -1 }, /low_threshold/],
    [{ recalculation_interval_days: 1.5 }, /recalculation_interval_days/],
  ] as [Partial<ScoringConfig>, RegExp][])("refuses %o", (change, message) => {
    expect(validateScoringConfig({ ...DEFAULT_SCORING_CONFIG, ...change }).join("; ")).toMatch(message);
  });

  it("keeps the built-in weights adding up to 100", () => {
    const w: ScoringWeights = DEFAULT_SCORING_CONFIG.weights;
    expect(w.recency_weight + w.frequency_weight + w.monetary_weight + w.payment_weight).toBe(100);
  });
});

describe("tierForScore", () => {
  it.each([
    [70, DEFAULT_SCORING_CONFIG, "vip"],
    [69.99, DEFAULT_SCORING_CONFIG, "standard"],
    [30.01, DEFAULT_SCORING_CONFIG, "standard"],
    [30, DEFAULT_SCORING_CONFIG, "low"],
    [0, DEFAULT_SCORING_CONFIG, "low"],
    // overlapping thresholds: vip wins
    [50, { ...DEFAULT_SCORING_CONFIG, vip_threshold: 40, low_threshold: 60 }, "vip"],
  ] as [number, ScoringConfig, string][])("%d -> %s", (score, config, tier) => {
    expect(tierForScore(score, config)).toBe(tier);
  });
});

describe("days and interval", () => {
  const now = new Date("2026-03-15T12:00:00Z");
  it.each([
    [null, 365],
    ["2026-03-15 11:00:00", 0],
    ["2026-03-14T12:00:01Z", 0],
    ["2026-03-14 12:00:00", 1],
    ["2025-12-31T12:00:00.000Z", 74],
    // a date in the future counts as 0
    ["2026-04-01 00:00:00", 0],
  ] as [string | null, number][])("last order %s -> %d days", (at, days) => {
    expect(daysSinceLastOrder(at, now)).toBe(days);
  });

  it.each([
    [null, 7, true],
    // 6.9 days: 6 days 21:36
    ["2026-03-08T14:24:00Z", 7, false],
    ["2026-03-08 12:00:00", 7, true],
    ["2026-03-08T12:00:00Z", 8, false],
    ["2026-03-15T12:00:00Z", 0, true],
  ] as [string | null, number, boolean][])("last run %s, interval %d -> %s", (at, interval, due) => {
    expect(recalculationDue(at, now, interval)).toBe(due);
  });

  it("refuses a timestamp that is not one", () => {
    expect(() => daysSinceLastOrder("yesterday", now)).toThrow(/not a date/);
  });
});
