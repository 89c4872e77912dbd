// What the category-rules section reads of the accounts: the active ones to
// offer, and a fresh copy of one at the moment its tree is downloaded.
import { query } from "../../shell/data/db";
import { openAccount } from "../accounts";
import type { MarketplaceAccount } from "../types";

export interface SyncAccount {
  id: string;
  platform: string;
  account_label: string | null;
}

export const listActiveAccounts = (userId: string) =>
  query<SyncAccount & { [column: string]: string | null }>(
    "SELECT id, platform, account_label FROM marketplace_accounts WHERE user_id = ? AND is_active = 1 ORDER BY platform",
    [userId],
  );

/** The account as stored now, or null when it is gone (or not the user's). */
export async function readAccountForSync(accountId: string, userId: string): Promise<MarketplaceAccount | null> {
  const rows = await query("SELECT * FROM marketplace_accounts WHERE id = ? AND user_id = ? LIMIT 1", [accountId, userId]);
  return rows[0] ? openAccount(rows[0]) : null;
}
