// Requests to Allegro's REST API and the token refresh, built as plain
// request records. The refresh sends its token in a form body, never in the address.
import { isSandbox, updateAccount, freshAccount, needsRefreshByHour } from "../accounts";
import { basicAuthorization, formEncode } from "../authCode";
import { okJson, queryString, sendApiRequest, tokenReplyOf, type ApiRequest } from "../marketplaceHttp";
import { allegroHosts } from "../marketplaceHosts";
import { errorText, type MarketplaceAccount } from "../types";

export const ALLEGRO_MEDIA_TYPE = "application/vnd.allegro.public.v1+json";
export const ALLEGRO_NOT_AUTHENTICATED = "Allegro: not authenticated (no access_token)";

const hostsOf = (account: MarketplaceAccount) => (isSandbox(account) ? allegroHosts.sandbox : allegroHosts.production);
export const allegroOfferPage = (account: MarketplaceAccount, offerId: string) => `${hostsOf(account).web}/oferta/${offerId}`;

export interface AllegroRequestOptions {
  method?: string;
  query?: Record<string, unknown>;
  body?: unknown;
}

export function allegroRequest(account: MarketplaceAccount, path: string, options: AllegroRequestOptions = {}): ApiRequest {
  if (!account.access_token) throw new Error(ALLEGRO_NOT_AUTHENTICATED);
  return {
    method: options.method ?? "GET",
    url: `${hostsOf(account).api}${path}${queryString(options.query)}`,
    headers: { Authorization: `Bearer ${account.access_token}`, Accept: ALLEGRO_MEDIA_TYPE, "Content-Type": ALLEGRO_MEDIA_TYPE },
    ...(options.body === undefined ? {} : { body: JSON.stringify(options.body) }),
  };
}

export async function allegroCall<T>(account: MarketplaceAccount, path: string, options: AllegroRequestOptions = {}): Promise<T> {
  const response = await sendApiRequest(allegroRequest(account, path, options));
  return okJson<T>(response, "Allegro API ", 500);
}

export function allegroRefreshRequest(account: MarketplaceAccount): ApiRequest {
  return {
    method: "POST",
    url: `${hostsOf(account).signIn}/auth/oauth/token`,
    headers: {
      Authorization: basicAuthorization(account.client_id ?? "", account.client_secret ?? ""),
      Accept: "application/json",
      "Content-Type": "application/x-www-form-urlencoded",
    },
    body: formEncode([["grant_type", "refresh_token"], ["refresh_token", account.refresh_token ?? ""]]),
  };
}

export async function refreshAllegroToken(account: MarketplaceAccount, now: () => Date = () => new Date()): Promise<MarketplaceAccount | null> {
  if (!account.refresh_token || !account.client_id || !account.client_secret) return null;
  try {
    const response = await sendApiRequest(allegroRefreshRequest(account));
    if (!response.ok) {
      console.warn("[Allegro] Refresh token failed:", response.status);
      return null;
    }
    const reply = tokenReplyOf(await response.text());
    if (!reply) return null;
    const at = now();
    // A reply without expires_in counts as expiring at once, so the next use refreshes again.
    const seconds = Number.isFinite(Number(reply.expires_in)) ? Number(reply.expires_in) : 0;
    const expiresAt = new Date(at.getTime() + seconds * 1000).toISOString();
    const refresh = reply.refresh_token || account.refresh_token;
    await updateAccount(account, { access_token: reply.access_token, refresh_token: refresh, token_expires_at: expiresAt }, at);
    return { ...account, access_token: reply.access_token, refresh_token: refresh, token_expires_at: expiresAt };
  } catch (error) {
    // The error of a failed request names no address and no token here.
    console.warn("[Allegro] Refresh token exception:", error instanceof Error ? error.name : "error", redactTokens(errorText(error), account));
    return null;
  }
}

/** The text with the account's tokens and secret blotted out. */
export function redactTokens(text: string, account: MarketplaceAccount): string {
  let out = text.replace(/https?:\/\/\S+/g, "<address>");
  for (const secret of [account.access_token, account.refresh_token, account.client_secret]) {
    if (secret) out = out.split(secret).join("<secret>");
  }
  return out;
}

export const freshAllegroAccount = (account: MarketplaceAccount, now: Date = new Date()) =>
  freshAccount(account, needsRefreshByHour, (a) => refreshAllegroToken(a, () => now), now);
