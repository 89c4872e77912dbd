// The exchange rate a currency choice shows: PLN is 1; other codes read the
// newest stored table-A rate on or before the date, 300 ms after the last change.
import { useCallback, useEffect, useRef, useState } from "react";
import { getRateOnOrBefore } from "../../finance/fxRates";
import { plnRate, todayIso, type FxRate } from "../../finance/currencies";

export type { FxRate };

export const FX_DEBOUNCE_MS = 300;
const DAY_MS = 86_400_000;
const WEEK_MS = 7 * DAY_MS;

export interface FxRateState {
  rate: FxRate | null;
  loading: boolean;
  isStale24h: boolean;
  isStale168h: boolean;
  error: string | null;
  refresh(): void;
}

/** Milliseconds from noon UTC of the rate's date to `now`; null for an unreadable date. */
export function rateAgeMs(rateDate: string, now: number): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(rateDate);
  if (!m) return null;
  return now - Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12);
}

interface Outcome {
  key: string;
  rate: FxRate | null;
  error: string | null;
}

export function useFxRate(currency: string | null | undefined, date?: string): FxRateState {
  const day = date ?? todayIso();
  const key = `${currency ?? ""}|${day}`;
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [loadingKey, setLoadingKey] = useState<string | null>(null);
  const request = useRef(0);

  const load = useCallback(async (code: string, on: string, forKey: string) => {
    const id = ++request.current;
    setLoadingKey(forKey);
    let next: Outcome;
    try {
      const rate = await getRateOnOrBefore(code, on, "A");
      next = { key: forKey, rate, error: rate ? null : `no_rate_${code}` };
    } catch (e) {
      next = { key: forKey, rate: null, error: e instanceof Error ? e.message : String(e) };
    }
    // Only the newest request of a mounted component lands.
    if (id !== request.current) return;
    setOutcome(next);
    setLoadingKey(null);
  }, []);

  useEffect(() => {
    if (!currency || currency === "PLN") return;
    const timer = setTimeout(() => void load(currency, day, key), FX_DEBOUNCE_MS);
    return () => {
      clearTimeout(timer);
      // The ref is a request counter, not an element: bumping its current value is the point.
      // eslint-disable-next-line react-hooks/exhaustive-deps
      request.current++; // drops a request still on its way for the old choice
      setLoadingKey(null);
    };
  }, [currency, day, key, load]);

  const refresh = useCallback(() => {
    if (currency && currency !== "PLN") void load(currency, day, key);
  }, [currency, day, key, load]);

  let rate: FxRate | null = null;
  let error: string | null = null;
  let loading = false;
  if (currency === "PLN") rate = plnRate(day, "A");
  else if (currency) {
    loading = loadingKey === key;
    // A result for an earlier currency or date is never shown for this one.
    if (outcome?.key === key) ({ rate, error } = outcome);
  }
  const age = rate ? rateAgeMs(rate.rate_date, Date.now()) : null;
  return {
    rate,
    loading,
    error,
    isStale24h: age !== null && age > DAY_MS,
    isStale168h: age !== null && age > WEEK_MS,
    refresh,
  };
}
