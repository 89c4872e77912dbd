// The eBay tab's connection: its configuration form, the consent address with
// a stored random state, and the pasted redirect turned into tokens.
import { requireModuleLevel } from "../../shell/permissions/permissions";
import { isSandbox, mergeAccountMetadata, metadataText, readAccountMetadata } from "../accounts";
import { getActiveAccount, upsertAccount } from "../accountStore";
import { buildEbayAuthorizeUrl, exchangeEbayAuthCode, extractEbayAuthCode, saveEbayTokens } from "../ebay/ebayAuth";
import { randomState } from "../etsy/etsyAuth";
import type { MarketplaceAccount } from "../types";
import { FOREIGN_STATE_KEY, foreignState } from "./pastedState";

export const EBAY_MARKETPLACES = ["EBAY_US", "EBAY_GB", "EBAY_DE", "EBAY_PL", "EBAY_FR", "EBAY_IT", "EBAY_ES"] as const;

export interface EbayForm {
  client_id: string;
  /** Blank keeps the stored secret. */
  client_secret: string;
  redirect_uri: string;
  marketplace_id: string;
  sandbox: boolean;
}

export function ebayFormOf(account: MarketplaceAccount | null): EbayForm {
  const metadata = account ? readAccountMetadata(account) : {};
  return {
    client_id: account?.client_id ?? "",
    client_secret: "",
    redirect_uri: metadataText(metadata, "redirect_uri") ?? "",
    marketplace_id: metadataText(metadata, "marketplace_id") ?? account?.marketplace_id ?? "EBAY_US",
    sandbox: metadata.sandbox === true,
  };
}

/** Saves the form; the metadata is replaced whole by its three keys. */
export async function saveEbaySettings(userId: string, form: EbayForm): Promise<void> {
  await requireModuleLevel(userId, "marketplaces", "edit");
  const metadata = { redirect_uri: form.redirect_uri.trim(), marketplace_id: form.marketplace_id, sandbox: form.sandbox };
  await upsertAccount(userId, "ebay", {
    client_id: form.client_id.trim(), client_secret: form.client_secret.trim() || null,
    metadata_json: JSON.stringify(metadata), marketplace_id: form.marketplace_id, is_active: 1,
  });
}

export type ConsentStart = { url: string } | { errorKey: string } | null;

/** The consent address, with a fresh state stored on the account; null without a client id. */
export async function startEbayConsent(account: MarketplaceAccount): Promise<ConsentStart> {
  if (!account.client_id) return null;
  await requireModuleLevel(account.user_id, "marketplaces", "edit");
  const redirectUri = metadataText(readAccountMetadata(account), "redirect_uri");
  if (!redirectUri) return { errorKey: "marketplaces.ebay.redirectMissing" };
  const state = randomState();
  await mergeAccountMetadata(account, { state });
  return { url: buildEbayAuthorizeUrl(account.client_id, redirectUri, { sandbox: isSandbox(account), state }) };
}

/** What a confirmed paste came to: done, or a text for the dialog (a key, or the peer's words with `notice`). */
export type PasteOutcome = { ok: true; notices: PasteNotice[] } | { ok: false; error: string; isKey: boolean; notice: boolean };
export type PasteNotice = { kind: "success" | "error"; key?: string; text?: string; values?: Record<string, string> };

export const refusal = (key: string): PasteOutcome => ({ ok: false, error: key, isKey: true, notice: false });

export async function confirmEbayPaste(userId: string, pasted: string): Promise<PasteOutcome> {
  const account = await getActiveAccount(userId, "ebay");
  const code = extractEbayAuthCode(pasted);
  if (!code || !account) return refusal("marketplaces.ebay.codeMissing");
  if (foreignState(pasted, metadataText(readAccountMetadata(account), "state"))) return refusal(FOREIGN_STATE_KEY);
  await requireModuleLevel(userId, "marketplaces", "edit");
  const tokens = await exchangeEbayAuthCode(account, code);
  if (typeof tokens === "string") return { ok: false, error: tokens, isKey: false, notice: true };
  await saveEbayTokens(account, tokens);
  return { ok: true, notices: [] };
}
