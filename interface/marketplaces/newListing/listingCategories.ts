// Where a platform's categories are cached and how the form loads them.
import { readAccountMetadata } from "../accounts";
import {
  fetchAllegroCategoryChildren, fetchEbayCategorySubtree, syncAllegroCategoryTree, syncEbayCategoryTree, syncEtsyCategoryTree,
} from "../registry";
import type { MarketplaceAccount } from "../types";

/** The cache key: eBay's marketplace from the metadata (EBAY_US without one), "etsy", else "default". */
export function categoryMarketplaceId(platform: string, account: MarketplaceAccount): string {
  if (platform === "etsy") return "etsy";
  if (platform !== "ebay") return "default";
  const id = readAccountMetadata(account).marketplace_id;
  return typeof id === "string" && id ? id : "EBAY_US";
}

export interface CategoryLoaders {
  loadTree(): Promise<unknown>;
  loadChildren(externalId: string): Promise<unknown>;
}

export function categoryLoaders(platform: string, account: MarketplaceAccount, marketplaceId: string): CategoryLoaders {
  if (platform === "allegro") {
    return {
      loadTree: () => syncAllegroCategoryTree(account, marketplaceId),
      loadChildren: (id) => fetchAllegroCategoryChildren(account, id, marketplaceId),
    };
  }
  if (platform === "ebay") {
    return {
      loadTree: () => syncEbayCategoryTree(account, marketplaceId),
      loadChildren: (id) => fetchEbayCategorySubtree(account, id, marketplaceId),
    };
  }
  // Etsy's tree comes whole: there are no children to fetch.
  return { loadTree: () => syncEtsyCategoryTree(account), loadChildren: async () => undefined };
}
