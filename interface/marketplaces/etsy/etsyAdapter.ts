// The Etsy adapter: draft listings in the account's shop, stock and state
// changes through the Open API v3.
import { execute } from "../../shell/data/db";
import { mergeAccountMetadata } from "../accounts";
import { descriptionOrTitle, etsyTagsFromTitle, leadingInteger } from "../listingText";
import { checkListingInput, listingLeftBehind, recordListing } from "../listingRow";
import { withConventions } from "../adapterConventions";
import type { ListingInput, ListingResult, MarketplaceAccount, MarketplaceAdapter } from "../types";
import { etsyCall, etsyListingPage, etsyShopOf, fetchEtsyShops, freshEtsyAccount } from "./etsyApi";
import { refreshEtsyToken } from "./etsyAuth";
import { etsyCategoryAttributes, etsyCategoryTree } from "./etsyCategories";

export const ETSY_NO_SHOP = "No Etsy shop found on this account";
export const ETSY_BAD_TAXONOMY = "Etsy: invalid taxonomy_id (categoryId must be numeric)";

/** The shop of the account, finding and recording the first one when none is stored. */
async function shopFor(account: MarketplaceAccount, now: Date): Promise<{ account: MarketplaceAccount; shop: string | null }> {
  const stored = etsyShopOf(account);
  if (stored) return { account, shop: stored };
  const shops = await fetchEtsyShops(account);
  if (!shops.length) return { account, shop: null };
  const shop = String(shops[0].shop_id);
  const merged = await mergeAccountMetadata(account, { shop_id: shops[0].shop_id });
  await execute("UPDATE marketplace_accounts SET shop_id=?, updated_at=? WHERE id=? AND user_id=?", [shop, now.toISOString(), account.id, account.user_id]);
  return { account: { ...account, shop_id: shop, metadata_json: JSON.stringify(merged) }, shop };
}

export function etsyDraftFields(input: ListingInput, taxonomyId: number): Record<string, unknown> {
  const tags = etsyTagsFromTitle(input.title);
  return {
    quantity: input.quantity,
    title: input.title.slice(0, 140),
    description: descriptionOrTitle(input),
    price: input.price,
    who_made: "i_did",
    when_made: "made_to_order",
    taxonomy_id: taxonomyId,
    type: "physical",
    state: "draft",
    should_auto_renew: false,
    ...(tags.length ? { tags } : {}),
  };
}

async function createEtsyListing(account: MarketplaceAccount, input: ListingInput, now: () => Date): Promise<ListingResult> {
  checkListingInput(input);
  const found = await shopFor(await freshEtsyAccount(account, now()), now());
  if (!found.shop) return { success: false, error: ETSY_NO_SHOP };
  const taxonomyId = leadingInteger(input.categoryId);
  if (taxonomyId === null) return { success: false, error: ETSY_BAD_TAXONOMY };
  const reply = await etsyCall<{ listing_id?: number | string; url?: string } | null>(
    found.account,
    `/shops/${encodeURIComponent(found.shop)}/listings`,
    { method: "POST", body: etsyDraftFields(input, taxonomyId), form: true },
  );
  if (reply?.listing_id === undefined || reply.listing_id === null) throw new Error("Etsy API: no listing_id in the reply");
  const listingId = String(reply.listing_id);
  const externalUrl = reply.url || etsyListingPage(listingId);
  try {
    await recordListing(found.account, input, {
      platform: "etsy", externalId: listingId, externalUrl, status: "draft", metadata: { shop_id: found.shop, listing_id: reply.listing_id },
    }, now());
  } catch (error) {
    return { success: false, error: listingLeftBehind("Etsy", listingId, externalUrl, error) };
  }
  return { success: true, externalId: listingId, externalUrl };
}

interface EtsyListing {
  listing_id: number | string;
  url?: string;
  title?: string;
  state?: string;
  quantity?: number;
  price?: { amount?: number; divisor?: number };
}

export function createEtsyAdapter(now: () => Date = () => new Date()): MarketplaceAdapter {
  return withConventions("[Etsy]", {
    platform: "etsy",
    async authenticate(account) {
      await etsyCall(account, "/openapi-ping");
      return true;
    },
    refreshToken: (account) => refreshEtsyToken(account, now),
    getCategoryTree: (marketplaceId) => etsyCategoryTree(marketplaceId),
    getCategoryAttributes: (categoryId, account) => etsyCategoryAttributes(categoryId, account),
    createListing: (account, input) => createEtsyListing(account, input, now),
    async fetchListings(account) {
      const fresh = await freshEtsyAccount(account, now());
      const shop = etsyShopOf(fresh);
      if (!shop) return [];
      const reply = await etsyCall<{ results?: EtsyListing[] } | null>(fresh, `/shops/${encodeURIComponent(shop)}/listings`, {
        query: { state: "active", limit: 100 },
      });
      const at = now().toISOString();
      return (reply?.results ?? []).map((l) => {
        const id = String(l.listing_id);
        const price = l.price && l.price.divisor ? Number(l.price.amount ?? 0) / Number(l.price.divisor) : 0;
        return {
          id, external_id: id, external_url: l.url || etsyListingPage(id), title: l.title ?? "", status: l.state ?? "",
          price, quantity: Number(l.quantity ?? 0) || 0, last_synced_at: at,
        };
      });
    },
    async endListing(account, externalId) {
      const shop = etsyShopOf(account);
      const listing = leadingInteger(externalId);
      if (!shop || listing === null) return false;
      const fresh = await freshEtsyAccount(account, now());
      await etsyCall(fresh, `/shops/${encodeURIComponent(shop)}/listings/${listing}`, { method: "PUT", body: { state: "inactive" }, form: true });
      return true;
    },
    async syncStock(account, externalId, quantity) {
      const shop = etsyShopOf(account);
      const listing = leadingInteger(externalId);
      if (!shop || listing === null) return false;
      const fresh = await freshEtsyAccount(account, now());
      await etsyCall(fresh, `/shops/${encodeURIComponent(shop)}/listings/${listing}/inventory`, {
        method: "PUT", body: { products: [{ offerings: [{ quantity, is_enabled: true }] }] },
      });
      return true;
    },
  });
}

export const etsyAdapter = createEtsyAdapter();
