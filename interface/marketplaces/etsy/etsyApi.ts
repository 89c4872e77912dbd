// Requests to Etsy's Open API v3, built as plain request records.
import { freshAccount, needsRefreshByMinute, readAccountMetadata } from "../accounts";
import { okJson, queryString, sendApiRequest, type ApiRequest } from "../marketplaceHttp";
import { etsyHosts } from "../marketplaceHosts";
import type { MarketplaceAccount } from "../types";
import { refreshEtsyToken } from "./etsyAuth";

export const ETSY_API_PREFIX = `${etsyHosts.api}/v3/application`;
export const etsyListingPage = (listingId: string | number) => `${etsyHosts.web}/listing/${listingId}`;

export interface EtsyRequestOptions {
  method?: string;
  query?: Record<string, unknown>;
  body?: Record<string, unknown> | null;
  form?: boolean;
}

const formValue = (value: unknown): string => (Array.isArray(value) ? value.map(String).join(",") : String(value));

export function etsyRequest(account: MarketplaceAccount, path: string, options: EtsyRequestOptions = {}): ApiRequest {
  if (!account.access_token) throw new Error("Etsy: not authenticated");
  if (!account.client_id) throw new Error("Etsy: missing client_id (api key)");
  const headers: Record<string, string> = {
    Authorization: `Bearer ${account.access_token}`,
    "x-api-key": account.client_id,
    Accept: "application/json",
  };
  let body: string | undefined;
  if (options.body !== null && options.body !== undefined) {
    if (options.form) {
      headers["Content-Type"] = "application/x-www-form-urlencoded";
      body = new URLSearchParams(
        Object.entries(options.body).filter(([, v]) => v !== undefined && v !== null).map(([k, v]) => [k, formValue(v)]),
      ).toString();
    } else {
      headers["Content-Type"] = "application/json";
      body = JSON.stringify(options.body);
    }
  }
  return { method: options.method ?? "GET", url: `${ETSY_API_PREFIX}${path}${queryString(options.query)}`, headers, ...(body === undefined ? {} : { body }) };
}

export async function etsyCall<T>(account: MarketplaceAccount, path: string, options: EtsyRequestOptions = {}): Promise<T> {
  const response = await sendApiRequest(etsyRequest(account, path, options));
  return okJson<T>(response, "Etsy API ", 500);
}

export const freshEtsyAccount = (account: MarketplaceAccount, now: Date = new Date()) =>
  freshAccount(account, needsRefreshByMinute, (a) => refreshEtsyToken(a, () => now), now);

export function etsyShopOf(account: MarketplaceAccount): string | null {
  const shop = readAccountMetadata(account).shop_id;
  return shop === undefined || shop === null || shop === "" ? null : String(shop);
}

export interface EtsyShop {
  shop_id: number | string;
  shop_name?: string;
  [key: string]: unknown;
}

/** The shops of the account's Etsy user; the reply itself when it is a single shop. */
export async function fetchEtsyShops(account: MarketplaceAccount): Promise<EtsyShop[]> {
  const userId = readAccountMetadata(account).user_id;
  if (userId === undefined || userId === null || userId === "") throw new Error("Etsy: missing user_id (re-authorize the account)");
  const reply = await etsyCall<{ results?: unknown } | EtsyShop | null>(account, `/users/${encodeURIComponent(String(userId))}/shops`);
  if (reply && Array.isArray((reply as { results?: unknown }).results)) return (reply as { results: EtsyShop[] }).results;
  return reply ? [reply as EtsyShop] : [];
}
