// The dynamic-pricing settings of an account (its `dynamic_pricing_config` row)
// and the checks of the tier discount rules, which all accounts share.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data";
import { requireModuleLevel } from "../../shell/permissions";
import {
  createPricingRule, deletePricingRule, updatePricingRule,
  type NewPricingRule, type PricingRule, type PricingRuleScope,
} from "../dynamicPricing";
import type { CustomerTier } from "../scoringRules";
import { parseFieldNumber, parseFieldNumbers } from "./formNumbers";

export const DYNAMIC_PRICING_KEY = "dynamic_pricing";

export const DP_NUMBER_FIELDS = [
  { column: "high_utilization_threshold", label: "dynamicPricing.highUtilizationThreshold", min: 0, max: 100, step: 5 },
  { column: "low_utilization_threshold", label: "dynamicPricing.lowUtilizationThreshold", min: 0, max: 100, step: 5 },
  { column: "surge_pct", label: "dynamicPricing.surgePct", min: 0, max: 100, step: 1 },
  { column: "discount_pct", label: "dynamicPricing.discountPct", min: 0, max: 100, step: 1 },
  { column: "lookback_days", label: "dynamicPricing.lookbackDays", min: 1, max: 90, step: 1 },
  { column: "min_multiplier", label: "dynamicPricing.minMultiplier", min: 0.5, max: 1, step: 0.05 },
  { column: "max_multiplier", label: "dynamicPricing.maxMultiplier", min: 1, max: 3, step: 0.05 },
  { column: "vip_discount", label: "dynamicPricing.vipDiscount", min: 0, max: 50, step: 1 },
] as const;
export const DP_FLAGS = [
  { column: "apply_to_quotes", label: "dynamicPricing.applyToQuotes" },
  { column: "apply_to_marketplace", label: "dynamicPricing.applyToMarketplace" },
  { column: "apply_to_portal", label: "dynamicPricing.applyToPortal" },
] as const;

type NumberColumn = (typeof DP_NUMBER_FIELDS)[number]["column"];
type FlagColumn = "enabled" | (typeof DP_FLAGS)[number]["column"];
const NUMBER_COLUMNS = DP_NUMBER_FIELDS.map((f) => f.column);
const FLAG_COLUMNS: FlagColumn[] = ["enabled", ...DP_FLAGS.map((f) => f.column)];

export type DynamicPricingForm = Record<NumberColumn, string> & Record<FlagColumn, 0 | 1>;

export function defaultDynamicPricingForm(): DynamicPricingForm {
  return {
    enabled: 0, high_utilization_threshold: "80", low_utilization_threshold: "40", surge_pct: "10", discount_pct: "10",
    lookback_days: "7", min_multiplier: "0.8", max_multiplier: "1.3", apply_to_quotes: 1, apply_to_marketplace: 0,
    apply_to_portal: 0, vip_discount: "5",
  };
}

export async function loadDynamicPricingForm(userId: string): Promise<DynamicPricingForm | null> {
  const rows = await query(
    `SELECT ${[...FLAG_COLUMNS, ...NUMBER_COLUMNS].join(", ")} FROM dynamic_pricing_config WHERE user_id = ? LIMIT 1`,
    [userId],
  );
  const row = rows[0];
  if (!row) return null;
  const form = defaultDynamicPricingForm();
  for (const c of NUMBER_COLUMNS) form[c] = String(row[c]);
  for (const c of FLAG_COLUMNS) form[c] = row[c] === 1 ? 1 : 0;
  return form;
}

/** The dictionary key that refuses the configuration, or null. */
export function dynamicPricingFormError(form: DynamicPricingForm): string | null {
  const { values, invalid } = parseFieldNumbers(form, NUMBER_COLUMNS);
  if (invalid.length > 0) return "dynamicPricing.errors.notANumber";
  if (values.low_utilization_threshold >= values.high_utilization_threshold) return "dynamicPricing.validationLowLtHigh";
  if (values.min_multiplier >= values.max_multiplier) return "dynamicPricing.validationMinLtMax";
  return null;
}

