// The Marketplaces page's two account functions: the newest active account of
// a platform, and a write that fills the given fields over it (or a new row).
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { openAccount, sealedValues, type AccountUpdate } from "./accounts";
import type { MarketplaceAccount } from "./types";

const UPSERT_COLUMNS = [
  "account_label", "client_id", "client_secret", "access_token", "refresh_token", "token_expires_at", "scope",
  "marketplace_id", "shop_id", "metadata_json", "is_active",
] as const;
type UpsertColumn = (typeof UPSERT_COLUMNS)[number];

export type AccountFields = Partial<Record<Exclude<UpsertColumn, "is_active">, string | null>> & { is_active?: number | null };

export async function getActiveAccount(userId: string, platform: string): Promise<MarketplaceAccount | null> {
  const [row] = await query(
    "SELECT * FROM marketplace_accounts WHERE user_id=? AND platform=? AND is_active=1 ORDER BY created_at DESC LIMIT 1",
    [userId, platform],
  );
  return row ? openAccount(row) : null;
}

/** Every active account of the platform (the background token refresh walks them). */
export async function listActiveAccounts(userId: string, platform: string): Promise<MarketplaceAccount[]> {
  const rows = await query("SELECT * FROM marketplace_accounts WHERE user_id=? AND platform=? AND is_active=1", [userId, platform]);
  return Promise.all(rows.map(openAccount));
}

/** The newest inactive account of the platform with this client id, or null. */
export async function findInactiveAccount(userId: string, platform: string, clientId: string): Promise<MarketplaceAccount | null> {
  const [row] = await query(
    "SELECT * FROM marketplace_accounts WHERE user_id=? AND platform=? AND is_active=0 AND client_id=? ORDER BY created_at DESC LIMIT 1",
    [userId, platform, clientId],
  );
  return row ? openAccount(row) : null;
}

async function storedValues(fields: AccountFields): Promise<Map<string, string | number | null>> {
  const { is_active: isActive, ...texts } = fields;
  const values = new Map<string, string | number | null>(await sealedValues(texts as AccountUpdate));
  if (isActive !== undefined) values.set("is_active", isActive);
  return values;
}

/**
 * Lays the given fields over the newest active account (absent or null keeps
 * the stored value) or inserts a new one; gives the active account after it,
 * null when the fields made it inactive.
 */
export async function upsertAccount(userId: string, platform: string, fields: AccountFields, now: Date = new Date()): Promise<MarketplaceAccount | null> {
  const given = await storedValues(Object.fromEntries(Object.entries(fields).filter(([, v]) => v !== null && v !== undefined)));
  const current = await getActiveAccount(userId, platform);
  if (current) {
    const [stored] = await query("SELECT * FROM marketplace_accounts WHERE id=? AND user_id=?", [current.id, userId]);
    const values = UPSERT_COLUMNS.map((column) => (given.has(column) ? given.get(column)! : ((stored?.[column] ?? null) as string | number | null)));
    await execute(
      `UPDATE marketplace_accounts SET ${UPSERT_COLUMNS.map((c) => `${c}=?`).join(", ")}, updated_at=? WHERE id=? AND user_id=?`,
      [...values, now.toISOString(), current.id, userId],
    );
  } else {
    const values = UPSERT_COLUMNS.map((column) => (given.has(column) ? given.get(column)! : column === "is_active" ? 1 : null));
    await execute(
      `INSERT INTO marketplace_accounts (id, user_id, platform, ${UPSERT_COLUMNS.join(", ")}, created_at, updated_at)
       VALUES (?, ?, ?, ${UPSERT_COLUMNS.map(() => "?").join(", ")}, ?, ?)`,
      [uuidv4(), userId, platform, ...values, now.toISOString(), now.toISOString()],
    );
  }
  return getActiveAccount(userId, platform);
}
