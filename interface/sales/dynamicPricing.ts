// Dynamic pricing: how busy an account's printers were over the last week, the
// price multiplier that follows from it, the account's VIP discount, the tier
// discount rules (shared by all accounts) and the log of pricing decisions.
// Computed on demand; nothing here keeps state between calls.
import { v4 as uuidv4 } from "uuid";
import { execute, query, type SqlValue } from "../shell/data";
import { roundMoney } from "../shell/money";
import type { CustomerTier } from "./scoringRules";

export interface DynamicPricingConfig {
  enabled: boolean;
  utilizationThreshold: number;
  highMultiplier: number;
  lowMultiplier: number;
  vipDiscount: number;
}

/** What an account without a configuration row works with. */
export const defaultDynamicPricingConfig: Readonly<DynamicPricingConfig> = Object.freeze({
  enabled: true,
  utilizationThreshold: 80,
  highMultiplier: 1.15,
  lowMultiplier: 0.9,
  vipDiscount: 5,
});

/** Printing hours a printer is expected to give per day. */
export const printerHoursPerDay = 16;
/** Below this utilisation percent the low multiplier applies. */
export const lowUtilizationCutoff = 30;
const WINDOW_DAYS = 7;
// Status words of a print job that has printed (the print-job pages write these).
const PRINTED_STATUSES = ["finished", "archived"] as const;
const RETIRED_PRINTER = "retired";

function storedNumber(row: Record<string, unknown>, column: string): number {
  const value = row[column];
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  if (!Number.isFinite(n)) throw new Error(`dynamic_pricing_config.${column} holds no number: ${String(value)}`);
  return n;
}

export async function getDynamicPricingConfig(userId: string): Promise<DynamicPricingConfig> {
  const rows = await query(
    `SELECT enabled, utilization_threshold, high_multiplier, low_multiplier, vip_discount
       FROM dynamic_pricing_config WHERE user_id = ? LIMIT 1`,
    [userId],
  );
  const row = rows[0];
  if (!row) return { ...defaultDynamicPricingConfig };
  return {
    // only a stored 1 switches pricing on
    enabled: row.enabled === 1,
    utilizationThreshold: storedNumber(row, "utilization_threshold"),
    highMultiplier: storedNumber(row, "high_multiplier"),
    lowMultiplier: storedNumber(row, "low_multiplier"),
    vipDiscount: storedNumber(row, "vip_discount"),
  };
}

/**
 * Percent (0..100, two decimals) of the fleet's printing capacity used over the
 * seven days before `now`; 0 for an account without working printers.
 */
export async function getUtilization(userId: string, now: Date = new Date()): Promise<number> {
  const rows = await query<{ printers: number; minutes: number }>(
    `SELECT (SELECT COUNT(*) FROM printers WHERE user_id = ? AND status IS NOT ?) AS printers,
            (SELECT COALESCE(SUM(duration_minutes), 0) FROM print_jobs
              WHERE user_id = ? AND status IN (${PRINTED_STATUSES.map(() => "?").join(", ")})
                AND julianday(finished_at) >= julianday(?, '-${WINDOW_DAYS} days')) AS minutes`,
    [userId, RETIRED_PRINTER, userId, ...PRINTED_STATUSES, now.toISOString()],
  );
  const printers = Number(rows[0]?.printers ?? 0);
  if (printers === 0) return 0;
  const minutes = Number(rows[0]?.minutes ?? 0);
  if (!Number.isFinite(minutes)) throw new Error(`print_jobs.duration_minutes does not add up to a number: ${minutes}`);
  const capacityHours = printers * printerHoursPerDay * WINDOW_DAYS;
  const percent = (minutes / 60 / capacityHours) * 100;
  return roundMoney(Math.min(100, Math.max(0, percent)));
}

/** The price multiplier for a utilisation percent; 1 while pricing is off. */
export function pricingMultiplier(utilization: number, config: DynamicPricingConfig): number {
  if (!Number.isFinite(utilization)) throw new RangeError(`utilisation is not a number: ${utilization}`);
  if (!config.enabled) return 1;
  // the high multiplier wins when the threshold lies below the low cut-off
  if (utilization > config.utilizationThreshold) return config.highMultiplier;
  if (utilization < lowUtilizationCutoff) return config.lowMultiplier;
  return 1;
}

export type PricingRuleScope = "all" | "category" | "model";

