// Customer scoring over the database: every contact of an account is scored
// with set-based reads and one transaction of multi-row writes, and changes of
// tier are recorded.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction, type SqlValue, type TransactionStatement } from "../shell/data";
import {
  DEFAULT_SCORING_CONFIG,
  RECENCY_HORIZON_DAYS,
  assertValidScoringConfig,
  recalculationDue,
  computeContactScore,
  roundScore,
  type ContactMetrics,
  type CustomerTier,
  type ScoringConfig,
} from "./scoringRules";

export * from "./scoringRules";

interface ConfigRow {
  weight_order_count: number;
  weight_revenue: number;
  weight_recency: number;
  weight_payment: number;
  vip_threshold: number;
  low_threshold: number;
  recalculation_interval_days: number;
  enabled: number;
  last_recalculated_at: string | null;
  [column: string]: unknown;
}

async function configRow(userId: string): Promise<ConfigRow | null> {
  const rows = await query<ConfigRow>("SELECT * FROM scoring_config WHERE user_id = ? LIMIT 1", [userId]);
  return rows[0] ?? null;
}

function configFromRow(row: ConfigRow | null): ScoringConfig {
  if (!row) return structuredClone(DEFAULT_SCORING_CONFIG);
  return {
    weights: {
      recency_weight: Number(row.weight_recency),
      frequency_weight: Number(row.weight_order_count),
      monetary_weight: Number(row.weight_revenue),
      payment_weight: Number(row.weight_payment),
    },
    vip_threshold: Number(row.vip_threshold),
    low_threshold: Number(row.low_threshold),
    recalculation_interval_days: Number(row.recalculation_interval_days),
    enabled: Number(row.enabled) === 1,
  };
}

export async function loadScoringConfig(userId: string): Promise<ScoringConfig> {
  return configFromRow(await configRow(userId));
}

const JULIAN_UNIX_EPOCH = 2440587.5;

interface MetricsRow {
  contact_id: string;
  order_count: number;
  order_total: number;
  order_avg: number;
  paid_count: number;
  last_jd: number | null;
  last_at: string | null;
  sales_total: number;
  [column: string]: unknown;
}

/** Metrics of every contact of the account (or of one), in two grouped reads joined once. */
export async function gatherAccountMetrics(userId: string, now: Date, contactId?: string): Promise<Map<string, ContactMetrics>> {
  const rows = await query<MetricsRow>(
    `SELECT c.id AS contact_id,
            COALESCE(o.n, 0) AS order_count, COALESCE(o.total, 0) AS order_total, COALESCE(o.avg, 0) AS order_avg,
            COALESCE(o.paid, 0) AS paid_count, o.last_jd AS last_jd, o.last_at AS last_at,
            COALESCE(s.total, 0) AS sales_total
       FROM contacts c
       LEFT JOIN (SELECT contact_id, COUNT(*) AS n, SUM(total_amount) AS total, AVG(total_amount) AS avg,
                         SUM(payment_status = 'paid') AS paid, MAX(julianday(created_at)) AS last_jd,
                         -- with MAX as the one min/max aggregate, a bare column comes from the latest row:
                         -- the latest order's created_at as stored, whichever time form it has
                         created_at AS last_at
                    FROM orders WHERE user_id = ? AND contact_id IS NOT NULL GROUP BY contact_id) o
              ON o.contact_id = c.id
       LEFT JOIN (SELECT contact_id, SUM(total_price) AS total
                    FROM sales WHERE user_id = ? AND contact_id IS NOT NULL GROUP BY contact_id) s
              ON s.contact_id = c.id
      WHERE c.user_id = ? AND (? IS NULL OR c.id = ?)`,
    [userId, userId, userId, contactId ?? null, contactId ?? null],
  );
  const nowJd = now.getTime() / 86_400_000 + JULIAN_UNIX_EPOCH;
  const out = new Map<string, ContactMetrics>();
  for (const r of rows) {
    const orders = Number(r.order_count);
    out.set(r.contact_id, {
      totalOrders: orders,
      totalRevenue: Number(r.order_total) + Number(r.sales_total),
      avgOrderValue: Number(r.order_avg),
      daysSinceLastOrder: r.last_jd == null ? RECENCY_HORIZON_DAYS : Math.max(0, Math.floor(nowJd - Number(r.last_jd))),
      lastOrderDate: r.last_at ?? null,
      paymentReliability: orders > 0 ? (Number(r.paid_count) / orders) * 100 : 0,
    });
  }
  return out;
}