/** One upsert per account: a new row gets a UUID, an existing one keeps its id. */
export async function saveDynamicPricingConfig(userId: string, form: DynamicPricingForm): Promise<void> {
  await requireModuleLevel(userId, DYNAMIC_PRICING_KEY, "edit");
  const error = dynamicPricingFormError(form);
  if (error) throw new Error(error);
  const { values } = parseFieldNumbers(form, NUMBER_COLUMNS);
  const columns = [...FLAG_COLUMNS, ...NUMBER_COLUMNS, "utilization_threshold", "high_multiplier", "low_multiplier"];
  const params = [
    ...FLAG_COLUMNS.map((c) => form[c]),
    ...NUMBER_COLUMNS.map((c) => values[c]),
    values.high_utilization_threshold, values.max_multiplier, values.min_multiplier,
  ];
  await execute(
    `INSERT INTO dynamic_pricing_config (id, user_id, ${columns.join(", ")}, updated_at)
     VALUES (?, ?, ${columns.map(() => "?").join(", ")}, datetime('now'))
     ON CONFLICT(user_id) DO UPDATE SET ${[...columns, "updated_at"].map((c) => `${c} = excluded.${c}`).join(", ")}`,
    [uuidv4(), userId, ...params],
  );
}

export interface RuleForm {
  name: string;
  tier: CustomerTier;
  discount_pct: string;
  min_order_value: string;
  max_discount_amount: string;
  valid_from: string;
  valid_to: string;
  enabled: boolean;
  applies_to: PricingRuleScope;
  category_id?: number;
  model_id?: number;
}

export function newRuleForm(): RuleForm {
  return { name: "", tier: "vip", discount_pct: "5", min_order_value: "0", max_discount_amount: "0", valid_from: "", valid_to: "", enabled: true, applies_to: "all" };
}

export function ruleFormOf(rule: PricingRule): RuleForm {
  return {
    name: rule.name, tier: rule.tier, discount_pct: String(rule.discount_pct),
    min_order_value: String(rule.min_order_value ?? 0), max_discount_amount: String(rule.max_discount_amount ?? 0),
    valid_from: rule.valid_from ?? "", valid_to: rule.valid_to ?? "", enabled: rule.enabled, applies_to: rule.applies_to,
    category_id: rule.category_id, model_id: rule.model_id,
  };
}

/** The dictionary key that refuses the rule before any statement runs, or null. */
export function ruleFormError(form: RuleForm): string | null {
  if (!form.name.trim()) return "dynamicPricing.ruleNameRequired";
  const discount = parseFieldNumber(form.discount_pct);
  const minimum = parseFieldNumber(form.min_order_value);
  const cap = parseFieldNumber(form.max_discount_amount);
  if (discount === null || minimum === null || cap === null) return "dynamicPricing.errors.notANumber";
  if (discount < 0 || discount > 100) return "dynamicPricing.errors.ruleDiscountRange";
  if (minimum < 0 || cap < 0) return "dynamicPricing.errors.ruleNegative";
  if (form.valid_from && form.valid_to && form.valid_from > form.valid_to) return "dynamicPricing.errors.ruleDates";
  return null;
}

/** Creates the rule, or changes the one with `id`; 0 and empty texts mean "no value" (cleared on an edit). */
export async function saveRule(userId: string, id: string | null, form: RuleForm): Promise<void> {
  await requireModuleLevel(userId, DYNAMIC_PRICING_KEY, "edit");
  const error = ruleFormError(form);
  if (error) throw new Error(error);
  const minimum = parseFieldNumber(form.min_order_value) as number;
  const cap = parseFieldNumber(form.max_discount_amount) as number;
  const record = {
    name: form.name.trim(), tier: form.tier, discount_pct: parseFieldNumber(form.discount_pct) as number,
    min_order_value: minimum > 0 ? minimum : null, max_discount_amount: cap > 0 ? cap : null,
    valid_from: form.valid_from || null, valid_to: form.valid_to || null, enabled: form.enabled,
    applies_to: form.applies_to, category_id: form.category_id ?? null, model_id: form.model_id ?? null,
  };
  if (id) {
    await updatePricingRule(id, record);
    return;
  }
  const created: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(record)) if (v !== null) created[k] = v;
  await createPricingRule(created as unknown as NewPricingRule);
}

export async function removeRule(userId: string, id: string): Promise<void> {
  await requireModuleLevel(userId, DYNAMIC_PRICING_KEY, "edit");
  await deletePricingRule(id);
}
