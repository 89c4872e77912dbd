// Marketplace account rows: opening a row into an account record, writing
// its tokens back (sealed), its metadata, and when a token counts as fresh.
import { execute, type Row } from "../shell/data/db";
import { openAccountSecret, sealAccountSecret } from "./accountSecrets";
import type { MarketplaceAccount } from "./types";

const SECRET_COLUMNS = ["client_secret", "access_token", "refresh_token"] as const;
type SecretColumn = (typeof SECRET_COLUMNS)[number];

/** The columns adapters write; each update names only these. */
export type AccountUpdate = Partial<
  Record<SecretColumn | "token_expires_at" | "scope" | "metadata_json" | "shop_id", string | null>
>;

const text = (value: unknown): string | null => (value === null || value === undefined ? null : String(value));

/** The only way a `marketplace_accounts` row becomes an account record: its secrets opened. */
export async function openAccount(row: Row): Promise<MarketplaceAccount> {
  const [clientSecret, accessToken, refreshToken] = await Promise.all(
    SECRET_COLUMNS.map((column) => openAccountSecret(text(row[column]))),
  );
  return {
    id: String(row.id),
    user_id: String(row.user_id),
    platform: String(row.platform),
    account_label: text(row.account_label),
    client_id: text(row.client_id),
    client_secret: clientSecret,
    access_token: accessToken,
    refresh_token: refreshToken,
    token_expires_at: text(row.token_expires_at),
    scope: text(row.scope),
    marketplace_id: text(row.marketplace_id),
    shop_id: text(row.shop_id),
    metadata_json: text(row.metadata_json),
    is_active: Number(row.is_active ?? 1),
  };
}

/** The values as stored: secret columns sealed. */
export async function sealedValues(update: AccountUpdate): Promise<[string, string | null][]> {
  const entries = Object.entries(update) as [keyof AccountUpdate, string | null | undefined][];
  const out: [string, string | null][] = [];
  for (const [column, value] of entries) {
    if (value === undefined) continue;
    const secret = (SECRET_COLUMNS as readonly string[]).includes(column);
    out.push([column, secret ? await sealAccountSecret(value) : value]);
  }
  return out;
}

/** One UPDATE of the account's row with the given columns and updated_at. */
export async function updateAccount(account: MarketplaceAccount, update: AccountUpdate, now: Date = new Date()): Promise<void> {
  const values = await sealedValues(update);
  const sets = values.map(([column]) => `${column}=?`);
  await execute(
    `UPDATE marketplace_accounts SET ${[...sets, "updated_at=?"].join(", ")} WHERE id=? AND user_id=?`,
    [...values.map(([, value]) => value), now.toISOString(), account.id, account.user_id],
  );
}

/** The parsed metadata_json; an empty object when missing or not a JSON object. */
export function readAccountMetadata(account: Pick<MarketplaceAccount, "metadata_json">): Record<string, unknown> {
  if (!account.metadata_json) return {};
  try {
    const parsed: unknown = JSON.parse(account.metadata_json);
    return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** The record's metadata with `fields` laid over it, written back; the record itself is left alone. */
export async function mergeAccountMetadata(account: MarketplaceAccount, fields: Record<string, unknown>): Promise<Record<string, unknown>> {
  const merged = { ...readAccountMetadata(account), ...fields };
  await updateAccount(account, { metadata_json: JSON.stringify(merged) });
  return merged;
}

export const metadataText = (metadata: Record<string, unknown>, key: string): string | undefined => {
  const value = metadata[key];
  return typeof value === "string" && value.trim() ? value : undefined;
};

export const isSandbox = (account: MarketplaceAccount): boolean => readAccountMetadata(account).sandbox === true;

/** Milliseconds of token life left, or null when the expiry is missing or unreadable. */
export function tokenLifeLeft(account: MarketplaceAccount, now: Date): number | null {
  if (!account.token_expires_at) return null;
  const at = Date.parse(account.token_expires_at);
  return Number.isNaN(at) ? null : at - now.getTime();
}

export const ONE_MINUTE_MS = 60_000;
export const ONE_HOUR_MS = 3_600_000;

/** eBay and Etsy: refresh without a token, without an expiry, or with under a minute left. */
export function needsRefreshByMinute(account: MarketplaceAccount, now: Date): boolean {
  const left = tokenLifeLeft(account, now);
  return !account.access_token || left === null || left < ONE_MINUTE_MS;
}

/** Allegro: refresh only when token, expiry and refresh token are there and under an hour is left. */
export function needsRefreshByHour(account: MarketplaceAccount, now: Date): boolean {
  const left = tokenLifeLeft(account, now);
  return Boolean(account.access_token && account.refresh_token) && left !== null && left < ONE_HOUR_MS;
}

/** The account to work with: refreshed when the rule asks for it, else (or when that fails) as passed. */
export async function freshAccount(
  account: MarketplaceAccount,
  needsRefresh: (account: MarketplaceAccount, now: Date) => boolean,
  refresh: (account: MarketplaceAccount) => Promise<MarketplaceAccount | null>,
  now: Date = new Date(),
): Promise<MarketplaceAccount> {
  if (!needsRefresh(account, now)) return account;
  return (await refresh(account)) ?? account;
}
