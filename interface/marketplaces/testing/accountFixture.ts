// Test fixtures: marketplace account records and rows, listing inputs.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data/db";
import { sealedValues } from "../accounts";
import type { ListingInput, MarketplaceAccount } from "../types";

export function accountRecord(fields: Partial<MarketplaceAccount> = {}): MarketplaceAccount {
  return {
    id: uuidv4(), user_id: "u-1", platform: "ebay", account_label: null, client_id: "client-id", client_secret: "client-secret",
    access_token: "access-1", refresh_token: "refresh-1", token_expires_at: new Date(Date.now() + 7_200_000).toISOString(), scope: null,
    marketplace_id: null, shop_id: null, metadata_json: null, is_active: 1, ...fields,
  };
}

/** Inserts the account as a row; `sealed` false writes the secrets in the clear, as rows of old did. */
export async function insertAccount(account: MarketplaceAccount, sealed = true): Promise<MarketplaceAccount> {
  const secrets = { client_secret: account.client_secret, access_token: account.access_token, refresh_token: account.refresh_token };
  const stored = sealed ? Object.fromEntries(await sealedValues(secrets)) : secrets;
  await execute(
    `INSERT INTO marketplace_accounts (id, user_id, platform, account_label, client_id, client_secret, access_token, refresh_token,
       token_expires_at, scope, marketplace_id, shop_id, metadata_json, is_active) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [account.id, account.user_id, account.platform, account.account_label, account.client_id, stored.client_secret ?? null,
      stored.access_token ?? null, stored.refresh_token ?? null, account.token_expires_at, account.scope, account.marketplace_id,
      account.shop_id, account.metadata_json, account.is_active],
  );
  return account;
}

export const rawAccountRow = async (id: string) =>
  (await query("SELECT * FROM marketplace_accounts WHERE id = ?", [id]))[0];

export function listingInput(fields: Partial<ListingInput> = {}): ListingInput {
  return {
    modelId: "0a1b2c3d-4e5f-6789-abcd-ef0123456789", title: "Dragon vase", descriptionPl: "Opis", descriptionEn: "Description",
    descriptionDe: "Beschreibung", activeLanguage: "en", categoryId: "1234", price: 19.5, currency: "PLN", quantity: 3,
    condition: "NEW", attributes: {}, imageUrls: [], ...fields,
  };
}
