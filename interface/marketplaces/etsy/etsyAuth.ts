// Etsy's authorization-code grant with PKCE (S256): the pair, the consent
// address, the code exchange, token storage and refresh.
import { readAccountMetadata, metadataText, updateAccount } from "../accounts";
import { expiryAfter, extractAuthCode, formEncode } from "../authCode";
import { formPost, tokenRefusalText, tokenReplyOf } from "../marketplaceHttp";
import { etsyHosts } from "../marketplaceHosts";
import { errorText, type MarketplaceAccount } from "../types";

export const ETSY_DEFAULT_SCOPES = ["listings_r", "listings_w", "listings_d", "shops_r", "shops_w", "transactions_r", "profile_r"];
export const ETSY_TOKEN_URL = `${etsyHosts.api}/v3/public/oauth/token`;

export interface EtsyTokenResponse {
  access_token: string;
  refresh_token?: string;
  expires_in?: number;
  token_type?: string;
  [key: string]: unknown;
}

export function base64Url(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export async function pkceChallenge(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return base64Url(new Uint8Array(digest));
}

/** A verifier of 64 random bytes (86 characters) and its S256 challenge (43). */
export async function createPkcePair(): Promise<{ verifier: string; challenge: string }> {
  const verifier = base64Url(crypto.getRandomValues(new Uint8Array(64)));
  return { verifier, challenge: await pkceChallenge(verifier) };
}

const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";
// 25 base-36 characters carry more than 128 bits (25 × log2 36 ≈ 129).
export const STATE_LENGTH = 25;

/** A random base-36 state from the cryptographic source (bytes past 251 are drawn again, so no digit is favoured). */
export function randomState(length = STATE_LENGTH): string {
  let out = "";
  while (out.length < length) {
    for (const byte of crypto.getRandomValues(new Uint8Array(length * 2))) {
      if (byte < 252 && out.length < length) out += BASE36[byte % 36];
    }
  }
  return out;
}

export function buildEtsyAuthorizeUrl(
  clientId: string,
  redirectUri: string,
  codeChallenge: string,
  options: { scopes?: string[]; state?: string } = {},
): string {
  const scopes = options.scopes?.length ? options.scopes : ETSY_DEFAULT_SCOPES;
  return `${etsyHosts.web}/oauth/connect?${formEncode([
    ["response_type", "code"],
    ["client_id", clientId],
    ["redirect_uri", redirectUri],
    ["scope", scopes.join(" ")],
    ["state", options.state || randomState()],
    ["code_challenge", codeChallenge],
    ["code_challenge_method", "S256"],
  ])}`;
}

export const extractEtsyAuthCode = extractAuthCode;

export async function exchangeEtsyAuthCode(account: MarketplaceAccount, code: string, verifier: string): Promise<EtsyTokenResponse | string> {
  if (!account.client_id) return "Missing client_id";
  const redirectUri = metadataText(readAccountMetadata(account), "redirect_uri");
  if (!redirectUri) return "Missing redirect_uri";
  try {
    const reply = await formPost(
      "etsy_post",
      ETSY_TOKEN_URL,
      null,
      formEncode([
        ["grant_type", "authorization_code"], ["client_id", account.client_id], ["redirect_uri", redirectUri],
        ["code", code], ["code_verifier", verifier],
      ]),
    );
    if (reply.status < 200 || reply.status > 299) return tokenRefusalText(reply.status, reply.body);
    return tokenReplyOf<EtsyTokenResponse>(reply.body) ?? "No access_token in Etsy response";
  } catch (error) {
    return errorText(error);
  }
}

/** The Etsy user id at the head of an access token ("12345.abc…"), or null. */
export function etsyUserIdOf(accessToken: string): number | null {
  const n = Number.parseInt(accessToken.split(".")[0], 10);
  return Number.isNaN(n) ? null : n;
}

export async function saveEtsyTokens(account: MarketplaceAccount, tokens: EtsyTokenResponse, now: Date = new Date()): Promise<MarketplaceAccount> {
  const metadata = readAccountMetadata(account);
  const userId = etsyUserIdOf(tokens.access_token);
  if (userId !== null) metadata.user_id = userId;
  delete metadata.code_verifier;
  const expiresAt = expiryAfter(tokens.expires_in, now);
  const metadataJson = JSON.stringify(metadata);
  const refresh = tokens.refresh_token ?? null;
  await updateAccount(account, { access_token: tokens.access_token, refresh_token: refresh, token_expires_at: expiresAt, metadata_json: metadataJson }, now);
  return { ...account, access_token: tokens.access_token, refresh_token: refresh, token_expires_at: expiresAt, metadata_json: metadataJson };
}

export async function refreshEtsyToken(account: MarketplaceAccount, now: () => Date = () => new Date()): Promise<MarketplaceAccount | null> {
  if (!account.refresh_token || !account.client_id) return null;
  try {
    const reply = await formPost(
      "etsy_post",
      ETSY_TOKEN_URL,
      null,
      formEncode([["grant_type", "refresh_token"], ["client_id", account.client_id], ["refresh_token", account.refresh_token]]),
    );
    if (reply.status < 200 || reply.status > 299) {
      console.warn("[Etsy] refresh failed", reply.status, reply.body.slice(0, 200));
      return null;
    }
    const parsed = tokenReplyOf(reply.body);
    if (!parsed) return null;
    const at = now();
    const expiresAt = expiryAfter(parsed.expires_in, at);
    const refresh = parsed.refresh_token || account.refresh_token;
    await updateAccount(account, { access_token: parsed.access_token, refresh_token: refresh, token_expires_at: expiresAt }, at);
    return { ...account, access_token: parsed.access_token, refresh_token: refresh, token_expires_at: expiresAt };
  } catch (error) {
    console.warn("[Etsy] refresh exception", errorText(error));
    return null;
  }
}
