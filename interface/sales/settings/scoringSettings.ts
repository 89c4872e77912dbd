// The customer-scoring settings of an account: its `scoring_config` row as the
// section edits it, checked with the scoring engine's own rules before it is stored.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data";
import { requireModuleLevel } from "../../shell/permissions";
import { normalisedWeights, validateScoringConfig, DEFAULT_SCORING_CONFIG, type ScoringWeights } from "../scoringRules";
import { parseFieldNumbers } from "./formNumbers";

export const SCORING_KEY = "customer_scoring";

export const SCORING_WEIGHT_FIELDS = [
  { column: "weight_order_count", label: "customerScoring.weightOrderCount" },
  { column: "weight_revenue", label: "customerScoring.weightRevenue" },
  { column: "weight_recency", label: "customerScoring.weightRecency" },
  { column: "weight_payment", label: "customerScoring.weightPayment" },
] as const;

export const SCORING_LIMIT_FIELDS = [
  { column: "vip_threshold", label: "customerScoring.vipThreshold", range: " (0–100)", max: 100 },
  { column: "low_threshold", label: "customerScoring.lowThreshold", range: " (0–100)", max: 100 },
  { column: "vip_discount_pct", label: "customerScoring.vipDiscountPct", range: " (0–50%)", max: 50 },
] as const;

type Column = (typeof SCORING_WEIGHT_FIELDS)[number]["column"] | (typeof SCORING_LIMIT_FIELDS)[number]["column"];
const COLUMNS: Column[] = [...SCORING_WEIGHT_FIELDS.map((f) => f.column), ...SCORING_LIMIT_FIELDS.map((f) => f.column)];

export type ScoringForm = Record<Column, string> & { weight_avg_value: number };

export function defaultScoringForm(): ScoringForm {
  return {
    weight_order_count: "25", weight_revenue: "35", weight_recency: "20", weight_payment: "20",
    vip_threshold: "70", low_threshold: "30", vip_discount_pct: "5", weight_avg_value: 0,
  };
}

/** The account's row as form values; null when it has none (the form keeps its defaults). */
export async function loadScoringForm(userId: string): Promise<ScoringForm | null> {
  const rows = await query(`SELECT ${COLUMNS.join(", ")}, weight_avg_value FROM scoring_config WHERE user_id = ? LIMIT 1`, [userId]);
  const row = rows[0];
  if (!row) return null;
  const form = defaultScoringForm();
  for (const c of COLUMNS) form[c] = String(row[c]);
  form.weight_avg_value = Number(row.weight_avg_value) || 0;
  return form;
}

function weightsOf(v: Record<Column, number>): ScoringWeights {
  return { recency_weight: v.weight_recency, frequency_weight: v.weight_order_count, monetary_weight: v.weight_revenue, payment_weight: v.weight_payment };
}

/** The sum the sum line shows and the share each weight gets once scaled (null while a field does not parse). */
export function scoringWeightSummary(form: ScoringForm): { sum: number; shares: Record<string, number> } | null {
  const { values, invalid } = parseFieldNumbers(form, COLUMNS);
  if (invalid.length > 0) return null;
  const w = weightsOf(values);
  const n = normalisedWeights(w);
  const sum = w.recency_weight + w.frequency_weight + w.monetary_weight + w.payment_weight;
  return {
    sum: Math.round(sum * 100) / 100,
    shares: { weight_recency: n.recency_weight, weight_order_count: n.frequency_weight, weight_revenue: n.monetary_weight, weight_payment: n.payment_weight },
  };
}

/** The dictionary key that refuses the form, or null when it may be saved. */
export function scoringFormError(form: ScoringForm): string | null {
  const { values, invalid } = parseFieldNumbers(form, COLUMNS);
  if (invalid.length > 0) return "customerScoring.errors.notANumber";
  const problems = validateScoringConfig({
    ...DEFAULT_SCORING_CONFIG,
    weights: weightsOf(values),
    vip_threshold: values.vip_threshold,
    low_threshold: values.low_threshold,
  });
  if (problems.some((p) => p.includes("negative"))) return "customerScoring.errors.negativeWeight";
  if (problems.length > 0) return "customerScoring.errors.thresholdRange";
  if (values.low_threshold >= values.vip_threshold) return "customerScoring.thresholdValidation";
  if (values.vip_discount_pct < 0 || values.vip_discount_pct > 100) return "customerScoring.errors.discountRange";
  return null;
}

/** Upserts the account's row (one per account); `enabled`, the interval and the last run stay as they are. */
export async function saveScoringConfig(userId: string, form: ScoringForm): Promise<void> {
  await requireModuleLevel(userId, SCORING_KEY, "edit");
  const error = scoringFormError(form);
  if (error) throw new Error(error);
  const { values } = parseFieldNumbers(form, COLUMNS);
  await execute(
    `INSERT INTO scoring_config (id, user_id, weight_order_count, weight_revenue, weight_avg_value, weight_recency,
        weight_payment, vip_threshold, low_threshold, vip_discount_pct, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, datetime('now'))
     ON CONFLICT(user_id) DO UPDATE SET weight_order_count = excluded.weight_order_count,
        weight_revenue = excluded.weight_revenue, weight_avg_value = excluded.weight_avg_value,
        weight_recency = excluded.weight_recency, weight_payment = excluded.weight_payment,
        vip_threshold = excluded.vip_threshold, low_threshold = excluded.low_threshold,
        vip_discount_pct = excluded.vip_discount_pct, updated_at = excluded.updated_at`,
    [uuidv4(), userId, values.weight_order_count, values.weight_revenue, form.weight_avg_value, values.weight_recency,
      values.weight_payment, values.vip_threshold, values.low_threshold, values.vip_discount_pct],
  );
}
