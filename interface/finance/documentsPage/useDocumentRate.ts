// The exchange rate a document being written will take, read by the same
// function that gives the stored document its rate (fetching the rate day's
// table when it is missing), 300 ms after the last change of currency.
import { useEffect, useState } from "react";
import type { FxRate } from "../currencies";
import { documentRate } from "../documentFx";

export const DOCUMENT_RATE_DEBOUNCE_MS = 300;

export interface DocumentRateState {
  /** The rate the document will get; null when it will get none. */
  rate: FxRate | null;
  loading: boolean;
}

export function useDocumentRate(accountId: string, currency: string, issueDate: string): DocumentRateState {
  const key = `${currency}|${issueDate}`;
  const [outcome, setOutcome] = useState<{ key: string; rate: FxRate | null } | null>(null);
  const foreign = currency !== "PLN";
  useEffect(() => {
    if (!foreign) return;
    let live = true;
    const timer = setTimeout(() => {
      documentRate(accountId, currency, issueDate).then(
        (rate) => live && setOutcome({ key, rate }),
        () => live && setOutcome({ key, rate: null }),
      );
    }, DOCUMENT_RATE_DEBOUNCE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [accountId, currency, issueDate, key, foreign]);
  // A rate found for another currency or day is never shown for this one.
  if (!foreign) return { rate: null, loading: false };
  return outcome?.key === key ? { rate: outcome.rate, loading: false } : { rate: null, loading: true };
}
