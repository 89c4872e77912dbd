// One adapter per supported marketplace behind one lookup, and the functions
// the Marketplaces page calls directly for connections and listing forms.
import { allegroAdapter } from "./allegro/allegroAdapter";
import { ebayAdapter } from "./ebay/ebayAdapter";
import { etsyAdapter } from "./etsy/etsyAdapter";
import type { MarketplaceAdapter } from "./types";

const adapters: Record<string, MarketplaceAdapter> = { allegro: allegroAdapter, ebay: ebayAdapter, etsy: etsyAdapter };

/** The adapter registered under the name, or null (Amazon and OLX have none). */
export function getMarketplaceAdapter(platform: string): MarketplaceAdapter | null {
  return Object.hasOwn(adapters, platform) ? adapters[platform] : null;
}

export { openAccount, readAccountMetadata, mergeAccountMetadata } from "./accounts";
export { resolveListingFx } from "./listingRow";
export {
  buildEbayAuthorizeUrl, extractEbayAuthCode, exchangeEbayAuthCode, saveEbayTokens,
} from "./ebay/ebayAuth";
export { syncEbayCategoryTree, fetchEbayCategorySubtree } from "./ebay/ebayCategories";
export {
  createPkcePair, buildEtsyAuthorizeUrl, extractEtsyAuthCode, exchangeEtsyAuthCode, saveEtsyTokens,
} from "./etsy/etsyAuth";
export { fetchEtsyShops } from "./etsy/etsyApi";
export { syncEtsyCategoryTree } from "./etsy/etsyCategories";
export { startAllegroTokenRefresh, stopAllegroTokenRefresh } from "./allegro/allegroTokenRefresh";
export { syncAllegroCategoryTree, fetchAllegroCategoryChildren } from "./allegro/allegroCategories";
export { allegroAdapter, ebayAdapter, etsyAdapter };
