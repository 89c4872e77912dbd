// Requests to eBay's REST APIs: the taxonomy calls and the Sell calls, built
// as plain request records so their exact form can be checked.
import { isSandbox, metadataText, readAccountMetadata } from "../accounts";
import { okJson, okText, sendApiRequest, type ApiRequest } from "../marketplaceHttp";
import { ebayDefaultSite, ebayHosts, ebaySites } from "../marketplaceHosts";
import type { MarketplaceAccount } from "../types";

export const EBAY_DEFAULT_MARKETPLACE = "EBAY_US";
export const EBAY_NOT_AUTHENTICATED = "eBay: not authenticated (no access_token)";

export const ebayRestHost = (account: MarketplaceAccount) => (isSandbox(account) ? ebayHosts.sandbox : ebayHosts.production).api;

/** The account's eBay marketplace (metadata "marketplace_id", else EBAY_US). */
export const ebayMarketplaceOf = (account: MarketplaceAccount) =>
  metadataText(readAccountMetadata(account), "marketplace_id") ?? EBAY_DEFAULT_MARKETPLACE;

export const ebayListingUrl = (marketplaceId: string, listingId: string) =>
  `${ebaySites[marketplaceId] ?? ebayDefaultSite}/itm/${listingId}`;

const enc = encodeURIComponent;

export function ebayTaxonomyRequest(account: MarketplaceAccount, path: string): ApiRequest {
  if (!account.access_token) throw new Error(EBAY_NOT_AUTHENTICATED);
  return {
    method: "GET",
    url: `${ebayRestHost(account)}${path}`,
    headers: {
      Authorization: `Bearer ${account.access_token}`,
      Accept: "application/json",
      "X-EBAY-C-MARKETPLACE-ID": ebayMarketplaceOf(account),
    },
  };
}

export async function ebayTaxonomyGet<T>(account: MarketplaceAccount, path: string): Promise<T> {
  const response = await sendApiRequest(ebayTaxonomyRequest(account, path));
  return okJson<T>(response, "eBay API ", 500);
}

export async function ebayDefaultTreeId(account: MarketplaceAccount): Promise<string> {
  const reply = await ebayTaxonomyGet<{ categoryTreeId?: string } | null>(
    account,
    `/commerce/taxonomy/v1/get_default_category_tree_id?marketplace_id=${enc(ebayMarketplaceOf(account))}`,
  );
  if (!reply?.categoryTreeId) throw new Error("eBay API: no categoryTreeId in the reply");
  return String(reply.categoryTreeId);
}

export function ebaySellRequest(account: MarketplaceAccount, method: string, path: string, body?: unknown, marketplaceId?: string): ApiRequest {
  if (!account.access_token) throw new Error(EBAY_NOT_AUTHENTICATED);
  return {
    method,
    url: `${ebayRestHost(account)}${path}`,
    headers: {
      Authorization: `Bearer ${account.access_token}`,
      "Content-Type": "application/json",
      Accept: "application/json",
      "Content-Language": "en-US",
      "X-EBAY-C-MARKETPLACE-ID": marketplaceId ?? ebayMarketplaceOf(account),
    },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  };
}

/** The location exists afterwards: 2xx, or 409 for one already there. */
export async function ensureEbayLocation(account: MarketplaceAccount, key: string, address: Record<string, unknown>): Promise<void> {
  const response = await sendApiRequest(
    ebaySellRequest(account, "POST", `/sell/inventory/v1/location/${enc(key)}`, {
      location: { address },
      locationInstructions: "Default Quorvane location",
      name: key,
      merchantLocationStatus: "ENABLED",
      locationTypes: ["WAREHOUSE"],
    }),
  );
  if (response.status === 409) return;
  await okText(response, "eBay location ", 300);
}

export async function putEbayInventoryItem(account: MarketplaceAccount, sku: string, item: unknown): Promise<void> {
  const response = await sendApiRequest(ebaySellRequest(account, "PUT", `/sell/inventory/v1/inventory_item/${enc(sku)}`, item));
  await okText(response, "eBay inventory_item ", 500);
}

