// The Etsy tab's connection: its form, the PKCE consent with a stored state,
// and the pasted redirect turned into tokens and the account's first shop.
import { execute } from "../../shell/data/db";
import { requireModuleLevel } from "../../shell/permissions/permissions";
import { mergeAccountMetadata, metadataText, readAccountMetadata } from "../accounts";
import { getActiveAccount, upsertAccount } from "../accountStore";
import { fetchEtsyShops } from "../etsy/etsyApi";
import { buildEtsyAuthorizeUrl, createPkcePair, exchangeEtsyAuthCode, extractEtsyAuthCode, randomState, saveEtsyTokens } from "../etsy/etsyAuth";
import { errorText, type MarketplaceAccount } from "../types";
import type { ConsentStart, PasteNotice, PasteOutcome } from "./ebayConnection";
import { refusal } from "./ebayConnection";
import { FOREIGN_STATE_KEY, foreignState } from "./pastedState";

export interface EtsyForm {
  client_id: string;
  /** Blank keeps the stored secret. */
  client_secret: string;
  redirect_uri: string;
}

export const etsyFormOf = (account: MarketplaceAccount | null): EtsyForm => ({
  client_id: account?.client_id ?? "",
  client_secret: "",
  redirect_uri: (account && metadataText(readAccountMetadata(account), "redirect_uri")) ?? "",
});

/** Saves the form; the other metadata keys stay. */
export async function saveEtsySettings(userId: string, form: EtsyForm): Promise<void> {
  await requireModuleLevel(userId, "marketplaces", "edit");
  const current = await getActiveAccount(userId, "etsy");
  const metadata = { ...(current ? readAccountMetadata(current) : {}), redirect_uri: form.redirect_uri.trim() };
  await upsertAccount(userId, "etsy", {
    client_id: form.client_id.trim(), client_secret: form.client_secret.trim() || null, metadata_json: JSON.stringify(metadata), is_active: 1,
  });
}

/** The consent address; the verifier and a fresh state are stored on the account first. */
export async function startEtsyConsent(account: MarketplaceAccount): Promise<ConsentStart> {
  if (!account.client_id) return null;
  await requireModuleLevel(account.user_id, "marketplaces", "edit");
  const redirectUri = metadataText(readAccountMetadata(account), "redirect_uri");
  if (!redirectUri) return { errorKey: "marketplaces.ebay.redirectMissing" };
  const { verifier, challenge } = await createPkcePair();
  const state = randomState();
  await mergeAccountMetadata(account, { code_verifier: verifier, state });
  return { url: buildEtsyAuthorizeUrl(account.client_id, redirectUri, challenge, { state }) };
}

async function lookUpShop(account: MarketplaceAccount, now: Date): Promise<PasteNotice> {
  try {
    const [shop] = await fetchEtsyShops(account);
    if (!shop) return { kind: "error", key: "marketplaces.etsy.shopMissing" };
    const shopId = String(shop.shop_id);
    await mergeAccountMetadata(account, { shop_id: shopId });
    await execute("UPDATE marketplace_accounts SET shop_id=?, updated_at=? WHERE id=? AND user_id=?", [shopId, now.toISOString(), account.id, account.user_id]);
    return { kind: "success", key: "marketplaces.etsy.shopFound", values: { name: String(shop.shop_name ?? shopId) } };
  } catch (error) {
    return { kind: "error", text: errorText(error) };
  }
}

export async function confirmEtsyPaste(userId: string, tabAccount: MarketplaceAccount | null, pasted: string, now: Date = new Date()): Promise<PasteOutcome> {
  const code = extractEtsyAuthCode(pasted);
  if (!code) return refusal("marketplaces.ebay.codeMissing");
  const account = (await getActiveAccount(userId, "etsy")) ?? tabAccount;
  const metadata = account ? readAccountMetadata(account) : {};
  const verifier = metadataText(metadata, "code_verifier");
  if (!account || !verifier) return refusal("marketplaces.etsy.pkceError");
  if (foreignState(pasted, metadataText(metadata, "state"))) return refusal(FOREIGN_STATE_KEY);
  await requireModuleLevel(userId, "marketplaces", "edit");
  const tokens = await exchangeEtsyAuthCode(account, code, verifier);
  if (typeof tokens === "string") return { ok: false, error: tokens, isKey: false, notice: true };
  const updated = await saveEtsyTokens(account, tokens, now);
  return { ok: true, notices: [await lookUpShop(updated, now)] };
}
