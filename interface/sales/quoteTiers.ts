// The volume tiers of a detailed quote: one document line per tier quantity,
// every line at the same custom unit price.
export const DEFAULT_TIERS = [1, 5, 10];
export const MAX_QUOTE_STL_BYTES = 52_428_800;

/** The next tier: twice the last one, or 1 when none is left. */
export function nextTier(tiers: readonly number[]): number {
  return tiers.length === 0 ? 1 : tiers[tiers.length - 1] * 2;
}

export interface TierLine {
  quantity: number;
  unit_net_price: number;
  description: string;
}

export function tierLines(tiers: readonly number[], unitPrice: number, describe: (qty: number) => string): TierLine[] {
  return tiers.map((quantity) => ({ quantity, unit_net_price: unitPrice, description: describe(quantity) }));
}
