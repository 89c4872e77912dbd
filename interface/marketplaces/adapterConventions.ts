// The one convention of adapter operations, so that a page can call them
// without guarding: listing work never throws (a failure result, an empty
// list, false), while category reads let their failures through.
import { errorText, type MarketplaceAdapter } from "./types";

/** An adapter whose operations may throw; `withConventions` turns throws into the agreed answers. */
export type ThrowingAdapter = MarketplaceAdapter;

export function withConventions(tag: "[Allegro]" | "[eBay]" | "[Etsy]", raw: ThrowingAdapter): MarketplaceAdapter {
  return {
    platform: raw.platform,
    async authenticate(account) {
      if (!account.access_token) return false;
      try {
        return await raw.authenticate(account);
      } catch {
        return false;
      }
    },
    refreshToken: (account) => raw.refreshToken(account),
    getCategoryTree: (marketplaceId) => raw.getCategoryTree(marketplaceId),
    getCategoryAttributes: (categoryId, account) => raw.getCategoryAttributes(categoryId, account),
    async createListing(account, input) {
      try {
        return await raw.createListing(account, input);
      } catch (error) {
        return { success: false, error: errorText(error) };
      }
    },
    async fetchListings(account) {
      try {
        return await raw.fetchListings(account);
      } catch (error) {
        console.warn(`${tag} fetchListings failed:`, errorText(error));
        return [];
      }
    },
    async endListing(account, externalId) {
      try {
        return await raw.endListing(account, externalId);
      } catch {
        return false;
      }
    },
    async syncStock(account, externalId, quantity) {
      try {
        return await raw.syncStock(account, externalId, quantity);
      } catch {
        return false;
      }
    },
  };
}
