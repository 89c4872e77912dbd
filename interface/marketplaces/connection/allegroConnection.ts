// The Allegro tab's connection: the account's configuration row and its
// marketplace account kept in step, and a finished device sign-in stored in both.
import { requireModuleLevel } from "../../shell/permissions/permissions";
import { isSandbox } from "../accounts";
import { findInactiveAccount, getActiveAccount, upsertAccount } from "../accountStore";
import { loadAllegroConfig, saveAllegroConfig, type AllegroConfig, type AllegroTokens } from "../allegroClient";
import type { MarketplaceAccount } from "../types";

export interface AllegroConnection {
  config: AllegroConfig | null;
  account: MarketplaceAccount | null;
}

export interface AllegroForm {
  client_id: string;
  /** Blank keeps the stored secret: a stored secret is never put back into the field. */
  client_secret: string;
  sandbox: boolean;
}

export const allegroFormOf = (config: AllegroConfig | null): AllegroForm => ({
  client_id: config?.client_id ?? "", client_secret: "", sandbox: config?.sandbox ?? false,
});

const sandboxMetadata = (sandbox: boolean) => JSON.stringify({ sandbox });

/**
 * The configuration and the active account; a configuration without an account
 * (or with one that has no client id) is copied into one. A switched-off
 * configuration is copied once, as an inactive account, and not again.
 */
export async function loadAllegroConnection(userId: string): Promise<AllegroConnection> {
  const config = await loadAllegroConfig(userId);
  let account = await getActiveAccount(userId, "allegro");
  if (config?.client_id && !account?.client_id) {
    const copied = !config.enabled && (await findInactiveAccount(userId, "allegro", config.client_id)) !== null;
    if (!copied) {
      account = await upsertAccount(userId, "allegro", {
        client_id: config.client_id, client_secret: config.client_secret || null, access_token: config.access_token,
        refresh_token: config.refresh_token, token_expires_at: config.token_expires_at,
        metadata_json: sandboxMetadata(config.sandbox), is_active: config.enabled ? 1 : 0,
      });
    }
  }
  return { config, account };
}

/**
 * The configuration dialog's save: the row (its tokens cleared) and, on the
 * Marketplaces page, the account (its tokens kept); the legacy page has only the row.
 */
export async function saveAllegroSettings(userId: string, form: AllegroForm, legacyPage = false): Promise<void> {
  await requireModuleLevel(userId, legacyPage ? "allegro" : "marketplaces", "edit");
  const secret = form.client_secret.trim();
  await saveAllegroConfig(userId, { client_id: form.client_id, ...(secret ? { client_secret: secret } : {}), sandbox: form.sandbox, enabled: true });
  if (legacyPage) return;
  await upsertAccount(userId, "allegro", {
    client_id: form.client_id.trim(), client_secret: secret || null, metadata_json: sandboxMetadata(form.sandbox), is_active: 1,
  });
}

/**
 * The configuration an authorisation works with; an account made elsewhere
 * (a client id but no configuration) first gets one from its own credentials.
 */
export async function configForAuthorize(userId: string, connection: AllegroConnection): Promise<AllegroConfig | null> {
  if (connection.config) return connection.config;
  const account = connection.account;
  if (!account?.client_id || !account.client_secret) return null;
  await saveAllegroConfig(userId, { client_id: account.client_id, client_secret: account.client_secret, sandbox: isSandbox(account), enabled: true });
  return loadAllegroConfig(userId);
}

export const tokenExpiry = (tokens: AllegroTokens, now: Date) => new Date(now.getTime() + Number(tokens.expires_in) * 1000).toISOString();

/** A finished sign-in: the tokens into the configuration and, unless told not to, the account. */
export async function storeAllegroTokens(
  userId: string, config: AllegroConfig, tokens: AllegroTokens, options: { account?: boolean; now?: Date } = {},
): Promise<void> {
  const expiresAt = tokenExpiry(tokens, options.now ?? new Date());
  const changes = { access_token: tokens.access_token, refresh_token: tokens.refresh_token, token_expires_at: expiresAt };
  await saveAllegroConfig(userId, { ...config, ...changes });
  if (options.account !== false) await upsertAccount(userId, "allegro", changes);
}
