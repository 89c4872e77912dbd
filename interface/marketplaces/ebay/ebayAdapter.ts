// The eBay adapter: listings through the Sell APIs (location, inventory item,
// offer, publish) with the business policies eBay requires.
import { readAccountMetadata, metadataText } from "../accounts";
import { descriptionOrTitle } from "../listingText";
import { checkListingInput, listingLeftBehind, recordListing } from "../listingRow";
import { sendApiRequest } from "../marketplaceHttp";
import { withConventions } from "../adapterConventions";
import type { ListingInput, ListingResult, MarketplaceAccount, MarketplaceAdapter, RemoteListing } from "../types";
import {
  createEbayOffer, ebayListingUrl, ebayMarketplaceOf, ebayRestHost, ensureEbayLocation, fetchEbayPolicies, listEbayOffers,
  putEbayInventoryItem, publishEbayOffer, setEbayQuantity, withdrawEbayOffer, type EbayOffer,
} from "./ebayApi";
import { refreshEbayToken } from "./ebayAuth";
import { ebayCategoryAttributes, ebayCategoryTree, freshEbayAccount } from "./ebayCategories";

export const EBAY_POLICIES_MISSING =
  "eBay business policies missing — set them up in eBay Seller Hub (fulfillment, return and payment) and opt-in to business policies before creating listings.";

const CONDITIONS: Record<string, string> = { NEW: "NEW", USED: "USED_GOOD", REFURBISHED: "CERTIFIED_REFURBISHED" };

/** "QV-", 8 characters of the model id, "-" and the time in ms; 50 characters at most. */
export const ebaySku = (modelId: string, nowMs: number) => `QV-${modelId.slice(0, 8)}-${nowMs}`.slice(0, 50);

export function ebayInventoryItem(input: ListingInput, description: string) {
  return {
    product: { title: input.title, description, ...(input.imageUrls.length ? { imageUrls: input.imageUrls } : {}) },
    condition: CONDITIONS[String(input.condition)] ?? "NEW",
    availability: { shipToLocationAvailability: { quantity: input.quantity } },
  };
}

async function createEbayListing(account: MarketplaceAccount, input: ListingInput, now: () => Date): Promise<ListingResult> {
  checkListingInput(input);
  const fresh = await freshEbayAccount(account, now());
  const metadata = readAccountMetadata(fresh);
  const marketplaceId = ebayMarketplaceOf(fresh);
  const locationKey = metadataText(metadata, "merchantLocationKey") ?? "quorvane-default";
  const sku = ebaySku(input.modelId, now().getTime());
  await ensureEbayLocation(fresh, locationKey, { country: marketplaceId.replace("EBAY_", "") });
  const policies = await fetchEbayPolicies(fresh);
  if (!policies.fulfillmentPolicies.length || !policies.returnPolicies.length || !policies.paymentPolicies.length) {
    return { success: false, error: EBAY_POLICIES_MISSING };
  }
  const description = descriptionOrTitle(input);
  await putEbayInventoryItem(fresh, sku, ebayInventoryItem(input, description));
  const offer = await createEbayOffer(fresh, {
    sku,
    marketplaceId,
    format: "FIXED_PRICE",
    categoryId: input.categoryId,
    pricingSummary: { price: { value: Number(input.price).toFixed(2), currency: input.currency || "USD" } },
    listingDescription: description,
    merchantLocationKey: locationKey,
    fulfillmentPolicyId: policies.fulfillmentPolicies[0].id,
    returnPolicyId: policies.returnPolicies[0].id,
    paymentPolicyId: policies.paymentPolicies[0].id,
    availableQuantity: input.quantity,
  });
  if (!offer.offerId) throw new Error("eBay offer: no offerId in the reply");
  const published = await publishEbayOffer(fresh, offer.offerId);
  if (!published.listingId) throw new Error(`eBay publish: no listingId in the reply (offer ${offer.offerId} stays unpublished)`);
  const listingId = String(published.listingId);
  const externalUrl = ebayListingUrl(marketplaceId, listingId);
  try {
    await recordListing(fresh, input, {
      platform: "ebay", externalId: listingId, externalUrl, status: "active", metadata: { sku, offerId: offer.offerId, marketplaceId },
    }, now());
  } catch (error) {
    return { success: false, error: listingLeftBehind("eBay", listingId, externalUrl, error) };
  }
  return { success: true, externalId: listingId, externalUrl };
}

const listingIdOf = (offer: EbayOffer) => offer.listingId ?? offer.listing?.listingId;

function findOffer(offers: EbayOffer[], externalId: string): EbayOffer | undefined {
  return offers.find((o) => o.offerId === externalId || listingIdOf(o) === externalId);
}

export function createEbayAdapter(now: () => Date = () => new Date()): MarketplaceAdapter {
  return withConventions("[eBay]", {
    platform: "ebay",
    async authenticate(account) {
      const response = await sendApiRequest({
        method: "GET",
        url: `${ebayRestHost(account)}/commerce/taxonomy/v1/get_default_category_tree_id?marketplace_id=${encodeURIComponent(ebayMarketplaceOf(account))}`,
        headers: { Authorization: `Bearer ${account.access_token}`, Accept: "application/json" },
      });
      return response.ok;
    },
    refreshToken: (account) => refreshEbayToken(account, now),
    getCategoryTree: (marketplaceId) => ebayCategoryTree(marketplaceId),
    getCategoryAttributes: (categoryId, account) => ebayCategoryAttributes(categoryId, account),
    createListing: (account, input) => createEbayListing(account, input, now),
    async fetchListings(account): Promise<RemoteListing[]> {
      const fresh = await freshEbayAccount(account, now());
      const marketplaceId = ebayMarketplaceOf(fresh);
      const at = now().toISOString();
      return (await listEbayOffers(fresh)).map((offer) => {
        const listingId = listingIdOf(offer);
        const id = String(listingId ?? offer.offerId ?? "");
        return {
          id,
          external_id: id,
          external_url: listingId ? ebayListingUrl(marketplaceId, String(listingId)) : null,
          title: offer.sku ?? id,
          status: offer.status ?? "unknown",
          price: Number(offer.pricingSummary?.price?.value ?? 0) || 0,
          quantity: Number(offer.availableQuantity ?? 0) || 0,
          last_synced_at: at,
        };
      });
    },
    async endListing(account, externalId) {
      const fresh = await freshEbayAccount(account, now());
      const offer = findOffer(await listEbayOffers(fresh), externalId);
      if (!offer?.offerId) return false;
      await withdrawEbayOffer(fresh, offer.offerId);
      return true;
    },
    async syncStock(account, externalId, quantity) {
      const fresh = await freshEbayAccount(account, now());
      const offer = findOffer(await listEbayOffers(fresh), externalId);
      if (!offer?.sku) return false;
      await setEbayQuantity(fresh, offer.sku, quantity);
      return true;
    },
  });
}

export const ebayAdapter = createEbayAdapter();
