// Customer scoring over the database: the contacts of an account are scored in
// bounded batches, each one grouped read and one short transaction of multi-row
// writes, and changes of tier are recorded.
import { v4 as uuidv4 } from "uuid";
import { afterOtherStatements, execute, query, transaction, type SqlValue, type TransactionStatement } from "../shell/data";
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

/** Contacts scored per batch: one short read and one short transaction, so page reads get in between. */
export const SCORING_BATCH = 500;

interface MetricsRow {
  rid: number;
  contact_id: string;
  order_count: number;
  order_total: number;
  order_avg: number;
  paid_count: number;
  last_jd: number | null;
  last_at: string | null;
  sales_total: number;
  old_score: number | null;
  old_tier: CustomerTier | null;
  [column: string]: unknown;
}

// The figures of the picked contacts, summed in SQL over their own orders and sales only
// (each found through its contact index, named: where most sales or orders have no contact,
// statistics make an index of contacts look no better than reading them all for each
// contact), with each one's previous score. `picked` is
// filled by the statement's head: one contact, or the next batch in rowid order.
const METRICS_OF_PICKED = `
SELECT p.rid AS rid, p.id AS contact_id,
       COUNT(o.id) AS order_count, TOTAL(o.total_amount) AS order_total, COALESCE(AVG(o.total_amount), 0) AS order_avg,
       TOTAL(o.payment_status = 'paid') AS paid_count, MAX(julianday(o.created_at)) AS last_jd,
       -- with MAX as the one min/max aggregate, a bare column comes from the latest row:
       -- the latest order's created_at as stored, whichever time form it has
       o.created_at AS last_at,
       (SELECT TOTAL(s.total_price) FROM sales s INDEXED BY idx_sales_contact_id_created_at
         WHERE s.contact_id = p.id AND +s.user_id = ?) AS sales_total,
       prev.score AS old_score, prev.tier AS old_tier
  FROM picked p
  LEFT JOIN orders o INDEXED BY idx_orders_user_id_contact_id ON o.contact_id = p.id AND o.user_id = ?
  LEFT JOIN customer_scores prev ON prev.contact_id = p.id AND prev.user_id = ?
 GROUP BY p.rid
 ORDER BY p.rid`;

/** The statement reading the figures of the account's batch of contacts after `afterRowid`. */
export function batchMetricsStatement(userId: string, afterRowid: number, size = SCORING_BATCH): { sql: string; params: SqlValue[] } {
  return {
    sql: `WITH picked AS MATERIALIZED (SELECT rowid AS rid, id FROM contacts WHERE user_id = ? AND rowid > ? ORDER BY rowid LIMIT ?)${METRICS_OF_PICKED}`,
    params: [userId, afterRowid, size, userId, userId, userId],
  };
}

function oneContactStatement(userId: string, contactId: string): { sql: string; params: SqlValue[] } {
  return {
    sql: `WITH picked AS MATERIALIZED (SELECT rowid AS rid, id FROM contacts WHERE user_id = ? AND id = ?)${METRICS_OF_PICKED}`,
    params: [userId, contactId, userId, userId, userId],
  };
}

function metricsOf(r: MetricsRow, nowJd: number): ContactMetrics {
  const orders = Number(r.order_count);
  return {
    totalOrders: orders,
    totalRevenue: Number(r.order_total) + Number(r.sales_total),
    avgOrderValue: Number(r.order_avg),
    daysSinceLastOrder: r.last_jd == null ? RECENCY_HORIZON_DAYS : Math.max(0, Math.floor(nowJd - Number(r.last_jd))),
    lastOrderDate: r.last_at ?? null,
    paymentReliability: orders > 0 ? (Number(r.paid_count) / orders) * 100 : 0,
  };
}

const julianDay = (at: Date) => at.getTime() / 86_400_000 + JULIAN_UNIX_EPOCH;

