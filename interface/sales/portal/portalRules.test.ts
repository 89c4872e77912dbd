import { describe, expect, it } from "vitest";
import { QUOTE_TIMESTAMPS_KEY, checkQuoteRateLimit, recordQuoteTimestamp, type KeyValueStore } from "./quoteRateLimit";
import { deliveryLowerBound, portalPrice } from "./instantQuote";
import { isPortInUse, portalConfigError } from "./portalSettings";

function store(initial?: string): KeyValueStore & { value: string | null } {
  return {
    value: initial ?? null,
    getItem() { return this.value; },
    setItem(_key, value) { this.value = value; },
  };
}
const NOW = 1_800_000_000_000;
const minutesAgo = (m: number) => NOW - m * 60_000;

describe("hourly quote limit", () => {
  it.each([
    ["nothing stored", undefined, 10, { allowed: true, remaining: 10, resetInMinutes: 60 }],
    ["ten in the hour: the eleventh is refused, minutes from the oldest", JSON.stringify(Array.from({ length: 10 }, (_, i) => minutesAgo(50 - i))), 10, { allowed: false, remaining: 0, resetInMinutes: 10 }],
    ["nine in the hour", JSON.stringify(Array.from({ length: 9 }, (_, i) => minutesAgo(13 - i))), 10, { allowed: true, remaining: 1, resetInMinutes: 47 }],
    ["an hour old no longer counts", JSON.stringify([minutesAgo(60), minutesAgo(61), minutesAgo(30)]), 2, { allowed: true, remaining: 1, resetInMinutes: 30 }],
    ["not JSON", "{oops", 10, { allowed: true, remaining: 10, resetInMinutes: 60 }],
    ["not a list of numbers", JSON.stringify([minutesAgo(1), "x"]), 10, { allowed: true, remaining: 10, resetInMinutes: 60 }],
    ["an object", JSON.stringify({ a: 1 }), 10, { allowed: true, remaining: 10, resetInMinutes: 60 }],
  ])("%s", (_name, stored, limit, expected) => {
    expect(checkQuoteRateLimit(limit, store(stored), NOW)).toEqual(expected);
  });

  it("prunes old times from the stored list and records new ones oldest first", () => {
    const s = store(JSON.stringify([minutesAgo(90), minutesAgo(20)]));
    checkQuoteRateLimit(10, s, NOW);
    expect(JSON.parse(s.value!)).toEqual([minutesAgo(20)]);
    recordQuoteTimestamp(s, NOW);
    expect(JSON.parse(s.value!)).toEqual([minutesAgo(20), NOW]);
    const bad = store("garbage");
    checkQuoteRateLimit(10, bad, NOW);
    expect(bad.value).toBe("[]");
    expect(QUOTE_TIMESTAMPS_KEY).toBe("portal_quote_timestamps");
  });
});

describe("portal prices and delivery", () => {
  it.each([[0, 2], [480, 3], [481, 4], [1, 3]])("%d minutes start delivery at day %d", (minutes, days) => {
    expect(deliveryLowerBound(minutes)).toBe(days);
  });
  it.each([[100, 15, 115], [100, 0, 100], [10.01, 15, 11.51]])("%d marked up %d%% is %d", (price, markup, result) => {
    expect(portalPrice(price, markup)).toBe(result);
  });
});

describe("portal server and settings checks", () => {
  it.each([
    ["Address already in use (os error 98)", true],
    ["port 47322 is in use", true],
    ["invalid args `port` for command `start_customer_portal`: invalid value", false],
    ["Report the error to support", false],
  ])("%s gives the port message: %s", (message, inUse) => {
    expect(isPortInUse(message)).toBe(inUse);
  });
  it.each([
    [{ markupPct: 15, maxFileSizeMb: 50, rateLimitPerHour: 10 }, null],
    [{ markupPct: 201, maxFileSizeMb: 50, rateLimitPerHour: 10 }, "markupPct"],
    [{ markupPct: 15, maxFileSizeMb: 0, rateLimitPerHour: 10 }, "maxFileSizeMb"],
    [{ markupPct: 15, maxFileSizeMb: 50, rateLimitPerHour: 2.5 }, "rateLimitPerHour"],
    [{ markupPct: Number.NaN, maxFileSizeMb: 50, rateLimitPerHour: 10 }, "markupPct"],
  ])("%o -> %s", (config, key) => {
    expect(portalConfigError(config)).toBe(key);
  });
});
