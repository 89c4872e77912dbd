// The row a created listing leaves in marketplace_listings, with the
// exchange-rate snapshot of the day it was listed.
import { v4 as uuidv4 } from "uuid";
import { execute } from "../shell/data/db";
import { lastBusinessDayBefore } from "../finance/businessDays";
import { isSupportedCurrency, todayIso } from "../finance/currencies";
import { getUserActiveCurrencies } from "../finance/documentFx";
import { ensureRateForDate, getDocumentRate } from "../finance/fxRates";
import type { ListingInput, MarketplaceAccount, SupportedPlatform } from "./types";

export interface ListingFx {
  currency: string;
  fxRateAtListing: number | null;
  fxRateDate: string | null;
}

/** Thrown before any request when the listing's currency cannot be snapshotted. */
export function checkListingCurrency(currency: string): string {
  const code = String(currency).toUpperCase();
  if (!isSupportedCurrency(code)) throw new Error(`FX_INVALID_CURRENCY: ${currency}`);
  return code;
}

export const LISTING_PRICE_ERROR = "Listing price must be a number of 0 or more";
export const LISTING_QUANTITY_ERROR = "Listing quantity must be a whole number of 0 or more";

/** What every adapter checks before its first request: a price, a quantity and a currency it can record. */
export function checkListingInput(input: Pick<ListingInput, "price" | "quantity" | "currency">): void {
  if (typeof input.price !== "number" || !Number.isFinite(input.price) || input.price < 0) throw new Error(LISTING_PRICE_ERROR);
  if (!Number.isInteger(input.quantity) || input.quantity < 0) throw new Error(LISTING_QUANTITY_ERROR);
  checkListingCurrency(input.currency);
}

/** The currency snapshot: the mid rate of the last business day before today (none for PLN). */
export async function resolveListingFx(userId: string, currency: string, now: Date = new Date()): Promise<ListingFx> {
  const code = checkListingCurrency(currency);
  if (code === "PLN") return { currency: "PLN", fxRateAtListing: null, fxRateDate: null };
  const today = todayIso(now);
  try {
    const active: string[] = await getUserActiveCurrencies(userId);
    if (!active.includes(code)) active.push(code);
    // The rate taken is that of the business day before today, so that is the
    // day whose table must be stored (today's own table would not serve).
    await ensureRateForDate(code, lastBusinessDayBefore(today), active);
  } catch (error) {
    console.warn("[fx] ensureRateForDate failed for listing", error);
  }
  const rate = await getDocumentRate(code, today);
  return { currency: code, fxRateAtListing: rate?.rate_mid ?? null, fxRateDate: rate?.rate_date ?? null };
}

export interface CreatedListing {
  platform: SupportedPlatform;
  externalId: string | null;
  externalUrl: string | null;
  status: string;
  metadata: unknown;
}

const LISTING_COLUMNS = [
  "id", "user_id", "account_id", "model_id", "platform", "external_id", "external_url", "title",
  "description_pl", "description_en", "description_de", "active_language", "category_external_id",
  "price", "currency", "quantity", "condition", "status", "sync_status", "last_synced_at", "metadata_json",
  "listing_currency", "fx_rate_at_listing", "fx_rate_date", "created_at", "updated_at",
] as const;

const orNull = (text: string | undefined | null) => (text ? text : null);

/** Snapshot and insert in one go; gives the new row's id. */
export async function recordListing(account: MarketplaceAccount, input: ListingInput, created: CreatedListing, now: Date = new Date()): Promise<string> {
  const fx = await resolveListingFx(account.user_id, input.currency, now);
  const id = uuidv4();
  const at = now.toISOString();
  const values = [
    id, account.user_id, account.id, input.modelId, created.platform, created.externalId, created.externalUrl, input.title,
    orNull(input.descriptionPl), orNull(input.descriptionEn), orNull(input.descriptionDe), input.activeLanguage, input.categoryId,
    input.price, input.currency, input.quantity, input.condition, created.status, "synced", at,
    JSON.stringify(created.metadata ?? {}), fx.currency, fx.fxRateAtListing, fx.fxRateDate, at, at,
  ];
  await execute(
    `INSERT INTO marketplace_listings (${LISTING_COLUMNS.join(", ")}) VALUES (${LISTING_COLUMNS.map(() => "?").join(", ")})`,
    values,
  );
  return id;
}

/** The failure text of a step after the marketplace already holds the listing. */
export function listingLeftBehind(platform: string, externalId: string | null, externalUrl: string | null, error: unknown): string {
  const cause = error instanceof Error ? error.message : String(error);
  return `${cause} (the listing ${externalId ?? "?"} stays on ${platform}${externalUrl ? ` at ${externalUrl}` : ""}; no row was saved)`;
}
