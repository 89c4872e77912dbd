// What a detailed quote states, from one copy's figures: the cost breakdown of the quoted
// quantity, the price at the chosen margin and its gross.
import { calculateJobCost, forCopies, priceForMargin, type JobCostBreakdown, type JobCostInput, type PricingSettings } from "../production/costModel";
import { quoteUnitGross } from "../finance/quotes";

export interface QuotePricing {
  breakdown: JobCostBreakdown;
  /** The net price of one copy at the chosen margin. */
  unitPrice: number;
  /** That price with the quote's VAT, as its lines carry it. */
  unitGross: number;
}

export function quotePricing(perCopy: JobCostInput, settings: PricingSettings, quantity: number, marginPercent: number): QuotePricing {
  const breakdown = calculateJobCost(forCopies(perCopy, quantity), settings);
  const unitPrice = priceForMargin(breakdown.unit_cost, marginPercent);
  return { breakdown, unitPrice, unitGross: quoteUnitGross(unitPrice) };
}
