// The signed-in account's links to printer clouds, with their tokens stored
// under the token cipher. Every read and write is scoped to that account.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data/db";
import { decryptToken, encryptToken } from "./tokenCipher";

export type CloudPlatform = "bambu_lab" | "prusa_connect" | "anycubic_cloud";
export const CLOUD_PLATFORMS: CloudPlatform[] = ["bambu_lab", "prusa_connect", "anycubic_cloud"];

export type CloudAccount = {
  id: string;
  user_id: string;
  platform: CloudPlatform;
  email: string;
  token: string | null;
  refresh_token: string | null;
  expires_at: string | null;
  status: "connected" | "expired" | "error";
  created_at: string;
  updated_at: string;
};

export interface NewCloudAccount {
  platform: CloudPlatform;
  email: string;
  displayName?: string;
  accessToken: string;
  refreshToken?: string | null;
  expiresIn?: number | null;
}

export function listCloudAccounts(userId: string): Promise<CloudAccount[]> {
  return query<CloudAccount>("SELECT * FROM cloud_accounts WHERE user_id = ? ORDER BY platform, email", [userId]);
}

export async function saveCloudAccount(userId: string, account: NewCloudAccount, now = new Date()): Promise<string> {
  if (!CLOUD_PLATFORMS.includes(account.platform)) throw new Error(`Unknown printer cloud: ${String(account.platform)}`);
  const token = await encryptToken(account.accessToken);
  const refresh = account.refreshToken ? await encryptToken(account.refreshToken) : null;
  const expiresAt = account.expiresIn ? new Date(now.getTime() + account.expiresIn * 1000).toISOString() : null;
  const id = uuidv4();
  await execute(
    "INSERT INTO cloud_accounts (id, user_id, platform, email, token, refresh_token, expires_at, status) VALUES (?, ?, ?, ?, ?, ?, ?, 'connected')",
    [id, userId, account.platform, account.email, token, refresh, expiresAt],
  );
  return id;
}

/** The access token in clear; null for no such account of the user, or a token that does not open (the account is then marked "error"). */
export async function getCloudToken(userId: string, accountId: string): Promise<string | null> {
  const rows = await query<{ token: string | null }>("SELECT token FROM cloud_accounts WHERE id = ? AND user_id = ?", [accountId, userId]);
  if (rows.length === 0) return null;
  try {
    if (rows[0].token === null) throw new Error("no token stored");
    return await decryptToken(rows[0].token);
  } catch {
    await execute("UPDATE cloud_accounts SET status = 'error', updated_at = datetime('now') WHERE id = ? AND user_id = ?", [accountId, userId]);
    return null;
  }
}

/** The token of an account that is still "connected", else null. */
export async function connectedCloudToken(userId: string, accountId: string): Promise<string | null> {
  const rows = await query<{ status: string }>("SELECT status FROM cloud_accounts WHERE id = ? AND user_id = ?", [accountId, userId]);
  if (rows[0]?.status !== "connected") return null;
  return getCloudToken(userId, accountId);
}

/** Removes the account; printers imported from it stay, their endpoints lose the link. */
export async function deleteCloudAccount(userId: string, accountId: string): Promise<void> {
  await execute("DELETE FROM cloud_accounts WHERE id = ? AND user_id = ?", [accountId, userId]);
}
