// eBay's authorization-code grant with its redirect name (RuName): consent
// address, code exchange, token storage and refresh.
import { updateAccount, isSandbox, readAccountMetadata, metadataText } from "../accounts";
import { basicAuthorization, expiryAfter, extractAuthCode, formEncode } from "../authCode";
import { formPost, tokenRefusalText, tokenReplyOf } from "../marketplaceHttp";
import { ebayHosts } from "../marketplaceHosts";
import { errorText, type MarketplaceAccount } from "../types";

export const EBAY_DEFAULT_SCOPES = [
  "/oauth/api_scope",
  "/oauth/api_scope/sell.inventory",
  "/oauth/api_scope/sell.account",
  "/oauth/api_scope/sell.fulfillment",
].map((path) => `${ebayHosts.scopeBase}${path}`);

export interface EbayTokenResponse {
  access_token: string;
  refresh_token?: string;
  expires_in?: number;
  scope?: string;
  [key: string]: unknown;
}

const hostsOf = (sandbox: boolean | undefined) => (sandbox ? ebayHosts.sandbox : ebayHosts.production);
export const ebayTokenUrl = (sandbox: boolean) => `${hostsOf(sandbox).api}/identity/v1/oauth2/token`;

export function buildEbayAuthorizeUrl(
  clientId: string,
  redirectUri: string,
  options: { sandbox?: boolean; scopes?: string[]; state?: string } = {},
): string {
  const scopes = options.scopes?.length ? options.scopes : EBAY_DEFAULT_SCOPES;
  const fields: [string, string][] = [
    ["client_id", clientId],
    ["redirect_uri", redirectUri],
    ["response_type", "code"],
    ["scope", scopes.join(" ")],
  ];
  if (options.state) fields.push(["state", options.state]);
  return `${hostsOf(options.sandbox).auth}/oauth2/authorize?${formEncode(fields)}`;
}

export const extractEbayAuthCode = extractAuthCode;

/** eBay's token reply, or a text saying why there is none. */
export async function exchangeEbayAuthCode(account: MarketplaceAccount, code: string): Promise<EbayTokenResponse | string> {
  if (!account.client_id || !account.client_secret) return "Missing client_id / client_secret";
  const ruName = metadataText(readAccountMetadata(account), "redirect_uri");
  if (!ruName) return "Missing redirect_uri (RuName) in metadata";
  try {
    const reply = await formPost(
      "ebay_post",
      ebayTokenUrl(isSandbox(account)),
      basicAuthorization(account.client_id, account.client_secret),
      formEncode([["grant_type", "authorization_code"], ["code", code], ["redirect_uri", ruName]]),
    );
    if (reply.status < 200 || reply.status > 299) return tokenRefusalText(reply.status, reply.body);
    return tokenReplyOf<EbayTokenResponse>(reply.body) ?? "No access_token in eBay response";
  } catch (error) {
    return errorText(error);
  }
}

/** Writes the tokens of a reply to the account's row; a reply without expires_in writes nothing. */
export async function saveEbayTokens(account: MarketplaceAccount, tokens: EbayTokenResponse, now: Date = new Date()): Promise<MarketplaceAccount> {
  const expiresAt = expiryAfter(tokens.expires_in, now);
  const refresh = tokens.refresh_token ?? null;
  await updateAccount(
    account,
    { access_token: tokens.access_token, refresh_token: refresh, token_expires_at: expiresAt, scope: tokens.scope ?? null },
    now,
  );
  return { ...account, access_token: tokens.access_token, refresh_token: refresh, token_expires_at: expiresAt };
}

function refreshScopes(account: MarketplaceAccount): string[] {
  const scopes = readAccountMetadata(account).scopes;
  return Array.isArray(scopes) && scopes.length ? scopes.map(String) : EBAY_DEFAULT_SCOPES;
}

/** A new access token from the stored refresh token; the refresh token itself stays as stored. */
export async function refreshEbayToken(account: MarketplaceAccount, now: () => Date = () => new Date()): Promise<MarketplaceAccount | null> {
  if (!account.refresh_token || !account.client_id || !account.client_secret) return null;
  try {
    const reply = await formPost(
      "ebay_post",
      ebayTokenUrl(isSandbox(account)),
      basicAuthorization(account.client_id, account.client_secret),
      formEncode([["grant_type", "refresh_token"], ["refresh_token", account.refresh_token], ["scope", refreshScopes(account).join(" ")]]),
    );
    if (reply.status < 200 || reply.status > 299) {
      console.warn("[eBay] Refresh token failed:", reply.status, reply.body.slice(0, 200));
      return null;
    }
    const parsed = tokenReplyOf(reply.body);
    if (!parsed) return null;
    const at = now();
    const expiresAt = expiryAfter(parsed.expires_in, at);
    await updateAccount(account, { access_token: parsed.access_token, token_expires_at: expiresAt }, at);
    return { ...account, access_token: parsed.access_token, token_expires_at: expiresAt };
  } catch (error) {
    console.warn("[eBay] Refresh token exception:", errorText(error));
    return null;
  }
}
