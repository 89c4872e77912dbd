// Customer scoring rules: a 0..100 score from how recently, how often and how much a
// customer buys and how reliably they pay, sorted into the tiers vip/standard/low.

export type CustomerTier = "vip" | "standard" | "low";

export interface ScoringWeights {
  recency_weight: number;
  frequency_weight: number;
  monetary_weight: number;
  payment_weight: number;
}

export interface ScoringConfig {
  weights: ScoringWeights;
  vip_threshold: number;
  low_threshold: number;
  recalculation_interval_days: number;
  enabled: boolean;
}

export const DEFAULT_SCORING_CONFIG: ScoringConfig = {
  weights: { recency_weight: 20, frequency_weight: 25, monetary_weight: 35, payment_weight: 20 },
  vip_threshold: 70,
  low_threshold: 30,
  recalculation_interval_days: 7,
  enabled: true,
};

export const RECENCY_HORIZON_DAYS = 365;
export const FREQUENCY_CAP_ORDERS = 10;
export const MONETARY_CAP = 10_000;

export interface ContactMetrics {
  totalOrders: number;
  totalRevenue: number;
  avgOrderValue: number;
  daysSinceLastOrder: number;
  lastOrderDate: string | null;
  paymentReliability: number;
}

export interface ContactScore {
  score: number;
  tier: CustomerTier;
  recency_score: number;
  frequency_score: number;
  monetary_score: number;
  payment_score: number;
}

/** Two decimals, halves up. */
export function roundScore(x: number): number {
  return Math.floor(x * 100 + 0.5) / 100;
}

function clampPercent(x: number): number {
  return x < 0 ? 0 : x > 100 ? 100 : x;
}

export class ScoringConfigError extends Error {
  constructor(readonly problems: string[]) {
    super(`invalid scoring configuration: ${problems.join("; ")}`);
    this.name = "ScoringConfigError";
  }
}

const WEIGHT_KEYS: (keyof ScoringWeights)[] = [
  "recency_weight",
  "frequency_weight",
  "monetary_weight",
  "payment_weight",
];

/**
 * Problems of a configuration, empty when it can be used. Weights of any sum are scaled by it
 * (all zero weigh a quarter each); a negative weight is refused, since it would make a metric a penalty.
 */
export function validateScoringConfig(config: ScoringConfig): string[] {
  const problems: string[] = [];
  for (const key of WEIGHT_KEYS) {
    const w = config.weights[key];
    if (!Number.isFinite(w)) problems.push(`${key} is not a number`);
    else if (w < 0) problems.push(`${key} is negative`);
  }
  for (const key of ["vip_threshold", "low_threshold"] as const) {
    const t = config[key];
    if (!Number.isFinite(t) || t < 0 || t > 100) problems.push(`${key} must be between 0 and 100`);
  }
  const days = config.recalculation_interval_days;
  if (!Number.isInteger(days) || days < 0) problems.push("recalculation_interval_days must be a whole number of days");
  return problems;
}

/** The weights as shares of 100: each divided by their sum, or 25 each when they are all 0. */
export function normalisedWeights(weights: ScoringWeights): ScoringWeights {
  const sum = WEIGHT_KEYS.reduce((s, key) => s + weights[key], 0);
  const out = { ...weights };
  for (const key of WEIGHT_KEYS) out[key] = sum === 0 ? 25 : (weights[key] / sum) * 100;
  return out;
}

export function assertValidScoringConfig(config: ScoringConfig): void {
  const problems = validateScoringConfig(config);
  if (problems.length > 0) throw new ScoringConfigError(problems);
}

/** "vip" from the vip threshold up (it wins when the two overlap), "low" up to the low threshold. */
export function tierForScore(score: number, config: ScoringConfig): CustomerTier {
  if (score >= config.vip_threshold) return "vip";
  if (score <= config.low_threshold) return "low";
  return "standard";
}

function finite(name: string, x: number): number {
  if (!Number.isFinite(x)) throw new Error(`${name} is not a number`);
  return x;
}

/** Score and tier of one contact's metrics. */
export function computeContactScore(metrics: ContactMetrics, config: ScoringConfig): ContactScore {
  assertValidScoringConfig(config);
  const days = finite("daysSinceLastOrder", metrics.daysSinceLastOrder);
  const orders = finite("totalOrders", metrics.totalOrders);
  const revenue = finite("totalRevenue", metrics.totalRevenue);
  const paid = finite("paymentReliability", metrics.paymentReliability);

  const recency =
    days <= 0 ? 100 : days >= RECENCY_HORIZON_DAYS ? 0 : ((RECENCY_HORIZON_DAYS - days) / RECENCY_HORIZON_DAYS) * 100;
  const frequency = clampPercent((orders / FREQUENCY_CAP_ORDERS) * 100);
  const monetary = clampPercent((revenue / MONETARY_CAP) * 100);
  const payment = clampPercent(paid);

  // weighted by the raw weights over their sum: the same as the normalised shares, without their rounding
  const w = config.weights;
  const sum = w.recency_weight + w.frequency_weight + w.monetary_weight + w.payment_weight;
  const weighted =
    sum === 0
      ? (recency + frequency + monetary + payment) / 4
      : (recency * w.recency_weight +
          frequency * w.frequency_weight +
          monetary * w.monetary_weight +
          payment * w.payment_weight) /
        sum;
  const score = roundScore(weighted);
  return {
    score,
    tier: tierForScore(score, config),
    recency_score: recency,
    frequency_score: frequency,
    monetary_score: monetary,
    payment_score: payment,
  };
}

const SQL_UTC = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(\.\d+)?$/;

/** An instant stored either as the database's UTC "YYYY-MM-DD HH:MM:SS" or as ISO text. */
export function parseInstant(text: string): number {
  const ms = Date.parse(SQL_UTC.test(text) ? `${text.replace(" ", "T")}Z` : text);
  if (!Number.isFinite(ms)) throw new Error(`"${text}" is not a date and time`);
  return ms;
}

const DAY_MS = 86_400_000;

/** Whole days (rounded down, at least 0) from the latest order to now; the horizon when there is none. */
export function daysSinceLastOrder(lastOrderCreatedAt: string | null, now: Date): number {
  if (!lastOrderCreatedAt) return RECENCY_HORIZON_DAYS;
  return Math.max(0, Math.floor((now.getTime() - parseInstant(lastOrderCreatedAt)) / DAY_MS));
}

/** True when no recalculation happened yet or at least the interval (in fractional days) has passed. */
export function recalculationDue(lastRecalculatedAt: string | null, now: Date, intervalDays: number): boolean {
  if (!lastRecalculatedAt) return true;
  return (now.getTime() - parseInstant(lastRecalculatedAt)) / DAY_MS >= intervalDays;
}
