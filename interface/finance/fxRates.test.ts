import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { setHostClient } from "../shell/host";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import {
  fxRefreshFailures, fxRefreshSettled, isFxAutoRefreshRunning, resetFxAutoRefreshForTests, startFxAutoRefresh,
  stopFxAutoRefresh, FX_RETRY_DELAY_MS,
} from "./fxAutoRefresh";
import { setFxClock } from "./fxClock";
import { ensureRateDate, getDocumentRate, getLatestRates, getRateOnOrBefore, refreshRates } from "./fxRates";
import { fetchTableA } from "./nbpClient";
import { manualClock, startNbpPeer, tablePath, tableReply, useNbpBaseUrl, type ManualClock, type NbpPeer } from "./testing/nbpPeer";

const seed = (table: "A" | "C", code: string, date: string, mid: number | null, bid: number | null = null, ask: number | null = null) =>
  execute(
    "INSERT INTO fx_rates (id, table_code, currency_code, rate_date, rate_mid, rate_bid, rate_ask) VALUES (?, ?, ?, ?, ?, ?, ?)",
    [uuidv4(), table, code, date, mid, bid, ask],
  );
const ratesOf = (code: string) =>
  query<{ table_code: string; rate_date: string; rate_mid: number | null; rate_bid: number | null; publication_no: string | null }>(
    "SELECT table_code, rate_date, rate_mid, rate_bid, publication_no FROM fx_rates WHERE currency_code = ? ORDER BY table_code, rate_date",
    [code],
  );

