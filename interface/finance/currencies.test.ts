import { describe, expect, it } from "vitest";
import { dictionaries } from "../shell/i18n/allDictionaries";
import {
  convertPayout, documentRateDate, isSupportedCurrency, parseActiveCurrencies, pickRateOnOrBefore,
  plnAmountSql, plnRate, roundMoney, serializeActiveCurrencies, supportedCurrencies, todayIso, type FxRate,
} from "./currencies";

describe("currency lists", () => {
  it("keeps the supported codes in order", () => {
    expect(supportedCurrencies.join(",")).toBe("PLN,EUR,USD,GBP,CHF,CZK,SEK,NOK,DKK,CAD,AUD,JPY");
  });
  it.each([
    ["EUR", true], ["JPY", true], ["eur", false], ["XYZ", false], ["EURO", false], [" EUR", false], [undefined, false],
  ])("isSupportedCurrency(%j) = %s", (code, want) => {
    expect(isSupportedCurrency(code)).toBe(want);
  });
  it.each([
    ["usd, eur", ["PLN", "USD", "EUR"]],
    ["XXX,ABC", ["PLN"]],
    ["", ["PLN", "EUR", "USD"]],
    [null, ["PLN", "EUR", "USD"]],
    ["EUR,PLN", ["EUR", "PLN"]], // PLN is only added when missing
  ])("parseActiveCurrencies(%j)", (text, want) => {
    expect(parseActiveCurrencies(text)).toEqual(want);
  });
  it.each([
    [["EUR", "PLN", "EUR"], "EUR,PLN"],
    [["USD", "bad", "GBP"], "PLN,USD,GBP"],
    [[], "PLN"],
  ])("serializeActiveCurrencies(%j) = %j", (codes, want) => {
    expect(serializeActiveCurrencies(codes)).toBe(want);
  });
});

describe("todayIso", () => {
  it("gives the local calendar date", () => {
    // Built from local parts, so it is the local date whatever the zone.
    expect(todayIso(new Date(2026, 0, 5, 23, 59))).toBe("2026-01-05");
    expect(todayIso(new Date(2026, 11, 31, 0, 1))).toBe("2026-12-31");
  });
});

describe("plnAmountSql", () => {
  it("keeps PLN as stored, multiplies a foreign amount by its rate, and gives no PLN amount without a rate", () => {
    expect(plnAmountSql("total_gross")).toBe(
      "(CASE WHEN currency = 'PLN' OR currency IS NULL THEN (total_gross) WHEN fx_rate IS NOT NULL THEN (total_gross) * fx_rate END)",
    );
    expect(plnAmountSql("o.total", "o.rate", "o.cur")).toBe(
      "(CASE WHEN o.cur = 'PLN' OR o.cur IS NULL THEN (o.total) WHEN o.rate IS NOT NULL THEN (o.total) * o.rate END)",
    );
  });
  it.each([["fx_rate; DROP TABLE x", "currency"], ["fx_rate", "currency) OR (1=1"], ["", "currency"]])(
    "refuses column names %j / %j",
    (rate, cur) => {
      expect(() => plnAmountSql("total", rate, cur)).toThrow(/FX_INVALID_SQL_COLUMN/);
    },
  );
});

describe("rate rules", () => {
  it("answers 1 for PLN", () => {
    expect(plnRate("2026-05-04")).toEqual({
      table_code: "A", currency_code: "PLN", rate_date: "2026-05-04", rate_mid: 1, rate_bid: 1, rate_ask: 1,
    });
  });
  it.each([
    ["EUR", "2026-05-04", "2026-04-30"],
    ["USD", "2026-04-07", "2026-04-03"],
    ["GBP", "2026-12-28", "2026-12-24"],
    ["PLN", "2026-05-04", null],
  ])("documentRateDate(%s, %s) = %s", (cur, date, want) => {
    expect(documentRateDate(cur, date)).toBe(want);
  });
  it("refuses a bad date even for PLN", () => {
    expect(() => documentRateDate("PLN", "2026-02-30")).toThrow("FX_INVALID_DATE");
  });

  const row = (table: "A" | "C", cur: string, date: string, mid: number): FxRate => ({
    table_code: table, currency_code: cur, rate_date: date, rate_mid: mid, rate_bid: null, rate_ask: null,
  });
  const rows = [
    row("A", "EUR", "2026-04-29", 4.25), row("A", "EUR", "2026-04-30", 4.26), row("A", "EUR", "2026-05-04", 4.27),
    row("C", "EUR", "2026-04-30", 9), row("A", "USD", "2026-04-30", 3.9),
  ];
  it.each([
    ["EUR", "2026-04-30", "A", 4.26], // same day counts
    ["EUR", "2026-05-03", "A", 4.26], // newest not after
    ["EUR", "2026-05-05", "A", 4.27],
    ["EUR", "2026-04-30", "C", 9],
    ["EUR", "2026-04-28", "A", null], // nothing that early
    ["CHF", "2026-05-05", "A", null],
  ] as const)("pickRateOnOrBefore(%s, %s, %s) -> %s", (cur, date, table, mid) => {
    expect(pickRateOnOrBefore(rows, cur, date, table)?.rate_mid ?? null).toBe(mid);
  });
});

describe("convertPayout", () => {
  it.each([
    // fee 100*10/100 = 10; net 90; 90*4.3 = 387
    [100, 10, 4.3, { feeForeign: 10, netForeign: 90, netPln: 387 }],
    // fee 19.99*12.5/100 = 2.49875 -> 2.50; net 17.49; 17.49*4.2567 = 74.449683 -> 74.45
    [19.99, 12.5, 4.2567, { feeForeign: 2.5, netForeign: 17.49, netPln: 74.45 }],
    [0, 0, 1, { feeForeign: 0, netForeign: 0, netPln: 0 }],
  ])("(%d, %d, %d)", (amount, fee, rate, want) => {
    expect(convertPayout(amount, fee, rate)).toEqual(want);
  });
  it.each([
    [-1, 10, 4, "FX_INVALID_AMOUNT"], [NaN, 10, 4, "FX_INVALID_AMOUNT"],
    [10, 100, 4, "FX_INVALID_FEE_PCT"], [10, -1, 4, "FX_INVALID_FEE_PCT"],
    [10, 5, 0, "FX_INVALID_RATE"], [10, 5, Infinity, "FX_INVALID_RATE"],
  ])("refuses (%d, %d, %d) with %s", (amount, fee, rate, code) => {
    expect(() => convertPayout(amount, fee, rate)).toThrow(code);
  });
  it("uses the shared half-away-from-zero rounding", () => {
    expect(roundMoney(1.005)).toBe(1.01);
  });
});

describe("rate rule text", () => {
  it("explains the document rate rule in the three languages", () => {
    expect(dictionaries.en.fx.vat_rate_explanation).toBe(
      "Per Polish VAT Act art. 31a — NBP mid rate from the last business day before the issue date.",
    );
    for (const language of ["pl", "de"] as const) expect(dictionaries[language].fx.vat_rate_explanation).toMatch(/31a/);
  });
});
