// The fee a listing shows and its price hint, with the presets read from a
// real database, and the override write scoped to the account.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { listActiveFeePresets } from "../../sales/marketplaceFees";
import { listingPriceHint, parseFeeOverride, resolveListingFee } from "./listingFees";
import { pagePlatformListings, loadDefaultFeePct, setListingFeeOverride } from "./marketplacesQueries";

describe("the price hint and the typed override", () => {
  it.each([
    ["USD 100 at 4 on eBay", { price: 100, currency: "usd", fx_rate_at_listing: 4 }, "ebay", { currency: "USD", feePct: 13, payout: { feeForeign: 13, netForeign: 87, netPln: 348 } }],
    ["EUR 19.99 at 4.3 on Etsy", { price: 19.99, currency: "EUR", fx_rate_at_listing: 4.3 }, "etsy", { currency: "EUR", feePct: 9.5, payout: { feeForeign: 1.9, netForeign: 18.09, netPln: 77.79 } }],
    ["a platform without an estimate takes 10", { price: 10, currency: "EUR", fx_rate_at_listing: 4 }, "other", { currency: "EUR", feePct: 10, payout: { feeForeign: 1, netForeign: 9, netPln: 36 } }],
    ["PLN", { price: 100, currency: "PLN", fx_rate_at_listing: 4 }, "ebay", null],
    ["an empty currency reads PLN", { price: 100, currency: "", fx_rate_at_listing: 4 }, "ebay", null],
    ["no stored rate", { price: 100, currency: "USD", fx_rate_at_listing: null }, "ebay", null],
    ["a rate of 0", { price: 100, currency: "USD", fx_rate_at_listing: 0 }, "ebay", null],
    ["a negative price the conversion refuses", { price: -5, currency: "USD", fx_rate_at_listing: 4 }, "ebay", null],
  ])("%s", (_name, listing, platform, hint) => {
    expect(listingPriceHint(listing, platform)).toEqual(hint);
  });

  it.each([
    ["0", 0], ["12.5", 12.5], ["99.99", 99.99], ["100", null], ["-1", null], ["", null], ["  ", null], ["abc", null], ["Infinity", null],
  ])("%j gives %j", (text, value) => {
    expect(parseFeeOverride(text)).toBe(value);
  });
});

describe.skipIf(!hostAvailable())(`listing fees on a database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let user: string;
  const today = "2026-06-15";
  beforeAll(async () => {
    host = await startHeadlessHost({ keyring: true });
    user = await insertUser("fees-user");
    await execute("INSERT INTO marketplace_fee_presets (id, marketplace, fee_pct, currency, applies_from) VALUES ('p-etsy-a', 'etsy', 7.5, 'EUR', '2026-01-01')");
  }, 60_000);
  afterAll(() => host?.stop());

  it.each([
    ["an override of 0 beats the preset", { fee_override: 0, platform: "allegro" }, 3, { feePct: 0, source: "override" }],
    ["the seeded allegro preset", { fee_override: null, platform: "allegro" }, 3, { feePct: 10, source: "preset" }],
    ["of two etsy presets the first in list order", { fee_override: null, platform: "etsy" }, 3, { feePct: 7.5, source: "preset" }],
    ["no preset gives the default", { fee_override: null, platform: "shopify" }, 3, { feePct: 3, source: "default" }],
  ])("%s", async (_name, listing, defaultPct, fee) => {
    const presets = await listActiveFeePresets(today);
    expect(resolveListingFee(listing, presets, defaultPct)).toEqual(fee);
  });

  it("reads the account default (0 without a settings row) and sets, clears and refuses overrides", async () => {
    const other = await insertUser("fees-other");
    expect(await loadDefaultFeePct(other)).toBe(0);
    await execute("INSERT INTO settings (user_id, default_marketplace_fee_pct) VALUES (?, 4.5)", [user]);
    expect(await loadDefaultFeePct(user)).toBe(4.5);

    const account = uuidv4();
    await execute("INSERT INTO marketplace_accounts (id, user_id, platform) VALUES (?, ?, 'ebay')", [account, user]);
    const listing = uuidv4();
    await execute(
      "INSERT INTO marketplace_listings (id, user_id, account_id, platform, title, price, currency, quantity, status) VALUES (?, ?, ?, 'ebay', 'Vase', 10, 'EUR', 1, 'active')",
      [listing, user, account],
    );
    await setListingFeeOverride(user, listing, 0);
    expect((await pagePlatformListings(user, "ebay")).rows[0]).toMatchObject({ id: listing, fee_override: 0, model_name: null });
    await setListingFeeOverride(user, listing, null);
    expect((await pagePlatformListings(user, "ebay")).rows[0].fee_override).toBeNull();
    await expect(setListingFeeOverride(user, listing, 100)).rejects.toThrow(/below 100/);
    await expect(setListingFeeOverride(other, listing, 5)).rejects.toThrow();
    expect(await pagePlatformListings(other, "ebay")).toEqual({ rows: [], total: 0 });
  });
});
