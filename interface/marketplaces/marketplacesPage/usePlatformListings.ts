// What a platform tab reads besides its account: a page of its listings (only
// once an account exists), today's fee presets and the account's default fee.
import { useEffect, useState } from "react";
import { usePagedRows } from "../../shell/components/usePagedRows";
import { useReadFailureNotice } from "../../shell/notices/useReadFailureNotice";
import { todayIso } from "../../finance/currencies";
import { listActiveFeePresets } from "../../sales/marketplaceFees";
import type { MarketplaceAccount } from "../types";
import type { FeePresetLike } from "./listingFees";
import { LISTING_ORDER, loadDefaultFeePct, pagePlatformListings, type ListingRow } from "./marketplacesQueries";

const NONE = Promise.resolve({ rows: [] as ListingRow[], total: 0 });

export function usePlatformListings(userId: string, platform: string, account: MarketplaceAccount | null) {
  const [presets, setPresets] = useState<FeePresetLike[]>([]);
  const [defaultPct, setDefaultPct] = useState(0);
  const [epoch, setEpoch] = useState(0);
  const hasAccount = account !== null;
  const readFailed = useReadFailureNotice();
  const { rows, pager, failed } = usePagedRows(
    (page, size, sort) => (hasAccount ? pagePlatformListings(userId, platform, page, size, sort) : NONE), [userId, platform, hasAccount], epoch, LISTING_ORDER, readFailed,
  );
  useEffect(() => {
    listActiveFeePresets(todayIso()).then(setPresets, () => undefined);
    loadDefaultFeePct(userId).then(setDefaultPct, () => undefined);
  }, [userId]);
  return { listings: rows, pager, failed, presets, defaultPct, reload: () => setEpoch((e) => e + 1) };
}
