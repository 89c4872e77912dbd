// What a platform tab reads besides its account: the listings (only once an
// account exists), today's fee presets and the account's default fee.
import { useCallback, useEffect, useState } from "react";
import { todayIso } from "../../finance/currencies";
import { listActiveFeePresets } from "../../sales/marketplaceFees";
import type { MarketplaceAccount } from "../types";
import type { FeePresetLike } from "./listingFees";
import { listPlatformListings, loadDefaultFeePct, type ListingRow } from "./marketplacesQueries";

export function usePlatformListings(userId: string, platform: string, account: MarketplaceAccount | null) {
  const [listings, setListings] = useState<ListingRow[]>([]);
  const [presets, setPresets] = useState<FeePresetLike[]>([]);
  const [defaultPct, setDefaultPct] = useState(0);
  const hasAccount = account !== null;

  const reload = useCallback(async () => {
    if (!hasAccount) {
      setListings([]);
      return;
    }
    try {
      setListings(await listPlatformListings(userId, platform));
    } catch {
      // A failed read keeps what the tab had.
    }
  }, [userId, platform, hasAccount]);

  useEffect(() => {
    void reload();
  }, [reload]);
  useEffect(() => {
    listActiveFeePresets(todayIso()).then(setPresets, () => undefined);
    loadDefaultFeePct(userId).then(setDefaultPct, () => undefined);
  }, [userId]);

  return { listings, presets, defaultPct, reload };
}
