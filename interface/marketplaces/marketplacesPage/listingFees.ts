// Which fee applies to a listing (its own override, today's preset of its
// marketplace, or the account default), and the net-amount hint of a listing
// in a foreign currency.
import { convertPayout, type Payout } from "../../finance/currencies";

export type FeeSource = "override" | "preset" | "default";

export interface EffectiveFee {
  feePct: number;
  source: FeeSource;
}

export interface FeePresetLike {
  marketplace: string;
  fee_pct: number;
}

/** The fixed percentages of the net-amount hint only; the fee column uses the effective fee. */
export const platformFeeEstimates: Record<string, number> = { allegro: 10, ebay: 13, etsy: 9.5, amazon: 15, olx: 0 };
export const feeEstimateOf = (platform: string) => (Object.hasOwn(platformFeeEstimates, platform) ? platformFeeEstimates[platform] : 10);

export function resolveListingFee(
  listing: { fee_override: number | null; platform: string },
  presets: readonly FeePresetLike[],
  defaultPct: number,
): EffectiveFee {
  if (listing.fee_override !== null && listing.fee_override !== undefined) return { feePct: Number(listing.fee_override), source: "override" };
  const preset = presets.find((p) => p.marketplace === listing.platform);
  if (preset) return { feePct: Number(preset.fee_pct), source: "preset" };
  return { feePct: defaultPct, source: "default" };
}

export const presetFeeOf = (platform: string, presets: readonly FeePresetLike[]) =>
  presets.find((p) => p.marketplace === platform)?.fee_pct ?? null;

export interface PriceHint {
  currency: string;
  feePct: number;
  payout: Payout;
}

/** The listing's currency in capitals ("PLN" when empty). */
export const listingCurrency = (currency: string | null | undefined) => (currency ? currency.toUpperCase() : "PLN");

/** The hint for a foreign listing with a stored rate, or null (PLN, no rate, or a price the conversion refuses). */
export function listingPriceHint(
  listing: { price: number; currency: string | null; fx_rate_at_listing: number | null },
  platform: string,
): PriceHint | null {
  const currency = listingCurrency(listing.currency);
  const rate = listing.fx_rate_at_listing;
  if (currency === "PLN" || rate === null || rate === undefined || !(Number(rate) > 0)) return null;
  const feePct = feeEstimateOf(platform);
  try {
    return { currency, feePct, payout: convertPayout(Number(listing.price), feePct, Number(rate)) };
  } catch {
    return null;
  }
}

/** A fee typed into the override dialog: a finite number from 0 to below 100, else null. */
export function parseFeeOverride(text: string): number | null {
  if (!text.trim()) return null;
  const value = Number(text);
  return Number.isFinite(value) && value >= 0 && value < 100 ? value : null;
}