export async function gatherContactMetrics(contactId: string, userId: string, now: Date): Promise<ContactMetrics | null> {
  const { sql, params } = oneContactStatement(userId, contactId);
  const [row] = await query<MetricsRow>(sql, params);
  return row ? metricsOf(row, julianDay(now)) : null;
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

/**
 * The account's configuration row with the configuration in use, made before a first run
 * scores anybody: a run that fails leaves it without an instant, so the next check runs again.
 */
function configRowInsert(userId: string, config: ScoringConfig): TransactionStatement {
  const w = config.weights;
  return {
    sql: `INSERT INTO scoring_config (id, user_id, weight_order_count, weight_revenue, weight_avg_value, weight_recency,
            weight_payment, vip_threshold, low_threshold, recalculation_interval_days, enabled)
          VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?) ON CONFLICT (user_id) DO NOTHING`,
    params: [uuidv4(), userId, w.frequency_weight, w.monetary_weight, w.recency_weight, w.payment_weight,
      config.vip_threshold, config.low_threshold, config.recalculation_interval_days, config.enabled ? 1 : 0],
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

/**
 * Scores every contact of the account, a batch at a time in rowid order: each batch's figures
 * are one read, its scores and changes of tier one short transaction, and between batches the
 * pages' waiting reads go first. A failing batch ends the run: the batches before it keep their
 * scores and changes, and the run's instant is not stored, so the next check runs again.
 */
export async function recalculateAllScores(
  userId: string,
  now: Date = new Date(),
): Promise<{ updated: number; transitions: TierTransition[] }> {
  const row = await configRow(userId);
  const config = configFromRow(row);
  assertValidScoringConfig(config);
  if (!row) {
    const made = configRowInsert(userId, config);
    await execute(made.sql, made.params);
  }
  const at = now.toISOString();
  const nowJd = julianDay(now);
  const transitions: TierTransition[] = [];
  let updated = 0;
  let afterRowid = Number.MIN_SAFE_INTEGER;
  for (;;) {
    if (updated > 0) await afterOtherStatements();
    const batch = batchMetricsStatement(userId, afterRowid);
    const rows = await query<MetricsRow>(batch.sql, batch.params);
    if (rows.length === 0) break;
    const scoreRows: SqlValue[][] = [];
    const transitionRows: SqlValue[][] = [];
    const found: TierTransition[] = [];
    for (const r of rows) {
      const m = metricsOf(r, nowJd);
      const s = computeContactScore(m, config);
      scoreRows.push([uuidv4(), r.contact_id, userId, s.score, s.tier, m.totalOrders, m.totalRevenue, m.avgOrderValue,
        m.daysSinceLastOrder, at, s.recency_score, s.frequency_score, s.monetary_score, s.payment_score, m.lastOrderDate]);
      if (r.old_tier != null && r.old_tier !== s.tier) {
        const t = { contact_id: r.contact_id, old_tier: r.old_tier, new_tier: s.tier, old_score: Number(r.old_score), new_score: s.score, changed_at: at };
        found.push(t);
        transitionRows.push([uuidv4(), r.contact_id, userId, t.old_tier, t.new_tier, t.old_score, t.new_score, at]);
      }
    }
    await transaction([
      ...batchedInserts(UPSERT_HEAD, UPSERT_ROW, UPSERT_TAIL, scoreRows),
      ...batchedInserts(TRANSITION_HEAD, TRANSITION_ROW, "", transitionRows),
    ]);
    transitions.push(...found);
    updated += rows.length;
    afterRowid = Number(rows[rows.length - 1].rid);
    if (rows.length < SCORING_BATCH) break;
  }
  await execute("UPDATE scoring_config SET last_recalculated_at = ? WHERE user_id = ?", [at, userId]);
  return { updated, transitions };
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
  // A row without an instant is a run that did not end; only a file without the row counts from its scores.
  let last = row?.last_recalculated_at || null;
  if (!row) {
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
