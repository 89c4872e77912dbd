import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute } from "../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import {
  listActiveFeePresets,
  resolveMarketplaceFee,
  type FeeLookups,
  type FeeOptions,
} from "./marketplaceFees";

const today = "2026-05-14";

// In-memory sources: listing "l1" of account "u1" overrides 8, "l-null" has none;
// presets allegro 10, olx 0; account "u1" default 4.
const fake: FeeLookups = {
  async listingFeeOverride(id, userId) {
    if (userId !== "u1") return null;
    return ({ l1: 8, "l-null": null } as Record<string, number | null>)[id] ?? null;
  },
  async presetFeePct(marketplace) {
    return ({ allegro: 10, olx: 0 } as Record<string, number>)[marketplace] ?? null;
  },
  async accountDefaultFeePct(userId) {
    return userId === "u1" ? 4 : null;
  },
};

describe("resolveMarketplaceFee, order of sources", () => {
  it.each([
    ["explicit 0 wins over a listing override of 8", { explicitFee: 0, listingId: "l1", userId: "u1" }, 0, "explicit"],
    ["explicit -1 is passed over", { explicitFee: -1, listingId: "l1", userId: "u1" }, 8, "listing_override"],
    ["explicit NaN is passed over", { explicitFee: NaN, marketplaceId: "allegro" }, 10, "preset"],
    ["explicit Infinity is passed over", { explicitFee: Infinity, userId: "u1" }, 4, "settings"],
    ["stored listing override", { listingId: "l1", userId: "u1", listingFeeOverride: 3 }, 8, "listing_override"],
    ["listing of another account is not read", { listingId: "l1", userId: "u2", listingFeeOverride: 3 }, 3, "listing_override"],
    ["listing without override falls to the account default", { listingId: "l-null", userId: "u1" }, 4, "settings"],
    ["given override", { listingFeeOverride: 2.5, marketplaceId: "allegro" }, 2.5, "listing_override"],
    ["allegro preset", { marketplaceId: "allegro", userId: "u1" }, 10, "preset"],
    ["platform key in capitals", { marketplaceId: "Allegro" }, 10, "preset"],
    ["olx preset of 0 is usable", { marketplaceId: "olx", userId: "u1" }, 0, "preset"],
    ["unknown platform falls to the account default", { marketplaceId: "shopify", userId: "u1" }, 4, "settings"],
    ["given settings record", { settings: { default_marketplace_fee_pct: 6 }, userId: "u1" }, 6, "settings"],
    ["settings record with a negative value", { settings: { default_marketplace_fee_pct: -2 }, userId: "u1" }, 4, "settings"],
    ["nothing at all", {}, 0, "fallback"],
    ["unknown platform, no account", { marketplaceId: "shopify" }, 0, "fallback"],
  ] as [string, Omit<FeeOptions, "today">, number, string][])("%s", async (_name, options, pct, source) => {
    expect(await resolveMarketplaceFee({ ...options, today }, fake)).toEqual({ fee_pct: pct, source });
  });

  it("refuses a day that is not a date", async () => {
    await expect(resolveMarketplaceFee({ today: "14.05.2026" }, fake)).rejects.toThrow(/not a date/);
  });

  it("lets a failing lookup reject instead of pricing at 0", async () => {
    const broken: FeeLookups = { ...fake, presetFeePct: async () => Promise.reject(new Error("database is locked")) };
    await expect(resolveMarketplaceFee({ marketplaceId: "allegro", today }, broken)).rejects.toThrow(/locked/);
  });
});

describe.skipIf(!hostAvailable())(`fee presets in the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let userId: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    userId = await insertUser("fees1");
    await execute("INSERT INTO settings (user_id, default_marketplace_fee_pct) VALUES (?, 7)", [userId]);
    // ebay: a newer rate from 14 May 2026 (stored with a time of day); etsy: closed on 13 May
    await execute(
      `INSERT INTO marketplace_fee_presets (id, marketplace, fee_pct, currency, applies_from, applies_to) VALUES
       ('t_ebay_2026', 'ebay', 13.0, 'EUR', '2026-05-14 00:00:00', NULL),
       ('t_etsy_old', 'etsy', 5.0, 'EUR', '2020-01-01 00:00:00', '2026-05-13'),
       ('t_amazon_end', 'amazon', 14.0, 'EUR', '2026-01-01 00:00:00', '2026-05-14')`,
    );
    await execute("UPDATE marketplace_fee_presets SET applies_from = '2026-06-01 00:00:00' WHERE id = 'mfp_etsy_2024'");
  }, 60_000);
  afterAll(async () => host?.stop());

  it.each([
    ["allegro seeded", "allegro", "2026-05-14", 10, "preset"],
    ["olx seeded 0", "olx", "2026-05-14", 0, "preset"],
    // newest valid rate wins; a start with a time of day is valid the whole day
    ["ebay from the newer row on its first day", "ebay", "2026-05-14", 13, "preset"],
    ["ebay the day before: older row", "ebay", "2026-05-13", 12.5, "preset"],
    // etsy: own row closed the 13th, seeded row moved to June: nothing valid on the 14th
    ["etsy closed yesterday", "etsy", "2026-05-14", 7, "settings"],
    ["etsy on its last day", "etsy", "2026-05-13", 5, "preset"],
    // amazon: the row ending today is valid all day and newer than the seeded one
    ["amazon ending today", "amazon", "2026-05-14", 14, "preset"],
    ["amazon after its end", "amazon", "2026-05-15", 15, "preset"],
    ["unknown platform", "shopify", "2026-05-14", 7, "settings"],
  ])("%s", async (_name, marketplaceId, day, pct, source) => {
    expect(await resolveMarketplaceFee({ marketplaceId, userId, today: day })).toEqual({ fee_pct: pct, source });
  });

  it("reads the account's default and a listing's override only for that account", async () => {
    const other = await insertUser("fees2");
    await execute("INSERT INTO marketplace_accounts (id, user_id, platform, account_label) VALUES ('ma1', ?, 'allegro', 'shop')", [other]);
    await execute(
      "INSERT INTO marketplace_listings (id, user_id, account_id, platform, title, price, fee_override) VALUES ('ml1', ?, 'ma1', 'allegro', 'Vase', 20, 9)",
      [other],
    );
    expect(await resolveMarketplaceFee({ listingId: "ml1", userId: other, today })).toEqual({ fee_pct: 9, source: "listing_override" });
    expect(await resolveMarketplaceFee({ listingId: "ml1", userId, today })).toEqual({ fee_pct: 7, source: "settings" });
    expect(await resolveMarketplaceFee({ userId: other, today })).toEqual({ fee_pct: 0, source: "fallback" });
  });

  it("lists the presets valid on a day by marketplace", async () => {
    const rows = await listActiveFeePresets("2026-05-14");
    // by marketplace, newest first within one; etsy has nothing valid on the 14th
    expect(rows.map((r) => r.id)).toEqual([
      "mfp_allegro_2024", "t_amazon_end", "mfp_amazon_2024", "t_ebay_2026", "mfp_ebay_2025", "mfp_olx_2024",
    ]);
    expect(rows[0]).toMatchObject({ marketplace: "allegro", fee_pct: 10, fee_min: 0.5, currency: "PLN", applies_to: null });
  });
});
