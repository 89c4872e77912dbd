// Customer scoring over the database: the contacts of an account are scored in
// bounded batches, each batch's scores and changes of tier computed by the database
// itself in one short transaction of two statements, so that no contact's figures
// travel to the page and back.
import { v4 as uuidv4 } from "uuid";
import { afterOtherStatements, execute, query, transaction, type Row, type SqlValue, type TransactionStatement } from "../shell/data";
import {
  DEFAULT_SCORING_CONFIG,
  FREQUENCY_CAP_ORDERS,
  MONETARY_CAP,
  RECENCY_HORIZON_DAYS,
  assertValidScoringConfig,
  recalculationDue,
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

/** Contacts scored per batch: one short transaction each, so that page reads get in between. */
export const SCORING_BATCH = 1000;

/** A statement's text without its comments and runs of blanks: a run sends it once a batch. */
const compact = (sql: string) => sql.replace(/--[^\n]*/g, "").replace(/\s+/g, " ").trim();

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

// The statements of a run: `picked` is filled by the statement's head (one contact, or a batch
// of the account's contacts in rowid order), `run` holds the account, the run's instant and its
// configuration, and `scored` the contacts' figures, sub-scores, score and tier with the
// previous score and tier. Every step is the arithmetic of the rules in scoringRules.ts in the
// same order of operations, so that both give the same doubles.
const SCORED = `,
run AS MATERIALIZED (
  SELECT ? AS user_id, ? AS at, ? / 86400000.0 + ${JULIAN_UNIX_EPOCH} AS now_jd,
         ? AS wr, ? AS wf, ? AS wm, ? AS wp, ? AS vip, ? AS low),
figures AS (${METRICS_OF_PICKED}),
metrics AS (
  SELECT f.contact_id, f.order_count, f.order_avg, f.last_at, f.old_score, f.old_tier,
         f.order_total + f.sales_total AS revenue,
         CASE WHEN f.last_jd IS NULL THEN ${RECENCY_HORIZON_DAYS}
              ELSE max(0, CAST(r.now_jd - f.last_jd AS INTEGER)) END AS days,
         CASE WHEN f.order_count > 0 THEN (f.paid_count / f.order_count) * 100 ELSE 0.0 END AS reliability
    FROM figures f, run r),
subs AS (
  SELECT m.*,
         CASE WHEN m.days <= 0 THEN 100.0 WHEN m.days >= ${RECENCY_HORIZON_DAYS} THEN 0.0
              ELSE ((${RECENCY_HORIZON_DAYS} - m.days) / ${RECENCY_HORIZON_DAYS}.0) * 100 END AS recency,
         min(max((m.order_count / ${FREQUENCY_CAP_ORDERS}.0) * 100, 0.0), 100.0) AS frequency,
         min(max((m.revenue / ${MONETARY_CAP}.0) * 100, 0.0), 100.0) AS monetary,
         min(max(m.reliability, 0.0), 100.0) AS payment
    FROM metrics m),
weighted AS (
  SELECT s.*, CAST(CASE WHEN r.wr + r.wf + r.wm + r.wp = 0 THEN (s.recency + s.frequency + s.monetary + s.payment) / 4
                        ELSE (s.recency * r.wr + s.frequency * r.wf + s.monetary * r.wm + s.payment * r.wp) / (r.wr + r.wf + r.wm + r.wp)
                   END * 100 + 0.5 AS INTEGER) / 100.0 AS score
    FROM subs s, run r),
scored AS (
  SELECT w.*, CASE WHEN w.score >= r.vip THEN 'vip' WHEN w.score <= r.low THEN 'low' ELSE 'standard' END AS tier,
         r.user_id AS user_id, r.at AS at
    FROM weighted w, run r)`;

// A version 4 UUID made by the database.
const NEW_UUID = `lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-'
  || substr('89ab', 1 + (random() & 3), 1) || substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)))`;

const UPSERT_SCORED = `
INSERT INTO customer_scores (id, contact_id, user_id, score, tier, order_count, total_revenue, avg_order_value,
    repeat_rate, last_order_days, computed_at, recency_score, frequency_score, monetary_score, payment_reliability,
    last_order_date)
SELECT ${NEW_UUID}, contact_id, user_id, score, tier, order_count, revenue, order_avg, 0, days, at, recency, frequency,
       monetary, payment, last_at
  FROM scored WHERE true
    ON CONFLICT (contact_id, user_id) DO UPDATE SET score = excluded.score, tier = excluded.tier,
    order_count = excluded.order_count, total_revenue = excluded.total_revenue,
    avg_order_value = excluded.avg_order_value, last_order_days = excluded.last_order_days,
    computed_at = excluded.computed_at, recency_score = excluded.recency_score,
    frequency_score = excluded.frequency_score, monetary_score = excluded.monetary_score,
    payment_reliability = excluded.payment_reliability, last_order_date = excluded.last_order_date`;

const INSERT_TRANSITIONS = `
INSERT INTO tier_transitions (id, contact_id, user_id, old_tier, new_tier, old_score, new_score, changed_at)
SELECT ${NEW_UUID}, contact_id, user_id, old_tier, tier, old_score, score, at
  FROM scored WHERE old_tier IS NOT NULL AND old_tier <> tier`;

/** Which contacts a run's statements score: a batch of the account's contacts by rowid, or one contact. */
type Picked = { afterRowid: number; lastRowid: number } | { contactId: string };

function scoredStatements(userId: string, picked: Picked, config: ScoringConfig, at: Date): TransactionStatement[] {
  const head = "contactId" in picked
    ? { sql: "SELECT rowid AS rid, id FROM contacts WHERE user_id = ? AND id = ?", params: [userId, picked.contactId] }
    : { sql: "SELECT rowid AS rid, id FROM contacts WHERE user_id = ? AND rowid > ? AND rowid <= ?", params: [userId, picked.afterRowid, picked.lastRowid] };
  const w = config.weights;
  const params: SqlValue[] = [...head.params, userId, at.toISOString(), at.getTime(), w.recency_weight, w.frequency_weight,
    w.monetary_weight, w.payment_weight, config.vip_threshold, config.low_threshold, userId, userId, userId];
  const withScored = `WITH picked AS MATERIALIZED (${head.sql})${SCORED}`;
  return [
    { sql: compact(withScored + INSERT_TRANSITIONS), params },
    { sql: compact(withScored + UPSERT_SCORED), params },
  ];
}

/**
 * The two statements scoring the account's contacts with rowids in (`afterRowid`, `lastRowid`]:
 * the changes of tier against the stored scores first, then the scores themselves.
 */
export function batchScoreStatements(
  userId: string,
  afterRowid: number,
  lastRowid: number,
  config: ScoringConfig,
  at: Date,
): TransactionStatement[] {
  return scoredStatements(userId, { afterRowid, lastRowid }, config, at);
}

/** The number and the last rowid of the account's next batch of contacts after `afterRowid`. */
async function nextBatch(userId: string, afterRowid: number): Promise<{ size: number; lastRowid: number }> {
  const [row] = await query<{ size: number; last: number | null }>(
    "SELECT COUNT(*) AS size, MAX(rid) AS last FROM (SELECT rowid AS rid FROM contacts WHERE user_id = ? AND rowid > ? ORDER BY rowid LIMIT ?)",
    [userId, afterRowid, SCORING_BATCH],
  );
  return { size: Number(row?.size ?? 0), lastRowid: Number(row?.last ?? afterRowid) };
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

/** The account's configuration, checked, with its row made when it has none. */
async function configInUse(userId: string): Promise<ScoringConfig> {
  const row = await configRow(userId);
  const config = configFromRow(row);
  assertValidScoringConfig(config);
  if (!row) {
    const made = configRowInsert(userId, config);
    await execute(made.sql, made.params);
  }
  return config;
}

/** The metrics and sub-scores a contact's score is made of, as stored beside it. */
interface ScoreFigures {
  total_revenue: number;
  avg_order_value: number;
  last_order_date: string | null;
  payment_reliability: number;
  recency_score: number;
  frequency_score: number;
  monetary_score: number;
}

export interface StoredContactScore extends ScoreFigures {
  contact_id: string;
  user_id: string;
  score: number;
  tier: CustomerTier;
  total_orders: number;
  calculated_at: string;
}

interface ScoreRow extends ScoreFigures {
  score: number;
  tier: CustomerTier;
  order_count: number;
  computed_at: string;
  [column: string]: unknown;
}

/**
 * Scores one contact of the account and upserts its row (the
 * stored metrics and sub-scores unrounded); the returned money and sub-score fields are rounded
 * to 2 decimals. A contact of another account is refused. A changed tier is not recorded here:
 * only a run over all contacts records changes.
 */
export async function scoreContact(
  contactId: string,
  userId: string,
  config: ScoringConfig,
  now: Date = new Date(),
): Promise<StoredContactScore> {
  assertValidScoringConfig(config);
  const [, upsert] = scoredStatements(userId, { contactId }, config, now);
  const { rowsAffected } = await execute(upsert.sql, upsert.params ?? []);
  if (rowsAffected === 0) throw new Error(`contact ${contactId} not found`);
  const [s] = await query<ScoreRow>(
    `SELECT score, tier, order_count, total_revenue, avg_order_value, last_order_date, payment_reliability, recency_score,
            frequency_score, monetary_score, computed_at FROM customer_scores WHERE contact_id = ? AND user_id = ?`,
    [contactId, userId],
  );
  return {
    contact_id: contactId,
    user_id: userId,
    score: s.score,
    tier: s.tier,
    total_orders: s.order_count,
    total_revenue: roundScore(s.total_revenue),
    avg_order_value: roundScore(s.avg_order_value),
    last_order_date: s.last_order_date,
    payment_reliability: roundScore(s.payment_reliability),
    recency_score: roundScore(s.recency_score),
    frequency_score: roundScore(s.frequency_score),
    monetary_score: roundScore(s.monetary_score),
    calculated_at: s.computed_at,
  };
}

/**
 * Scores every contact of the account, a batch at a time in rowid order: the database computes
 * each batch's changes of tier and scores in one short transaction, and between batches the
 * pages' waiting reads go first; only the numbers cross to the page. A failing batch ends the
 * run: the batches before it keep their scores and changes, and the run's instant is not
 * stored, so the next check runs again.
 */
async function scoreAllContacts(userId: string, now: Date): Promise<{ updated: number; transitions: number }> {
  const config = await configInUse(userId);
  let updated = 0;
  let transitions = 0;
  let afterRowid = Number.MIN_SAFE_INTEGER;
  for (;;) {
    if (updated > 0) await afterOtherStatements();
    const batch = await nextBatch(userId, afterRowid);
    if (batch.size === 0) break;
    const [changes, scores] = await transaction(batchScoreStatements(userId, afterRowid, batch.lastRowid, config, now));
    transitions += changes.rowsAffected;
    updated += scores.rowsAffected;
    afterRowid = batch.lastRowid;
    if (batch.size < SCORING_BATCH) break;
  }
  await execute("UPDATE scoring_config SET last_recalculated_at = ? WHERE user_id = ?", [now.toISOString(), userId]);
  return { updated, transitions };
}

/** Scores every contact of the account and lists the changes of tier the run recorded. */
export async function recalculateAllScores(
  userId: string,
  now: Date = new Date(),
): Promise<{ updated: number; transitions: TierTransition[] }> {
  const { updated, transitions } = await scoreAllContacts(userId, now);
  const found = transitions === 0 ? [] : await query<TierTransition & Row>(
    `SELECT contact_id, old_tier, new_tier, old_score, new_score, changed_at FROM tier_transitions
      WHERE changed_at = ? AND user_id = ? ORDER BY rowid`,
    [now.toISOString(), userId],
  );
  return { updated, transitions: found };
}

export async function recalculateCustomerScores(userId: string, now: Date = new Date()): Promise<{ updated: number; transitions: number }> {
  return scoreAllContacts(userId, now);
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
  return { recalculated: true, ...(await scoreAllContacts(userId, now)) };
}
