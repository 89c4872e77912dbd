// The shared category cache: upserts, the batched rewrite with progress and
// rollback, and the fetcher's queries, in a real database.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import {
  getCategoryBreadcrumb, getCategoryByExternalId, getCategoryCacheInfo, getCategoryChildren, getLeafCategories, searchCategories,
} from "./categoryQueries";
import { readCachedTree, replaceCategoryCache, upsertCategoryNodes } from "./categoryStore";
import type { CategoryNode } from "./types";

const node = (externalId: string, name: string, parentId: string | null, level: number, isLeaf = false, fullPath = name): CategoryNode => ({
  externalId, parentId, name, fullPath, level, isLeaf,
});

export function generatedTree(count: number): CategoryNode[] {
  return Array.from({ length: count }, (_, i) =>
    i < 10 ? node(`r${i}`, `Root ${i}`, null, 0) : node(`n${i}`, `Node ${i}`, `r${i % 10}`, 1, true, `Root ${i % 10} > Node ${i}`),
  );
}

describe.skipIf(!hostAvailable())(`category cache (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  });
  afterAll(async () => host?.stop());
  beforeEach(async () => {
    await execute("DELETE FROM marketplace_categories");
  });

  it("updates a cached node in place and keeps its row id", async () => {
    await upsertCategoryNodes("allegro", "default", [{ ...node("1", "Dom", null, 0), metadata: { advertisement: false } }]);
    const [before] = await query("SELECT id FROM marketplace_categories");
    await upsertCategoryNodes("allegro", "default", [node("1", "Dom i Ogród", null, 0, true), node("2", "Zabawki", null, 0)]);
    const rows = await query("SELECT id, name, is_leaf, metadata_json FROM marketplace_categories ORDER BY external_id");
    expect(rows).toEqual([
      { id: before.id, name: "Dom i Ogród", is_leaf: 1, metadata_json: null },
      expect.objectContaining({ name: "Zabawki", is_leaf: 0 }),
    ]);
    expect(await readCachedTree("allegro", "default")).toEqual([
      node("1", "Dom i Ogród", null, 0, true), node("2", "Zabawki", null, 0),
    ]);
  });

  it("rewrites 1,234 nodes in batches of 500 with new ids, reporting after each", async () => {
    await replaceCategoryCache("ebay", "EBAY_US", generatedTree(1234));
    await upsertCategoryNodes("ebay", "EBAY_DE", [node("de", "Other market", null, 0)]);
    const oldIds = new Set((await query<{ id: string }>("SELECT id FROM marketplace_categories")).map((r) => r.id));
    const saved: number[] = [];
    expect(await replaceCategoryCache("ebay", "EBAY_US", generatedTree(1234), (n) => saved.push(n))).toBe(1234);
    expect(saved).toEqual([500, 1000, 1234]);
    const rows = await query<{ id: string; cached_at: string; marketplace_id: string }>("SELECT id, cached_at, marketplace_id FROM marketplace_categories");
    expect(rows.length).toBe(1235);
    expect(rows.filter((r) => r.marketplace_id === "EBAY_US" && oldIds.has(r.id))).toEqual([]);
    expect(rows.find((r) => r.marketplace_id === "EBAY_US")!.cached_at).toMatch(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
  });

  it("keeps the old cache whole when an insert fails part-way", async () => {
    await replaceCategoryCache("etsy", "etsy", generatedTree(700));
    await execute(`CREATE TEMP TRIGGER fail_node BEFORE INSERT ON marketplace_categories WHEN NEW.external_id = 'n650'
                   BEGIN SELECT RAISE(ABORT, 'disk says no'); END`);
    try {
      const saved: number[] = [];
      await expect(replaceCategoryCache("etsy", "etsy", generatedTree(900), (n) => saved.push(n))).rejects.toThrow(/disk says no/);
      expect(saved).toEqual([500]);
      expect((await getCategoryCacheInfo("etsy")).count).toBe(700);
    } finally {
      await execute("DROP TRIGGER fail_node");
    }
  });

  describe("queries", () => {
    beforeEach(async () => {
      await upsertCategoryNodes("allegro", "default", [
        node("10", "Zabawki", null, 0), node("20", "Elektronika", null, 0), node("30", "Dom", "", 0),
        node("21", "Druk 3D", "20", 1, false, "Elektronika > Druk 3D"),
        node("22", "3D Printing", "20", 1, true, "Elektronika > 3D Printing"),
        node("23", "Filamenty 100%", "21", 2, true, "Elektronika > Druk 3D > Filamenty 100%"),
        node("40", "Orphan", "99", 3, true, "Lost > Orphan"),
      ]);
      await upsertCategoryNodes("allegro", "other", [node("50", "Loop A", "51", 1), node("51", "Loop B", "50", 1)]);
      await upsertCategoryNodes("ebay", "EBAY_US", [node("e1", "3D Printers", null, 0, true)]);
    });

    const ids = (rows: { externalId: string }[]) => rows.map((r) => r.externalId);

    it.each([
      ["3d", ["22", "21", "23"]],
      ["3D PRINT", ["22"]],
      // A typed % or _ is that character, not a wildcard.
      ["%", ["23"]],
      ["100%", ["23"]],
      ["_", []],
      ["Druk_3D", []],
      ["nothing", []],
    ])("search %j", async (text, expected) => {
      expect(ids(await searchCategories("allegro", text))).toEqual(expected);
    });

    it("limits a search and reads its rows whole", async () => {
      expect(ids(await searchCategories("allegro", "", 2))).toEqual(["30", "20"]);
      expect(await getCategoryByExternalId("allegro", "22")).toEqual({
        id: expect.any(String), platform: "allegro", externalId: "22", parentExternalId: "20", name: "3D Printing",
        fullPath: "Elektronika > 3D Printing", level: 1, isLeaf: true, cachedAt: expect.stringMatching(/Z$/),
      });
      expect(await getCategoryByExternalId("allegro", "e1")).toBeNull();
    });

    it.each([
      [undefined, ["30", "20", "10"]],
      ["", ["30", "20", "10"]],
      ["20", ["22", "21"]],
      ["23", []],
    ])("children of %j", async (parent, expected) => {
      expect(ids(await getCategoryChildren("allegro", parent))).toEqual(expected);
    });

    it.each([
      ["23", ["20", "21", "23"]],
      ["40", ["40"]],
      ["missing", []],
      ["50", ["51", "50"]],
    ])("breadcrumb of %s", async (id, chain) => {
      expect(ids(await getCategoryBreadcrumb("allegro", id))).toEqual(chain);
    });

    it.each([
      [undefined, 100, ["22", "23", "40"]],
      ["druk", 100, ["23"]],
      ["%", 100, ["23"]],
      ["_", 100, []],
      [undefined, 1, ["22"]],
    ])("leaves matching %j (limit %i)", async (text, limit, expected) => {
      expect(ids(await getLeafCategories("allegro", text, limit))).toEqual(expected);
    });

    it("compares both clock forms as instants for the cache age", async () => {
      await execute("UPDATE marketplace_categories SET cached_at = '2026-05-26T09:59:59.500Z' WHERE platform = 'allegro'");
      await execute("UPDATE marketplace_categories SET cached_at = '2026-05-26 10:00:00' WHERE platform = 'allegro' AND external_id = '40'");
      expect(await getCategoryCacheInfo("allegro")).toEqual({ count: 9, lastCachedAt: "2026-05-26 10:00:00" });
      expect(await getCategoryCacheInfo("etsy")).toEqual({ count: 0, lastCachedAt: null });
    });
  });
});
