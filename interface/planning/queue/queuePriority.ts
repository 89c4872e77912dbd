// A queue row's priority raised or lowered by the tier of the customer behind it.
import { roundMoney } from "../../shell/money";

export type CustomerTier = "vip" | "standard" | "low";

const BONUS: Record<string, number> = { vip: 15, standard: 0, low: -5 };
export const MAX_ADJUSTED_PRIORITY = 115;

export function tierPriorityBonus(tier: string | null | undefined): number {
  return BONUS[String(tier ?? "")] ?? 0;
}

export function adjustedPriority(score: number | null | undefined, tier: string | null | undefined): number {
  const raised = Number(score ?? 0) + tierPriorityBonus(tier);
  return roundMoney(Math.min(MAX_ADJUSTED_PRIORITY, Math.max(0, raised)));
}

/** A known tier word, "standard" for anything else. */
export function customerTier(tier: string | null | undefined): CustomerTier {
  return tier === "vip" || tier === "low" ? tier : "standard";
}
