// The records every marketplace adapter, page and category module shares.

export type PlatformKey = "allegro" | "ebay" | "etsy" | "amazon" | "olx";
export type SupportedPlatform = "allegro" | "ebay" | "etsy";

export interface MarketplacePlatform {
  key: PlatformKey;
  label: string;
  icon: string;
  color: string;
  supported: boolean;
}

/** The platforms the pages show, in this order; only the supported three have adapters. */
export const marketplacePlatforms: Record<PlatformKey, MarketplacePlatform> = {
  allegro: { key: "allegro", label: "Allegro", icon: "\u{1F7E0}", color: "#ff5a00", supported: true },
  ebay: { key: "ebay", label: "eBay", icon: "\u{1F535}", color: "#0064d2", supported: true },
  etsy: { key: "etsy", label: "Etsy", icon: "\u{1F7E7}", color: "#f1641e", supported: true },
  amazon: { key: "amazon", label: "Amazon", icon: "\u{1F7E1}", color: "#ff9900", supported: false },
  olx: { key: "olx", label: "OLX", icon: "\u{1F7E2}", color: "#23e5db", supported: false },
};

/** One `marketplace_accounts` row with its secrets opened; made only by `openAccount`. */
export interface MarketplaceAccount {
  id: string;
  user_id: string;
  platform: string;
  account_label: string | null;
  client_id: string | null;
  client_secret: string | null;
  access_token: string | null;
  refresh_token: string | null;
  token_expires_at: string | null;
  scope: string | null;
  marketplace_id: string | null;
  shop_id: string | null;
  metadata_json: string | null;
  is_active: number;
}

export interface CategoryNode {
  externalId: string;
  parentId: string | null;
  name: string;
  fullPath: string;
  level: number;
  isLeaf: boolean;
  /** Allegro only: the category's options as the API gives them. */
  metadata?: unknown;
}

export type CategoryAttributeType = "dictionary" | "integer" | "float" | "string";

export interface CategoryAttribute {
  id: string;
  name: string;
  type: CategoryAttributeType | string;
  required: boolean;
  values?: { id: string; value: string }[];
}

export type ListingCondition = "NEW" | "USED" | "REFURBISHED";

export interface ListingInput {
  modelId: string;
  title: string;
  descriptionPl: string;
  descriptionEn: string;
  descriptionDe: string;
  activeLanguage: string;
  categoryId: string;
  price: number;
  currency: string;
  quantity: number;
  condition: ListingCondition | string;
  attributes: Record<string, unknown>;
  imageUrls: string[];
}

export type ListingResult =
  | { success: true; externalId: string | null; externalUrl: string | null }
  | { success: false; error: string };

export interface RemoteListing {
  id: string;
  external_id: string;
  external_url: string | null;
  title: string;
  status: string;
  price: number;
  quantity: number;
  last_synced_at: string;
}

export interface MarketplaceAdapter {
  readonly platform: SupportedPlatform;
  authenticate(account: MarketplaceAccount): Promise<boolean>;
  refreshToken(account: MarketplaceAccount): Promise<MarketplaceAccount | null>;
  getCategoryTree(marketplaceId?: string): Promise<CategoryNode[]>;
  getCategoryAttributes(categoryId: string, account?: MarketplaceAccount | null): Promise<CategoryAttribute[]>;
  createListing(account: MarketplaceAccount, input: ListingInput): Promise<ListingResult>;
  fetchListings(account: MarketplaceAccount): Promise<RemoteListing[]>;
  endListing(account: MarketplaceAccount, externalId: string): Promise<boolean>;
  syncStock(account: MarketplaceAccount, externalId: string, quantity: number): Promise<boolean>;
}

/** The message of a thrown value, or the value as text. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}
