// Tree downloads through the category fetcher, from loopback peers under the
// marketplaces' host names into the cache, with their progress reports.
import { beforeEach, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { syncCategories, type CategorySyncProgress } from "./categoryFetcher";
import { accountRecord, insertAccount } from "./testing/accountFixture";
import { marketplaceWorldForSuite, type MarketplaceWorld } from "./testing/marketplacePeers";
import type { MarketplaceAccount } from "./types";

/** An Etsy taxonomy of `count` nodes: ten tops with the rest spread below them. */
function etsyTaxonomy(count: number) {
  const tops = Array.from({ length: 10 }, (_, i) => ({ id: i + 1, name: `Top ${i + 1}`, children: [] as object[] }));
  for (let id = 11; id <= count; id += 1) tops[id % 10].children.push({ id, name: `Node ${id}`, children: [] });
  return { results: tops };
}

describe.skipIf(!hostAvailable())(`category fetcher (needs ${quorvaneBinary()})`, () => {
  const worldOf = marketplaceWorldForSuite();
  let world: MarketplaceWorld;
  let user: string;
  const accountOf = async (fields: Partial<MarketplaceAccount>) =>
    insertAccount(accountRecord({ user_id: user, token_expires_at: new Date(Date.now() + 3_600_000).toISOString(), ...fields }));
  beforeEach(async () => {
    world = worldOf();
    await execute("DELETE FROM marketplace_categories");
    user = await insertUser(`f${Math.random().toString(36).slice(2, 10)}`);
  });

  it("rewrites 1,234 nodes under the Etsy key, reporting each batch", async () => {
    world.etsy.answer("GET /v3/application/seller-taxonomy/nodes", { body: etsyTaxonomy(1234) });
    const account = await accountOf({ platform: "etsy" });
    const reports: CategorySyncProgress[] = [];
    expect(await syncCategories("etsy", account, (p) => reports.push(p))).toBe(1234);
    expect(reports.map((r) => [r.phase, r.saved, r.total])).toEqual([
      ["fetching", 0, 0], ["saving", 0, 1234], ["saving", 500, 1234], ["saving", 1000, 1234], ["saving", 1234, 1234], ["done", 1234, 1234],
    ]);
    const keys = await query("SELECT marketplace_id, COUNT(*) AS n FROM marketplace_categories GROUP BY marketplace_id");
    expect(keys).toEqual([{ marketplace_id: "etsy", n: 1234 }]);
  });

  it("keeps the cache as it was when an insert of the rewrite fails", async () => {
    world.etsy.answer("GET /v3/application/seller-taxonomy/nodes", { body: etsyTaxonomy(600) });
    const account = await accountOf({ platform: "etsy" });
    await syncCategories("etsy", account);
    const before = await query("SELECT id FROM marketplace_categories ORDER BY id");
    // The rewrite stamps rows with the database clock; the download's own upsert does not.
    await execute(`CREATE TEMP TRIGGER fail_rewrite BEFORE INSERT ON marketplace_categories
                   WHEN NEW.external_id = '555' AND NEW.cached_at NOT LIKE '%Z' BEGIN SELECT RAISE(ABORT, 'no room'); END`);
    try {
      await expect(syncCategories("etsy", account)).rejects.toThrow(/no room/);
    } finally {
      await execute("DROP TRIGGER fail_rewrite");
    }
    expect(await query("SELECT id FROM marketplace_categories ORDER BY id")).toEqual(before);
  });

  it("rewrites only the eBay marketplace of the account", async () => {
    world.ebay.answer("GET /commerce/taxonomy/v1/get_default_category_tree_id", { body: { categoryTreeId: "77" } });
    world.ebay.answer("GET /commerce/taxonomy/v1/category_tree/77", {
      body: { rootCategoryNode: { category: { categoryId: "0" }, childCategoryTreeNodes: [{ category: { categoryId: "1", categoryName: "Art" }, leafCategoryTreeNode: true }] } },
    });
    const us = await accountOf({ platform: "ebay", account_label: "us" });
    await syncCategories("ebay", us);
    const de = await accountOf({ platform: "ebay", account_label: "de", marketplace_id: "EBAY_DE" });
    await syncCategories("ebay", de);
    await syncCategories("ebay", de);
    expect(await query("SELECT marketplace_id, external_id FROM marketplace_categories ORDER BY marketplace_id")).toEqual([
      { marketplace_id: "EBAY_DE", external_id: "1" }, { marketplace_id: "EBAY_US", external_id: "1" },
    ]);
  });

  it.each([
    ["an empty tree", "etsy", "GET /v3/application/seller-taxonomy/nodes", { body: { results: [] } }, 0, ["fetching", "done"], null],
    ["a failing download", "allegro", "GET /sale/categories", { status: 500, body: "down".repeat(300) }, null, ["fetching", "error"], `Allegro API 500: ${"down".repeat(125)}`],
    ["a body cut short", "allegro", "GET /sale/categories", { status: 200, body: '{"categories": [' }, null, ["fetching", "error"], /JSON/],
    ["an HTML page", "etsy", "GET /v3/application/seller-taxonomy/nodes", { status: 200, headers: { "content-type": "text/html" }, body: "<html>login</html>" }, null, ["fetching", "error"], /JSON/],
  ] as const)("reports %s and leaves the cache alone", async (_label, platform, route, reply, answer, phases, error) => {
    const key = platform === "etsy" ? "etsy" : "default";
    await execute("INSERT INTO marketplace_categories (id, platform, marketplace_id, external_id, name, full_path) VALUES ('keep', ?, ?, '9', 'Old', 'Old')", [platform, key]);
    world[platform].answer(route, reply);
    const account = await accountOf({ platform });
    const reports: CategorySyncProgress[] = [];
    const run = syncCategories(platform, account, (p) => reports.push(p));
    if (answer === null) await expect(run).rejects.toThrow(error!);
    else expect(await run).toBe(answer);
    expect(reports.map((r) => r.phase)).toEqual(phases);
    if (error) expect(reports.at(-1)!.error).toMatch(error);
    expect(await query("SELECT id FROM marketplace_categories")).toEqual([{ id: "keep" }]);
  });

  it("throws for a platform without an adapter before any report", async () => {
    const reports: CategorySyncProgress[] = [];
    await expect(syncCategories("amazon", accountRecord(), (p) => reports.push(p))).rejects.toThrow("No adapter registered for platform: amazon");
    expect(reports).toEqual([]);
  });
});