export async function gatherContactMetrics(contactId: string, userId: string, now: Date): Promise<ContactMetrics | null> {
  return (await gatherAccountMetrics(userId, now, contactId)).get(contactId) ?? null;
}

export interface TierTransition {
  contact_id: string;
  old_tier: CustomerTier;
  new_tier: CustomerTier;
  old_score: number;
  new_score: number;
  changed_at: string;
}

const UPSERT_HEAD = `INSERT INTO customer_scores (id, contact_id, user_id, score, tier, order_count, total_revenue,
    avg_order_value, repeat_rate, last_order_days, computed_at, recency_score, frequency_score, monetary_score,
    payment_reliability, last_order_date) VALUES `;
const UPSERT_ROW = "(?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)";
const UPSERT_TAIL = `
  ON CONFLICT (contact_id, user_id) DO UPDATE SET score = excluded.score, tier = excluded.tier,
    order_count = excluded.order_count, total_revenue = excluded.total_revenue,
    avg_order_value = excluded.avg_order_value, last_order_days = excluded.last_order_days,
    computed_at = excluded.computed_at, recency_score = excluded.recency_score,
    frequency_score = excluded.frequency_score, monetary_score = excluded.monetary_score,
    payment_reliability = excluded.payment_reliability, last_order_date = excluded.last_order_date`;
const TRANSITION_HEAD = `INSERT INTO tier_transitions (id, contact_id, user_id, old_tier, new_tier, old_score, new_score, changed_at)
  VALUES `;
const TRANSITION_ROW = "(?, ?, ?, ?, ?, ?, ?, ?)";

// Rows per multi-row statement: every statement is one trip to the host, and
// 500 rows of 15 values stay far below SQLite's bound on parameters (32,766).
const ROWS_PER_STATEMENT = 500;

/** One multi-row INSERT per ROWS_PER_STATEMENT rows. */
function batchedInserts(head: string, rowSql: string, tail: string, rows: SqlValue[][]): TransactionStatement[] {
  const out: TransactionStatement[] = [];
  for (let i = 0; i < rows.length; i += ROWS_PER_STATEMENT) {
    const chunk = rows.slice(i, i + ROWS_PER_STATEMENT);
    out.push({ sql: head + chunk.map(() => rowSql).join(", ") + tail, params: chunk.flat() });
  }
  return out;
}

function configWrite(userId: string, config: ScoringConfig, at: string, exists: boolean): TransactionStatement {
  if (exists) {
    return { sql: "UPDATE scoring_config SET last_recalculated_at = ? WHERE user_id = ?", params: [at, userId] };
  }
  const w = config.weights;
  return {
    sql: `INSERT INTO scoring_config (id, user_id, weight_order_count, weight_revenue, weight_avg_value, weight_recency,
            weight_payment, vip_threshold, low_threshold, recalculation_interval_days, enabled, last_recalculated_at)
          VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)`,
    params: [uuidv4(), userId, w.frequency_weight, w.monetary_weight, w.recency_weight, w.payment_weight,
      config.vip_threshold, config.low_threshold, config.recalculation_interval_days, config.enabled ? 1 : 0, at],
  };
}

export interface StoredContactScore {
  contact_id: string;
  user_id: string;
  score: number;
  tier: CustomerTier;
  total_orders: number;
  total_revenue: number;
  avg_order_value: number;
  last_order_date: string | null;
  payment_reliability: number;
  recency_score: number;
  frequency_score: number;
  monetary_score: number;
  calculated_at: string;
}

/**
 * Scores one contact of the account and upserts its row (the stored metrics
 * and sub-scores unrounded); the returned money and sub-score fields are
 * rounded to 2 decimals. A contact of another account is refused.
 */
