// Which marketplace commission percent applies to a price, from the most
// specific source to the least, and the commission presets valid on a day.
import { query } from "../shell/data";

export type FeeSource = "explicit" | "listing_override" | "preset" | "settings" | "fallback";

export interface FeeResolution {
  fee_pct: number;
  source: FeeSource;
}

export interface FeeOptions {
  explicitFee?: number | null;
  listingId?: string | null;
  listingFeeOverride?: number | null;
  marketplaceId?: string | null;
  settings?: { default_marketplace_fee_pct?: number | null } | null;
  /** The account; listings and settings are read only from it. */
  userId?: string | null;
  /** The local calendar date "YYYY-MM-DD" on which presets must be valid. */
  today: string;
}

export type FeePreset = {
  id: string;
  marketplace: string;
  fee_pct: number;
  fee_min: number | null;
  fee_max: number | null;
  currency: string;
  applies_from: string;
  applies_to: string | null;
  notes: string | null;
};

/** The lookups the resolution needs; the database ones are the default. */
export interface FeeLookups {
  listingFeeOverride(listingId: string, userId: string): Promise<number | null>;
  presetFeePct(marketplace: string, today: string): Promise<number | null>;
  accountDefaultFeePct(userId: string): Promise<number | null>;
}

const DATE = /^\d{4}-\d{2}-\d{2}$/;

function usable(x: unknown): x is number {
  return typeof x === "number" && Number.isFinite(x) && x >= 0;
}

function checkDate(today: string): void {
  if (!DATE.test(today)) throw new Error(`"${today}" is not a date (YYYY-MM-DD)`);
}

// Validity covers whole days: a preset starting "2026-05-14 00:00:00" applies on 14 May.
const VALID_ON = "date(applies_from) <= date(?) AND (applies_to IS NULL OR date(applies_to) >= date(?))";

export const databaseFeeLookups: FeeLookups = {
  async listingFeeOverride(listingId, userId) {
    const rows = await query<{ fee_override: number | null }>(
      "SELECT fee_override FROM marketplace_listings WHERE id = ? AND user_id = ? LIMIT 1",
      [listingId, userId],
    );
    return rows[0]?.fee_override ?? null;
  },
  async presetFeePct(marketplace, today) {
    // with several valid rows the newest rate applies
    const rows = await query<{ fee_pct: number }>(
      `SELECT fee_pct FROM marketplace_fee_presets WHERE marketplace = ? AND ${VALID_ON}
       ORDER BY applies_from DESC LIMIT 1`,
      [marketplace, today, today],
    );
    return rows[0]?.fee_pct ?? null;
  },
  async accountDefaultFeePct(userId) {
    const rows = await query<{ default_marketplace_fee_pct: number | null }>(
      "SELECT default_marketplace_fee_pct FROM settings WHERE user_id = ? LIMIT 1",
      [userId],
    );
    return rows[0]?.default_marketplace_fee_pct ?? null;
  },
};

/** First usable percent (a finite number, 0 or more) in the fixed order of sources; 0 "fallback" otherwise. */
export async function resolveMarketplaceFee(
  options: FeeOptions,
  lookups: FeeLookups = databaseFeeLookups,
): Promise<FeeResolution> {
  checkDate(options.today);
  if (usable(options.explicitFee)) return { fee_pct: options.explicitFee, source: "explicit" };
  const userId = options.userId || null;
  if (options.listingId && userId) {
    const override = await lookups.listingFeeOverride(options.listingId, userId);
    if (usable(override)) return { fee_pct: override, source: "listing_override" };
  }
  if (usable(options.listingFeeOverride)) return { fee_pct: options.listingFeeOverride, source: "listing_override" };
  if (options.marketplaceId) {
    const preset = await lookups.presetFeePct(options.marketplaceId.toLowerCase(), options.today);
    if (usable(preset)) return { fee_pct: preset, source: "preset" };
  }
  const given = options.settings?.default_marketplace_fee_pct;
  if (usable(given)) return { fee_pct: given, source: "settings" };
  if (userId) {
    const stored = await lookups.accountDefaultFeePct(userId);
    if (usable(stored)) return { fee_pct: stored, source: "settings" };
  }
  return { fee_pct: 0, source: "fallback" };
}

export async function resolveFeePct(options: FeeOptions, lookups: FeeLookups = databaseFeeLookups): Promise<number> {
  return (await resolveMarketplaceFee(options, lookups)).fee_pct;
}

/** The presets valid on `today` (local "YYYY-MM-DD"), by marketplace. */
export async function listActiveFeePresets(today: string): Promise<FeePreset[]> {
  checkDate(today);
  return query<FeePreset>(
    `SELECT id, marketplace, fee_pct, fee_min, fee_max, currency, applies_from, applies_to, notes
     FROM marketplace_fee_presets WHERE ${VALID_ON} ORDER BY marketplace, applies_from DESC`,
    [today, today],
  );
}
