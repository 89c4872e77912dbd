// The Allegro adapter: product offers created inactive, listed, ended and
// restocked through Allegro's REST API.
import { allegroDescriptionHtml } from "../listingText";
import { checkListingInput, listingLeftBehind, recordListing } from "../listingRow";
import { withConventions } from "../adapterConventions";
import type { ListingInput, ListingResult, MarketplaceAccount, MarketplaceAdapter } from "../types";
import { allegroCall, allegroOfferPage, freshAllegroAccount, refreshAllegroToken } from "./allegroApi";
import { allegroCategoryAttributes, allegroCategoryTree } from "./allegroCategories";

const asTexts = (value: unknown): string[] => (Array.isArray(value) ? value.map(String) : [String(value)]);

export function allegroOfferPayload(input: ListingInput) {
  return {
    name: input.title,
    category: { id: input.categoryId },
    parameters: Object.entries(input.attributes ?? {}).map(([id, value]) => ({ id, values: asTexts(value) })),
    sellingMode: { format: "BUY_NOW", price: { amount: Number(input.price).toFixed(2), currency: input.currency || "PLN" } },
    stock: { available: input.quantity, unit: "UNIT" },
    description: { sections: [{ items: [{ type: "TEXT", content: allegroDescriptionHtml(input) }] }] },
    images: (input.imageUrls ?? []).map((url) => ({ url })),
    publication: { status: "INACTIVE" },
  };
}

async function createAllegroListing(account: MarketplaceAccount, input: ListingInput, now: () => Date): Promise<ListingResult> {
  checkListingInput(input);
  const fresh = await freshAllegroAccount(account, now());
  const reply = await allegroCall<{ id?: string } | null>(fresh, "/sale/product-offers", { method: "POST", body: allegroOfferPayload(input) });
  const externalId = reply?.id ? String(reply.id) : null;
  const externalUrl = externalId ? allegroOfferPage(fresh, externalId) : null;
  try {
    await recordListing(fresh, input, { platform: "allegro", externalId, externalUrl, status: "draft", metadata: reply ?? {} }, now());
  } catch (error) {
    return { success: false, error: listingLeftBehind("Allegro", externalId, externalUrl, error) };
  }
  return { success: true, externalId, externalUrl };
}

interface AllegroOffer {
  id: string;
  name?: string;
  external?: { url?: string } | null;
  publication?: { status?: string };
  sellingMode?: { price?: { amount?: string | number } };
  stock?: { available?: number };
}

export function createAllegroAdapter(now: () => Date = () => new Date()): MarketplaceAdapter {
  return withConventions("[Allegro]", {
    platform: "allegro",
    async authenticate(account) {
      await allegroCall(account, "/me");
      return true;
    },
    refreshToken: (account) => refreshAllegroToken(account, now),
    getCategoryTree: (marketplaceId) => allegroCategoryTree(marketplaceId),
    getCategoryAttributes: (categoryId, account) => allegroCategoryAttributes(categoryId, account),
    createListing: (account, input) => createAllegroListing(account, input, now),
    async fetchListings(account) {
      const fresh = await freshAllegroAccount(account, now());
      const reply = await allegroCall<{ offers?: AllegroOffer[] } | null>(fresh, "/sale/offers", { query: { limit: 100 } });
      const at = now().toISOString();
      return (reply?.offers ?? []).map((o) => ({
        id: String(o.id), external_id: String(o.id), external_url: o.external?.url || allegroOfferPage(fresh, String(o.id)),
        title: o.name ?? "", status: o.publication?.status ?? "unknown",
        price: Number(o.sellingMode?.price?.amount ?? 0) || 0, quantity: Number(o.stock?.available ?? 0) || 0, last_synced_at: at,
      }));
    },
    async endListing(account, offerId) {
      const fresh = await freshAllegroAccount(account, now());
      await allegroCall(fresh, `/sale/offers/${encodeURIComponent(offerId)}/publication`, { method: "PUT", body: { publication: { status: "ENDED" } } });
      return true;
    },
    async syncStock(account, offerId, quantity) {
      const fresh = await freshAllegroAccount(account, now());
      await allegroCall(fresh, `/sale/product-offers/${encodeURIComponent(offerId)}`, { method: "PATCH", body: { stock: { available: quantity } } });
      return true;
    },
  });
}

export const allegroAdapter = createAllegroAdapter();