export async function scoreContact(
  contactId: string,
  userId: string,
  config: ScoringConfig,
  now: Date = new Date(),
): Promise<StoredContactScore> {
  const m = await gatherContactMetrics(contactId, userId, now);
  if (!m) throw new Error(`contact ${contactId} not found`);
  const s = computeContactScore(m, config);
  const at = now.toISOString();
  await execute(UPSERT_HEAD + UPSERT_ROW + UPSERT_TAIL, [uuidv4(), contactId, userId, s.score, s.tier, m.totalOrders,
    m.totalRevenue, m.avgOrderValue, m.daysSinceLastOrder, at, s.recency_score, s.frequency_score, s.monetary_score,
    s.payment_score, m.lastOrderDate]);
  return {
    contact_id: contactId,
    user_id: userId,
    score: s.score,
    tier: s.tier,
    total_orders: m.totalOrders,
    total_revenue: roundScore(m.totalRevenue),
    avg_order_value: roundScore(m.avgOrderValue),
    last_order_date: m.lastOrderDate,
    payment_reliability: roundScore(s.payment_score),
    recency_score: roundScore(s.recency_score),
    frequency_score: roundScore(s.frequency_score),
    monetary_score: roundScore(s.monetary_score),
    calculated_at: at,
  };
}

/** Scores every contact; scores, transitions and the run's instant land together or not at all. */
export async function recalculateAllScores(
  userId: string,
  now: Date = new Date(),
): Promise<{ updated: number; transitions: TierTransition[] }> {
  const row = await configRow(userId);
  const config = configFromRow(row);
  assertValidScoringConfig(config);
  const metrics = await gatherAccountMetrics(userId, now);
  const previous = new Map(
    (await query<{ contact_id: string; score: number; tier: CustomerTier }>(
      "SELECT contact_id, score, tier FROM customer_scores WHERE user_id = ?",
      [userId],
    )).map((r) => [r.contact_id, r]),
  );
  const at = now.toISOString();
  const scoreRows: SqlValue[][] = [];
  const transitionRows: SqlValue[][] = [];
  const transitions: TierTransition[] = [];
  for (const [contactId, m] of metrics) {
    const s = computeContactScore(m, config);
    scoreRows.push([uuidv4(), contactId, userId, s.score, s.tier, m.totalOrders, m.totalRevenue, m.avgOrderValue,
      m.daysSinceLastOrder, at, s.recency_score, s.frequency_score, s.monetary_score, s.payment_score, m.lastOrderDate]);
    const old = previous.get(contactId);
    if (old && old.tier !== s.tier) {
      const t = { contact_id: contactId, old_tier: old.tier, new_tier: s.tier, old_score: Number(old.score), new_score: s.score, changed_at: at };
      transitions.push(t);
      transitionRows.push([uuidv4(), contactId, userId, t.old_tier, t.new_tier, t.old_score, t.new_score, at]);
    }
  }
  const statements = [
    ...batchedInserts(UPSERT_HEAD, UPSERT_ROW, UPSERT_TAIL, scoreRows),
    ...batchedInserts(TRANSITION_HEAD, TRANSITION_ROW, "", transitionRows),
  ];
  statements.push(configWrite(userId, config, at, row !== null));
  await transaction(statements);
  return { updated: metrics.size, transitions };
}

export async function recalculateCustomerScores(userId: string, now: Date = new Date()): Promise<{ updated: number; transitions: number }> {
  const r = await recalculateAllScores(userId, now);
  return { updated: r.updated, transitions: r.transitions.length };
}

export type RecalculationResult =
  | { recalculated: false }
  | { recalculated: true; updated: number; transitions: number };

/** The sign-in check: recalculates when enabled and the interval has passed since the last run. */
export async function maybeRecalculateCustomerScores(userId: string, now: Date = new Date()): Promise<RecalculationResult> {
  const row = await configRow(userId);
  const config = configFromRow(row);
  if (!config.enabled) return { recalculated: false };
  let last = row?.last_recalculated_at || null;
  if (!last) {
    // the newest instant as stored: datetime() would drop its milliseconds
    const rows = await query<{ last: string | null }>(
      "SELECT computed_at AS last FROM customer_scores WHERE user_id = ? ORDER BY julianday(computed_at) DESC LIMIT 1",
      [userId],
    );
    last = rows[0]?.last ?? null;
  }
  if (!recalculationDue(last, now, config.recalculation_interval_days)) return { recalculated: false };
  const r = await recalculateAllScores(userId, now);
  return { recalculated: true, updated: r.updated, transitions: r.transitions.length };
}