describe.skipIf(!hostAvailable())(`exchange rates over the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let peer: NbpPeer;
  let clock: ManualClock;
  // Monday 25 May 2026, local noon.
  const now = new Date(2026, 4, 25, 12, 0);

  beforeAll(async () => {
    host = await startHeadlessHost();
    peer = await startNbpPeer();
    await useNbpBaseUrl(peer.baseUrl);
  });
  afterAll(async () => {
    setFxClock(null);
    await peer?.close();
    await host?.stop();
  });
  beforeEach(() => {
    clock = manualClock(now);
    setFxClock(clock);
    peer.routes.clear();
    peer.requests.length = 0;
  });

  describe("lookups", () => {
    beforeAll(async () => {
      for (const [date, mid] of [
        ["2026-04-02", 0.0261], ["2026-04-03", 0.0262], ["2026-04-29", 0.0263], ["2026-04-30", 0.0264],
        ["2026-05-04", 0.0265], ["2026-12-23", 0.0266], ["2026-12-24", 0.0267], ["2026-12-28", 0.0268],
      ] as const) await seed("A", "JPY", date, mid);
      await seed("C", "JPY", "2026-04-30", null, 0.025, 0.027);
    });

    it("answers PLN with 1 without reading anything", async () => {
      setHostClient(null); // any read would now fail: there is no host connection
      try {
        expect(await getRateOnOrBefore("PLN", "2026-05-04", "C")).toEqual({
          table_code: "C", currency_code: "PLN", rate_date: "2026-05-04", rate_mid: 1, rate_bid: 1, rate_ask: 1,
        });
        expect(await getDocumentRate("PLN", "2026-05-04")).toBeNull();
      } finally {
        setHostClient(host.client);
      }
    });

    it.each([
      // Mon 05-04: Sun 05-03 holiday, Sat 05-02, Fri 05-01 holiday -> Thu 04-30
      ["2026-05-04", "2026-04-30", 0.0264],
      // Tue 04-07: Mon 04-06 Easter Monday, Sun Easter, Sat -> Fri 04-03
      ["2026-04-07", "2026-04-03", 0.0262],
      // Mon 12-28: Sun 27, Sat 26 and Fri 25 holidays -> Thu 12-24
      ["2026-12-28", "2026-12-24", 0.0267],
      // Tue 05-05 -> Mon 05-04, its own table
      ["2026-05-05", "2026-05-04", 0.0265],
      // Wed 04-29 -> Tue 04-28: no table that day, the newest before is 04-03
      ["2026-04-29", "2026-04-03", 0.0262],
    ])("a document dated %s takes the rate of %s", async (date, rateDate, mid) => {
      expect(await getDocumentRate("JPY", date)).toEqual({
        table_code: "A", currency_code: "JPY", rate_date: rateDate, rate_mid: mid, rate_bid: null, rate_ask: null,
      });
    });

    it("reads on or before the date, per table, and answers none before the first rate", async () => {
      expect((await getRateOnOrBefore("JPY", "2026-04-30"))?.rate_mid).toBe(0.0264); // the same day counts
      expect((await getRateOnOrBefore("JPY", "2026-05-03", "C"))?.rate_bid).toBe(0.025);
      expect(await getRateOnOrBefore("JPY", "2026-04-01")).toBeNull();
      expect(await getDocumentRate("SEK", "2026-05-04")).toBeNull();
      await expect(getDocumentRate("JPY", "2026-02-30")).rejects.toThrow("FX_INVALID_DATE");
    });

    it("lists the newest mid rate of each code", async () => {
      expect(await getLatestRates(["JPY", "SEK"])).toEqual([{ currency_code: "JPY", rate_mid: 0.0268, rate_date: "2026-12-28" }]);
      expect(await getLatestRates([])).toEqual([]);
    });
  });

  describe("fetching tables", () => {
    it.each([
      // replies of table A in order; the error; the waits between attempts
      ["503 then 200", [{ status: 503 }, tableReply("A", "2026-05-25", { EUR: 4.25 })], null, [1000]],
      ["429 three times", [{ status: 429 }], "NBP_UNREACHABLE", [1000, 2000]],
      ["500, 400, 500: the 400 is remembered", [{ status: 500 }, { status: 400 }, { status: 500 }], "NBP_HTTP_400", [1000, 2000]],
      ["404 at once, no retry", [{ status: 404 }, tableReply("A", "2026-05-25", { EUR: 4.25 })], "NBP_404", []],
      ["an empty array", [{ status: 200, body: [] }], "NBP_EMPTY_RESPONSE", []],
      ["a body that is no table", [{ status: 200, body: "<html>" }], "NBP_INVALID_RESPONSE", []],
    ] as const)("%s", async (_name, replies, error, waits) => {
      peer.routes.set(tablePath("A"), [...replies]);
      const run = fetchTableA(undefined, peer.baseUrl);
      if (error) await expect(run).rejects.toThrow(error);
      else expect((await run).rates).toEqual([{ code: "EUR", mid: 4.25 }]);
      expect(clock.sleeps).toEqual(waits);
      expect(peer.requests.every((r) => r.accept === "application/json")).toBe(true);
    });
  });

  describe("refreshRates", () => {
    it("stores the active currencies of tables A and C, averages the month, clears the stale flag", async () => {
      await seed("A", "EUR", "2026-04-30", 4.1); // April, left out of May's average
      await seed("A", "EUR", "2026-05-04", 4.2);
      await seed("A", "EUR", "2026-05-22", 4.24);
      await execute("UPDATE currency_settings SET fx_stale = 1 WHERE id = 1");
      peer.routes.set(tablePath("A"), tableReply("A", "2026-05-25", { EUR: 4.25, USD: 3.9, GBP: 5.01, THB: 0.11 }));
      peer.routes.set(tablePath("C"), tableReply("C", "2026-05-25", { EUR: [4.2, 4.3], GBP: [4.9, 5.1] }));

      // A: EUR and USD are active (GBP is not, THB is unsupported); C: EUR only
      expect(await refreshRates(["PLN", "EUR", "USD"])).toEqual({
        effective_date: "2026-05-25", table_a_count: 2, table_c_count: 1, monthlyComputed: 2,
      });
      expect(await ratesOf("EUR")).toContainEqual({ table_code: "C", rate_date: "2026-05-25", rate_mid: null, rate_bid: 4.2, publication_no: "100/C/NBP/2026" });
      expect(await ratesOf("GBP")).toEqual([]);
      // EUR May: (4.20 + 4.24 + 4.25) / 3 = 4.23; USD: 3.90 alone
      expect(await query("SELECT currency_code, year, month, avg_rate, sample_count FROM currency_rates_monthly ORDER BY currency_code")).toEqual([
        { currency_code: "EUR", year: 2026, month: 5, avg_rate: 4.23, sample_count: 3 },
        { currency_code: "USD", year: 2026, month: 5, avg_rate: 3.9, sample_count: 1 },
      ]);
      expect(await query("SELECT fx_stale, last_successful_refresh_at AS at FROM currency_settings WHERE id = 1")).toEqual([
        { fx_stale: 0, at: now.toISOString() },
      ]);

      // The same tables again add nothing and change nothing.
      peer.routes.set(tablePath("A"), tableReply("A", "2026-05-25", { EUR: 9.99, USD: 9.99 }));
      expect(await refreshRates(["PLN", "EUR", "USD"])).toMatchObject({ table_a_count: 0, table_c_count: 0 });
      expect((await getRateOnOrBefore("EUR", "2026-05-25"))?.rate_mid).toBe(4.25);
    });

    it("survives a table C outage but not a table A one", async () => {
      peer.routes.set(tablePath("A"), tableReply("A", "2026-05-26", { USD: 3.91 }));
      peer.routes.set(tablePath("C"), { status: 500 });
      expect(await refreshRates(["USD"])).toMatchObject({ effective_date: "2026-05-26", table_a_count: 1, table_c_count: 0 });
      peer.routes.set(tablePath("A"), { status: 404 });
      await expect(refreshRates(["USD"])).rejects.toThrow("NBP_404");
    });
  });

  describe("ensureRateDate", () => {
    it("answers a stored rate without fetching", async () => {
      await seed("A", "NOK", "2026-05-20", 0.37);
      expect(await ensureRateDate("NOK", "2026-05-22", ["NOK"])).toBe("2026-05-20");
      expect(peer.requests).toEqual([]);
    });

    it("steps back over days without a table and stores the one it finds", async () => {
      // Sun 05-24 and Sat 05-23 have no table; Fri 05-22 has one
      peer.routes.set(tablePath("A", "2026-05-22"), tableReply("A", "2026-05-22", { CHF: 4.61, DKK: 0.57, CAD: 2.7 }));
      expect(await ensureRateDate("CHF", "2026-05-24", ["PLN", "DKK"])).toBe("2026-05-22");
      expect(peer.requests.map((r) => r.path)).toEqual([tablePath("A", "2026-05-24"), tablePath("A", "2026-05-23"), tablePath("A", "2026-05-22")]);
      // the asked currency and the active ones are stored, others not
      expect((await getRateOnOrBefore("CHF", "2026-05-22"))?.rate_mid).toBe(4.61);
      expect((await getRateOnOrBefore("DKK", "2026-05-22"))?.rate_mid).toBe(0.57);
      expect(await getRateOnOrBefore("CAD", "2026-05-22")).toBeNull();
    });

    it("gives up after seven days, and passes any other error on at once", async () => {
      await expect(ensureRateDate("AUD", "2026-03-10", ["AUD"])).rejects.toThrow("FX_NO_DATA_IN_RANGE");
      expect(peer.requests).toHaveLength(7);
      peer.requests.length = 0;
      peer.routes.set(tablePath("A", "2026-03-10"), { status: 502 });
      await expect(ensureRateDate("AUD", "2026-03-10", ["AUD"])).rejects.toThrow("NBP_UNREACHABLE");
      expect(peer.requests).toHaveLength(3); // one day, three attempts
      await expect(ensureRateDate("AUD", "10.03.2026", ["AUD"])).rejects.toThrow("FX_INVALID_DATE");
    });
  });

  describe("background refresh", () => {
    const audit = () => query<{ event_type: string; event_data: string }>("SELECT event_type, event_data FROM audit_log_currencies ORDER BY id");
    const stale = async () => (await query<{ s: number }>("SELECT fx_stale AS s FROM currency_settings WHERE id = 1"))[0].s;
    afterEach(() => resetFxAutoRefreshForTests());

    it("keeps the last rates when a pass fails, retries every 30 minutes, and recovers", async () => {
      const before = (await audit()).length;
      await seed("A", "CZK", "2026-05-21", 0.171);
      await execute("UPDATE currency_settings SET refresh_interval_hours = 6, active_currencies = '[\"CZK\",\"EUR\"]' WHERE id = 1");
      peer.routes.set(tablePath("A"), { status: 500 });

      await startFxAutoRefresh();
      expect(isFxAutoRefreshRunning()).toBe(true);
      expect(clock.sleeps).toEqual([1000, 2000]);
      // the repeating timer of 6 h and one retry in 30 min
      expect(clock.pending().sort()).toEqual([[FX_RETRY_DELAY_MS, false], [6 * 3_600_000, true]]);
      expect(await stale()).toBe(1);
      expect((await getRateOnOrBefore("CZK", "2026-05-25"))?.rate_mid).toBe(0.171);

      for (let i = 2; i <= 3; i += 1) {
        expect(clock.fire(FX_RETRY_DELAY_MS)).toBe(1);
        await fxRefreshSettled();
        expect(fxRefreshFailures()).toBe(i);
      }
      expect((await audit()).slice(before)).toEqual([
        { event_type: "refresh_failed", event_data: '{"error":"NBP_UNREACHABLE","attempt":1}' },
        { event_type: "refresh_failed", event_data: '{"error":"NBP_UNREACHABLE","attempt":2}' },
        { event_type: "refresh_failed", event_data: '{"error":"NBP_UNREACHABLE","attempt":3}' },
        { event_type: "stale_flag_set", event_data: '{"consecutive_failures":3}' },
      ]);

      peer.routes.set(tablePath("A"), tableReply("A", "2026-05-25", { CZK: 0.172, EUR: 4.25, USD: 3.9 }));
      clock.fire(FX_RETRY_DELAY_MS);
      await fxRefreshSettled();
      expect(fxRefreshFailures()).toBe(0);
      expect(await stale()).toBe(0);
      expect((await audit()).at(-1)).toEqual({ event_type: "refresh_success", event_data: '{"effective_date":"2026-05-25","table_a":1}' });
      expect(clock.pending()).toEqual([[6 * 3_600_000, true]]); // no retry left
      expect((await ratesOf("CZK")).map((r) => r.rate_mid)).toEqual([0.171, 0.172]);

      const seen = peer.requests.length;
      clock.fire(6 * 3_600_000);
      await fxRefreshSettled();
      expect(peer.requests.length).toBeGreaterThan(seen);
      stopFxAutoRefresh();
      expect(isFxAutoRefreshRunning()).toBe(false);
      expect(clock.pending()).toEqual([]);
    });

    it("starts no timer when stopped during its first pass", async () => {
      peer.routes.set(tablePath("A"), tableReply("A", "2026-05-25", { EUR: 4.25 }));
      const started = startFxAutoRefresh();
      stopFxAutoRefresh();
      await started;
      expect(clock.pending()).toEqual([]);
      expect(isFxAutoRefreshRunning()).toBe(false);
    });
  });
});
