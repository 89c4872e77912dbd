// Rewrites a platform's cached category tree from the platform's own
// download, with progress, and answers questions over the cache.
import { metadataText, readAccountMetadata } from "./accounts";
import { syncAllegroCategoryTree } from "./allegro/allegroCategories";
import { replaceCategoryCache } from "./categoryStore";
import { EBAY_DEFAULT_MARKETPLACE } from "./ebay/ebayApi";
import { syncEbayCategoryTree } from "./ebay/ebayCategories";
import { ETSY_CACHE_KEY, syncEtsyCategoryTree } from "./etsy/etsyCategories";
import { getMarketplaceAdapter } from "./registry";
import { errorText, type CategoryNode, type MarketplaceAccount } from "./types";

export {
  searchCategories, getCategoryChildren, getCategoryByExternalId, getCategoryBreadcrumb, getCategoryCacheInfo, getLeafCategories,
  type CachedCategory,
} from "./categoryQueries";

export interface CategorySyncProgress {
  platform: string;
  phase: "fetching" | "saving" | "done" | "error";
  total: number;
  saved: number;
  error?: string;
}

/** Each platform's download and the cache key it fills. */
const downloads: Record<string, { key: (account: MarketplaceAccount) => string; fetch: (account: MarketplaceAccount, key: string) => Promise<CategoryNode[]> }> = {
  allegro: { key: (a) => a.marketplace_id || "default", fetch: (a, key) => syncAllegroCategoryTree(a, key) },
  ebay: {
    key: (a) => a.marketplace_id || metadataText(readAccountMetadata(a), "marketplace_id") || EBAY_DEFAULT_MARKETPLACE,
    fetch: (a, key) => syncEbayCategoryTree(a, key),
  },
  etsy: { key: () => ETSY_CACHE_KEY, fetch: (a) => syncEtsyCategoryTree(a) },
};

/** Downloads the platform's tree and stores it anew under the account's key; gives the rows written. */
export async function syncCategories(platform: string, account: MarketplaceAccount, onProgress?: (progress: CategorySyncProgress) => void): Promise<number> {
  const download = getMarketplaceAdapter(platform) ? downloads[platform] : undefined;
  if (!download) throw new Error(`No adapter registered for platform: ${platform}`);
  const key = download.key(account);
  onProgress?.({ platform, phase: "fetching", total: 0, saved: 0 });
  let nodes: CategoryNode[];
  try {
    nodes = await download.fetch(account, key);
  } catch (error) {
    onProgress?.({ platform, phase: "error", total: 0, saved: 0, error: errorText(error) });
    throw error;
  }
  if (nodes.length === 0) {
    onProgress?.({ platform, phase: "done", total: 0, saved: 0 });
    return 0;
  }
  const total = nodes.length;
  onProgress?.({ platform, phase: "saving", total, saved: 0 });
  const saved = await replaceCategoryCache(platform, key, nodes, (count) => onProgress?.({ platform, phase: "saving", total, saved: count }));
  onProgress?.({ platform, phase: "done", total, saved });
  return saved;
}

