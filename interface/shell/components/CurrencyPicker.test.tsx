// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { useState } from "react";
import { initI18n } from "../i18n/i18n";
import type { FxRate } from "../../finance/currencies";

const lookups: { code: string; date: string; resolve: (r: FxRate | null) => void; reject: (e: Error) => void }[] = [];
vi.mock("../../finance/fxRates", () => ({
  getRateOnOrBefore: (code: string, date: string) =>
    new Promise<FxRate | null>((resolve, reject) => lookups.push({ code, date, resolve, reject })),
}));
const { CurrencyPicker } = await import("./CurrencyPicker");
const { useFxRate } = await import("./useFxRate");

const eur = (rate_date: string, rate_mid = 4.31234): FxRate =>
  ({ table_code: "A", currency_code: "EUR", rate_date, rate_mid, rate_bid: null, rate_ask: null });

beforeAll(() => initI18n("en"));
beforeEach(() => {
  lookups.length = 0;
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-10T12:00:00Z"));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const answer = (i: number, value: FxRate | null) => act(async () => lookups[i].resolve(value));

describe("useFxRate", () => {
  it("PLN is 1 on the date at once, without a lookup; no currency is no rate", () => {
    const { result, rerender } = renderHook(({ c }) => useFxRate(c, "2026-03-05"), { initialProps: { c: "PLN" as string | null } });
    expect(result.current).toMatchObject({
      rate: { table_code: "A", currency_code: "PLN", rate_date: "2026-03-05", rate_mid: 1, rate_bid: 1, rate_ask: 1 },
      loading: false, error: null,
    });
    rerender({ c: null });
    expect(result.current.rate).toBeNull();
    expect(lookups).toEqual([]);
  });

  it("looks up 300 ms after the last change, once, with table A and the date", async () => {
    const { result, rerender } = renderHook(({ c }) => useFxRate(c, "2026-03-09"), { initialProps: { c: "EUR" } });
    await wait(200);
    rerender({ c: "USD" });
    await wait(299);
    expect(lookups).toEqual([]);
    expect(result.current.loading).toBe(false);
    await wait(1);
    expect(lookups.map((l) => [l.code, l.date])).toEqual([["USD", "2026-03-09"]]);
    expect(result.current.loading).toBe(true);
  });

  it.each([
    // now is 2026-03-10 12:00 UTC; age counts from noon UTC of the rate date
    ["2026-03-10", 0, false, false],
    ["2026-03-09", 0, false, false], // exactly 24 h: not older
    ["2026-03-09", 1_000, true, false], // 24 h + 1 s
    ["2026-03-03", 0, true, false], // exactly 168 h
    ["2026-03-03", 1_000, true, true], // 168 h + 1 s
  ])("rate of %s, %i ms past noon: stale24h %s, stale168h %s", async (rateDate, extra, s24, s168) => {
    // The lookup starts 300 ms after mounting; the answer is judged at that moment.
    vi.setSystemTime(new Date(Date.parse("2026-03-10T12:00:00Z") + extra - 300));
    const { result } = renderHook(() => useFxRate("EUR", "2026-03-10"));
    await wait(300);
    await answer(0, eur(rateDate));
    expect(result.current).toMatchObject({ loading: false, error: null, isStale24h: s24, isStale168h: s168 });
  });

  it("no stored rate gives the error no_rate_ and the code; a failure gives its text", async () => {
    const { result, rerender } = renderHook(({ c }) => useFxRate(c, "2026-03-10"), { initialProps: { c: "EUR" } });
    await wait(300);
    await answer(0, null);
    expect(result.current).toMatchObject({ rate: null, loading: false, error: "no_rate_EUR", isStale24h: false });
    rerender({ c: "CHF" });
    await wait(300);
    await act(async () => lookups[1].reject(new Error("database is locked")));
    expect(result.current.error).toBe("database is locked");
  });

  it("a late answer for an earlier choice is dropped; refresh reads again at once", async () => {
    const { result, rerender } = renderHook(({ c }) => useFxRate(c, "2026-03-10"), { initialProps: { c: "EUR" } });
    await wait(300);
    rerender({ c: "USD" });
    await wait(300);
    await answer(0, eur("2026-03-10", 9.99)); // EUR arrives after the switch
    expect(result.current.rate).toBeNull();
    await answer(1, { ...eur("2026-03-10", 3.9), currency_code: "USD" });
    expect(result.current.rate?.rate_mid).toBe(3.9);
    act(() => result.current.refresh());
    expect(lookups).toHaveLength(3);
    expect(result.current.loading).toBe(true);
  });
});

describe("CurrencyPicker", () => {
  function Form({ initial = "EUR", currencies }: { initial?: string; currencies?: string[] }) {
    const [code, setCode] = useState(initial);
    return <CurrencyPicker value={code} onChange={setCode} date="2026-03-10" label="Currency" currencies={currencies} />;
  }
  const rateText = () => document.querySelector(".currency-rate")?.textContent ?? null;

  it("shows … while loading, then the mid rate to 4 decimals with the stale mark", async () => {
    render(<Form />);
    await wait(300);
    expect(rateText()).toBe("…");
    await answer(0, eur("2026-03-08"));
    expect(rateText()).toBe("1 EUR = 4.3123 PLN 🟡");
    expect(screen.getByTitle("Rate older than 24 hours")).toBeTruthy();
  });

  it("without a stored rate shows the no-rate text; another error shows nothing", async () => {
    render(<Form />);
    await wait(300);
    await answer(0, null);
    expect(rateText()).toBe("No rate for this date");
    fireEvent.change(screen.getByLabelText("Currency"), { target: { value: "USD" } });
    await wait(300);
    await act(async () => lookups[1].reject(new Error("FX_INVALID_DATE")));
    expect(rateText()).toBeNull();
  });

  it("PLN shows no rate; the list is the given one, keeping a stored code outside it", () => {
    render(<Form initial="PLN" currencies={["PLN", "EUR"]} />);
    expect(rateText()).toBeNull();
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["PLN", "EUR"]);
    cleanup();
    render(<Form initial="HUF" currencies={["PLN", "EUR"]} />);
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["HUF", "PLN", "EUR"]);
    expect((screen.getByLabelText("Currency") as HTMLSelectElement).value).toBe("HUF");
  });

  it("defaults to the twelve supported codes", () => {
    render(<Form initial="PLN" />);
    expect(screen.getAllByRole("option")).toHaveLength(12);
  });
});
