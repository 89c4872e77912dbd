// The commission of the calculator, resolved anew on every change of mode,
// preset, listing or settings; a resolution that ends after a newer one has
// started is dropped, so a slow lookup never overwrites a later choice.
import { resolveFeePct, type FeeLookups, type FeeOptions } from "../marketplaceFees";
import type { MarketplaceMode } from "./calculatorModel";

export interface FeeChoice {
  mode: MarketplaceMode;
  marketplaceId: string;
  listingId: string;
  userId: string;
  settings: { default_marketplace_fee_pct?: number | null };
  today: string;
}

/** The options of the resolution for a mode that resolves ("preset" or "listing"), or null. */
export function feeOptionsFor(choice: FeeChoice): FeeOptions | null {
  const common = { userId: choice.userId, settings: choice.settings, today: choice.today };
  if (choice.mode === "preset") return { ...common, marketplaceId: choice.marketplaceId };
  if (choice.mode === "listing") return { ...common, listingId: choice.listingId };
  return null;
}

/**
 * Resolves in sequence: `resolve` gives the percent, or null when a later call
 * (or a `supersede`, for a change that needs no lookup) came meanwhile.
 */
export function latestFeeResolver(lookups?: FeeLookups) {
  let sequence = 0;
  return {
    supersede(): void {
      sequence += 1;
    },
    async resolve(options: FeeOptions): Promise<number | null> {
      const mine = ++sequence;
      const pct = await resolveFeePct(options, lookups);
      return mine === sequence ? pct : null;
    },
  };
}
