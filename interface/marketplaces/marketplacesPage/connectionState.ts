// A tab's connection state: connected with an access token, configured with
// its credentials (eBay needs the secret too), else not configured.
import type { MarketplaceAccount } from "../types";

export type ConnectionState = "connected" | "configured" | "none";

export function connectionStateOf(account: MarketplaceAccount | null, platform: string): ConnectionState {
  if (account?.access_token) return "connected";
  if (!account?.client_id) return "none";
  if (platform === "ebay" && !account.client_secret) return "none";
  return "configured";
}
