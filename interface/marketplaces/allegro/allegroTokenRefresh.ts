// The background refresh of Allegro tokens: one pass at once, then one every
// 30 minutes, on one timer; stopped when the user signs out.
import { needsRefreshByHour } from "../accounts";
import { errorText, type MarketplaceAccount } from "../types";
import { refreshAllegroToken } from "./allegroApi";

export const ALLEGRO_REFRESH_INTERVAL_MS = 1_800_000;

let timer: ReturnType<typeof setInterval> | null = null;
let lastPass: Promise<void> = Promise.resolve();

async function refreshPass(listAccounts: () => Promise<MarketplaceAccount[]> | MarketplaceAccount[]): Promise<void> {
  try {
    for (const account of await listAccounts()) {
      if (needsRefreshByHour(account, new Date())) await refreshAllegroToken(account);
    }
  } catch (error) {
    console.warn("[Allegro] Background refresh tick failed:", errorText(error));
  }
}

/** Starts (or restarts) the refresh over the accounts `listAccounts` gives; gives the first pass. */
export function startAllegroTokenRefresh(listAccounts: () => Promise<MarketplaceAccount[]> | MarketplaceAccount[]): Promise<void> {
  stopAllegroTokenRefresh();
  timer = setInterval(() => {
    lastPass = refreshPass(listAccounts);
  }, ALLEGRO_REFRESH_INTERVAL_MS);
  lastPass = refreshPass(listAccounts);
  return lastPass;
}

export const isAllegroTokenRefreshRunning = (): boolean => timer !== null;

/** The pass that ran last (tests wait for it). */
export const allegroRefreshSettled = (): Promise<void> => lastPass;

export function stopAllegroTokenRefresh(): void {
  if (timer !== null) clearInterval(timer);
  timer = null;
}