export async function createEbayOffer(account: MarketplaceAccount, offer: { marketplaceId: string } & Record<string, unknown>): Promise<{ offerId?: string }> {
  const response = await sendApiRequest(ebaySellRequest(account, "POST", "/sell/inventory/v1/offer", offer, offer.marketplaceId));
  return (await okJson<{ offerId?: string } | null>(response, "eBay offer ", 500)) ?? {};
}

export async function publishEbayOffer(account: MarketplaceAccount, offerId: string): Promise<{ listingId?: string }> {
  const response = await sendApiRequest(ebaySellRequest(account, "POST", `/sell/inventory/v1/offer/${enc(offerId)}/publish`));
  return (await okJson<{ listingId?: string } | null>(response, "eBay publish ", 500)) ?? {};
}

export async function withdrawEbayOffer(account: MarketplaceAccount, offerId: string): Promise<void> {
  const response = await sendApiRequest(ebaySellRequest(account, "POST", `/sell/inventory/v1/offer/${enc(offerId)}/withdraw`));
  await okText(response, "eBay withdraw ", 300);
}

export async function setEbayQuantity(account: MarketplaceAccount, sku: string, quantity: number): Promise<void> {
  const response = await sendApiRequest(ebaySellRequest(account, "GET", `/sell/inventory/v1/inventory_item/${enc(sku)}`));
  const item = ((await okJson<Record<string, unknown> | null>(response, "eBay get inventory ", 300)) ?? {}) as Record<string, unknown>;
  const availability = (item.availability && typeof item.availability === "object" ? item.availability : {}) as Record<string, unknown>;
  await putEbayInventoryItem(account, sku, { ...item, availability: { ...availability, shipToLocationAvailability: { quantity } } });
}

export interface EbayOffer {
  offerId?: string;
  listingId?: string;
  sku?: string;
  status?: string;
  availableQuantity?: number;
  pricingSummary?: { price?: { value?: string | number } };
  listing?: { listingId?: string };
}

/** The first 100 offers; any refusal gives an empty list. */
export async function listEbayOffers(account: MarketplaceAccount): Promise<EbayOffer[]> {
  const response = await sendApiRequest(ebaySellRequest(account, "GET", "/sell/inventory/v1/offer?limit=100"));
  if (!response.ok) return [];
  const reply = (await response.json()) as { offers?: EbayOffer[] } | null;
  return Array.isArray(reply?.offers) ? reply.offers : [];
}

export interface EbayPolicies {
  fulfillmentPolicies: { id: string; name: string }[];
  returnPolicies: { id: string; name: string }[];
  paymentPolicies: { id: string; name: string }[];
}

const POLICY_KINDS = [
  ["fulfillment_policy", "fulfillmentPolicies", "fulfillmentPolicyId"],
  ["return_policy", "returnPolicies", "returnPolicyId"],
  ["payment_policy", "paymentPolicies", "paymentPolicyId"],
] as const;

/** The three kinds of business policy of the account's marketplace, asked at once. */
export async function fetchEbayPolicies(account: MarketplaceAccount): Promise<EbayPolicies> {
  if (!account.access_token) throw new Error(EBAY_NOT_AUTHENTICATED);
  const marketplaceId = ebayMarketplaceOf(account);
  const lists = await Promise.all(
    POLICY_KINDS.map(async ([kind, listKey, idKey]) => {
      const response = await sendApiRequest({
        method: "GET",
        url: `${ebayRestHost(account)}/sell/account/v1/${kind}?marketplace_id=${enc(marketplaceId)}`,
        headers: { Authorization: `Bearer ${account.access_token}`, Accept: "application/json", "X-EBAY-C-MARKETPLACE-ID": marketplaceId },
      });
      if (!response.ok) return [];
      const reply = (await response.json()) as Record<string, unknown> | null;
      const items = Array.isArray(reply?.[listKey]) ? (reply[listKey] as Record<string, unknown>[]) : [];
      return items.filter((p) => p[idKey]).map((p) => ({ id: String(p[idKey]), name: String(p.name ?? "") }));
    }),
  );
  return { fulfillmentPolicies: lists[0], returnPolicies: lists[1], paymentPolicies: lists[2] };
}
