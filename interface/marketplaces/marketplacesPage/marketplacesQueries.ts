// The Marketplaces page's reads and writes: a platform's listings of the
// account, the account's default fee, and a listing's fee override.
import { execute, query, queryPaginated, type PageResult } from "../../shell/data/db";
import { orderBy, textColumn, type ListOrder, type ListSort } from "../../shell/data/listOrder";
import { requireModuleLevel } from "../../shell/permissions/permissions";

export interface ListingRow {
  id: string;
  external_id: string | null;
  external_url: string | null;
  title: string;
  status: string;
  price: number;
  currency: string | null;
  fx_rate_at_listing: number | null;
  quantity: number;
  model_id: string | null;
  fee_override: number | null;
  platform: string;
  model_name: string | null;
  [key: string]: unknown;
}

/** The orders the listings' table offers; newest first otherwise. */
export const LISTING_ORDER: ListOrder = {
  columns: {
    title: textColumn("l.title"), model_name: textColumn("m.name"), price: "l.price", quantity: "l.quantity", status: "l.status",
    external_id: "l.external_id",
  },
  unsorted: "julianday(l.created_at) DESC, l.rowid DESC",
};

/** A page of the account's listings on the platform, over all its accounts there, in the table's order. */
export function pagePlatformListings(userId: string, platform: string, page = 1, pageSize = 50, sort: ListSort | null = null): Promise<PageResult<ListingRow>> {
  return queryPaginated<ListingRow>(
    `SELECT l.id, l.external_id, l.external_url, l.title, l.status, l.price, l.currency, l.fx_rate_at_listing, l.quantity,
            l.model_id, l.fee_override, l.platform, m.name AS model_name
       FROM marketplace_listings l LEFT JOIN models m ON m.id = l.model_id AND m.user_id = l.user_id
      WHERE l.user_id = ? AND l.platform = ?${orderBy(LISTING_ORDER, sort)}`,
    [userId, platform], page, pageSize,
  );
}

export async function loadDefaultFeePct(userId: string): Promise<number> {
  const [row] = await query<{ pct: number | null }>("SELECT default_marketplace_fee_pct AS pct FROM settings WHERE user_id = ?", [userId]);
  return row?.pct === null || row?.pct === undefined ? 0 : Number(row.pct);
}

/** Sets (or with null clears) the listing's override; refuses a listing of another account. */
export async function setListingFeeOverride(userId: string, listingId: string, feePct: number | null): Promise<void> {
  await requireModuleLevel(userId, "marketplaces", "edit");
  if (feePct !== null && !(Number.isFinite(feePct) && feePct >= 0 && feePct < 100)) throw new Error("Fee must be at least 0 and below 100");
  const result = await execute(
    "UPDATE marketplace_listings SET fee_override = ?, updated_at = datetime('now') WHERE id = ? AND user_id = ?",
    [feePct, listingId, userId],
  );
  if (result.rowsAffected !== 1) throw new Error("Listing not found");
}