export interface PricingRule {
  id: string;
  name: string;
  tier: CustomerTier;
  discount_pct: number;
  min_order_value?: number;
  max_discount_amount?: number;
  valid_from?: string;
  valid_to?: string;
  enabled: boolean;
  applies_to: PricingRuleScope;
  category_id?: number;
  model_id?: number;
}

export type NewPricingRule = Omit<PricingRule, "id">;

type RuleField = keyof NewPricingRule;
/** Fields to change; a field given as null clears that column. */
export type PricingRuleChanges = { [K in RuleField]?: NewPricingRule[K] | null };

// Column order of inserts and updates.
const RULE_FIELDS: readonly RuleField[] = [
  "name", "tier", "discount_pct", "min_order_value", "max_discount_amount", "valid_from", "valid_to",
  "enabled", "applies_to", "category_id", "model_id",
];
const OPTIONAL_FIELDS = ["min_order_value", "max_discount_amount", "valid_from", "valid_to", "category_id", "model_id"] as const;

function columnValue(field: RuleField, value: unknown): SqlValue {
  if (value === undefined || value === null) return null;
  if (field === "enabled") return value ? 1 : 0;
  return value as SqlValue;
}

function ruleFromRow(row: Record<string, unknown>): PricingRule {
  const rule: PricingRule = {
    id: String(row.id),
    name: String(row.name),
    tier: row.tier as CustomerTier,
    discount_pct: Number(row.discount_pct),
    enabled: row.enabled === 1,
    applies_to: row.applies_to as PricingRuleScope,
  };
  for (const field of OPTIONAL_FIELDS) {
    if (row[field] !== null && row[field] !== undefined) (rule as unknown as Record<string, unknown>)[field] = row[field];
  }
  return rule;
}

/** Every rule, highest discount first. */
export async function listPricingRules(): Promise<PricingRule[]> {
  const rows = await query("SELECT * FROM dynamic_pricing_rules ORDER BY discount_pct DESC");
  return rows.map(ruleFromRow);
}

export async function createPricingRule(rule: NewPricingRule): Promise<PricingRule> {
  const id = uuidv4();
  await execute(
    `INSERT INTO dynamic_pricing_rules (id, ${RULE_FIELDS.join(", ")}) VALUES (?, ${RULE_FIELDS.map(() => "?").join(", ")})`,
    [id, ...RULE_FIELDS.map((f) => columnValue(f, rule[f]))],
  );
  return { ...rule, id };
}

export async function updatePricingRule(id: string, changes: PricingRuleChanges): Promise<void> {
  const fields = RULE_FIELDS.filter((f) => Object.prototype.hasOwnProperty.call(changes, f) && changes[f] !== undefined);
  if (fields.length === 0) return;
  const result = await execute(
    `UPDATE dynamic_pricing_rules SET ${fields.map((f) => `${f} = ?`).join(", ")} WHERE id = ?`,
    [...fields.map((f) => columnValue(f, changes[f])), id],
  );
  if (result.rowsAffected === 0) throw new Error(`no pricing rule with id ${id}`);
}

export async function deletePricingRule(id: string): Promise<void> {
  const result = await execute("DELETE FROM dynamic_pricing_rules WHERE id = ?", [id]);
  if (result.rowsAffected === 0) throw new Error(`no pricing rule with id ${id}`);
}

export interface PricingLogEntry {
  id: string;
  timestamp: string;
  basePrice: number;
  finalPrice: number;
  multiplier: number;
  vipDiscount: number;
  reason: string | null;
}

/** The account's newest logged pricing decisions, newest first. */
export async function getPricingLog(userId: string, limit = 50): Promise<PricingLogEntry[]> {
  if (!Number.isInteger(limit) || limit < 0) throw new RangeError(`row limit must be a whole number of 0 or more, got ${limit}`);
  // both time forms are in use: order by the instant, not the text; a row
  // written without its timestamp counts from its creation
  const rows = await query<{
    id: string; at: string; base_price: number; final_price: number; multiplier: number; vip_discount: number; reason: string | null;
  }>(
    `SELECT id, COALESCE(timestamp, created_at) AS at, base_price, final_price, multiplier, vip_discount, reason
       FROM dynamic_pricing_log WHERE user_id = ?
      ORDER BY julianday(COALESCE(timestamp, created_at)) DESC, rowid DESC LIMIT ?`,
    [userId, limit],
  );
  return rows.map((r) => ({
    id: r.id,
    timestamp: r.at,
    basePrice: Number(r.base_price),
    finalPrice: Number(r.final_price),
    multiplier: Number(r.multiplier),
    vipDiscount: Number(r.vip_discount),
    reason: r.reason ?? null,
  }));
}
