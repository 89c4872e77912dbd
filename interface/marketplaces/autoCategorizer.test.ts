// The category rules engine: keyword extraction and matching as tables, and
// its rules and mappings in a real database.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import {
  autoCategorize, bulkCategorize, createRule, deleteRule, DEFAULT_RULES, extractKeywords, getModelCategories, learnFromManualChange,
  loadRules, removeModelCategory, saveAutoCategories, seedDefaultRules, setModelCategory, STOP_WORDS, updateRule, type CategoryRule,
} from "./autoCategorizer";
import { bestPairs } from "./categoryRules/bulkCategorize";
import { ruleKeywords } from "./categoryRules/keywords";
import { insertModel } from "./testing/modelFixture";

const rule = (id: string, platform: string, keywords: string, priority = 0, extra: Partial<CategoryRule> = {}): CategoryRule => ({
  id, platform, marketplaceId: null, keywords, categoryExternalId: `cat-${id}`, categoryFullPath: `Path ${id}`, priority, matchCount: 0,
  confidence: 0.5, ...extra,
});

describe("keyword extraction", () => {
  it.each([
    ["Figurka smoka 3D - PLA, 15 cm", ["figurka", "smoka", "pla"]],
    ["the and 123 ab druk model szt", []],
    ["alpha beta gamma delta epsilon zeta eta", ["alpha", "beta", "gamma", "delta", "epsilon"]],
    ["Vase vase VASE, vase_holder/stand", ["vase", "holder", "stand"]],
    ["a|b~c`d^e%f$g*h+i=j<k>l smoka#1@x&y!z?w(q)[r]{s}:t;u'v\"w\\x", ["smoka"]],
    ["Zażółć gęślą jaźń się", ["zażółć", "gęślą", "jaźń"]],
  ])("%j gives %j", (text, keywords) => {
    expect(extractKeywords(text)).toEqual(keywords);
  });

  it("knows 112 stop words", () => {
    expect(STOP_WORDS.size).toBe(112);
  });
});

describe("suggestions for one model", () => {
  it.each([
    ["substring: pla inside plakat", [rule("a", "allegro", "pla,abs")], "Plakat", null, [["a", 0.5, ["pla"]]]],
    ["a keyword with a blank spans two words", [rule("a", "etsy", "druk 3d,xyz")], "Model", "do druk 3d", [["a", 0.5, ["druk 3d"]]]],
    ["higher priority wins the platform", [rule("low", "ebay", "vase", 1), rule("high", "ebay", "vase", 9)], "Vase", null, [["high", 1, ["vase"]]]],
    ["equal priority: more keywords win", [rule("short", "ebay", "vase", 5), rule("long", "ebay", "vase,pot,urn", 5)], "Vase pot", null, [["long", 2 / 3, ["vase", "pot"]]]],
    ["further ties keep the given order", [rule("first", "ebay", "vase", 5), rule("second", "ebay", "pot", 5)], "vase pot", null, [["first", 1, ["vase"]]]],
    ["one per platform and marketplace", [rule("a", "ebay", "vase"), rule("b", "ebay", "vase", 0, { marketplaceId: "EBAY_DE" }), rule("c", "etsy", "vase")], "vase", null, [["a", 1, ["vase"]], ["b", 1, ["vase"]], ["c", 1, ["vase"]]]],
    ["no match, no suggestion", [rule("a", "ebay", "lamp")], "Vase", "tall", []],
  ] as [string, CategoryRule[], string, string | null, [string, number, string[]][]][])("%s", (_label, rules, name, description, expected) => {
    expect(autoCategorize(name, description, rules).map((s) => [s.ruleId, s.confidence, s.matchedKeywords])).toEqual(expected);
  });
});

describe("bulk scoring of one model", () => {
  const scored = (keywords: string[], rules: CategoryRule[]) =>
    bestPairs(keywords, rules.map((r) => ({ rule: r, keywords: ruleKeywords(r.keywords) }))).map((s) => [s.platform, s.categoryExternalId, s.confidence, s.ruleId]);
  const r16 = DEFAULT_RULES[15];
  const r11 = DEFAULT_RULES[10];
  it.each([
    ["1 of 6 keywords is below the threshold", ["miniature"], [rule("e11", r11.platform, r11.keywords)], []],
    ["1 of 3 passes", ["brelok"], [rule("e16", r16.platform, r16.keywords)], [["ebay", "cat-e16", 1 / 3, "e16"]]],
    ["either direction of containment", ["keychains"], [rule("k", "ebay", "keychain,xyz")], [["ebay", "cat-k", 0.5, "k"]]],
    ["two rules of one category add up, the first keeps the pair", ["vase", "pot"],
      [rule("x", "ebay", "vase,aaa", 0, { categoryExternalId: "c" }), rule("y", "ebay", "pot,bbb", 0, { categoryExternalId: "c" })], [["ebay", "c", 1, "x"]]],
    ["highest pair per platform, ties to the first scored", ["vase"],
      [rule("p", "ebay", "vase,aaa"), rule("q", "ebay", "vase,bbb"), rule("r", "etsy", "vase,ccc,ddd")], [["ebay", "cat-p", 0.5, "p"], ["etsy", "cat-r", 1 / 3, "r"]]],
    ["a rule of no keywords is skipped", ["vase"], [rule("n", "ebay", " , ")], []],
  ] as [string, string[], CategoryRule[], unknown[]][])("%s", (_label, keywords, rules, expected) => {
    expect(scored(keywords, rules)).toEqual(expected);
  });
});

describe.skipIf(!hostAvailable())(`rules and mappings in the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let user: string;
  let other: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
  });
  afterAll(async () => host?.stop());
  beforeEach(async () => {
    user = await insertUser(`u${Math.random().toString(36).slice(2, 10)}`);
    other = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
  });

  const ruleRow = async (id: string) =>
    (await query<{ keywords: string; category_external_id: string; category_full_path: string | null; match_count: number; confidence: number; priority: number }>(
      "SELECT keywords, category_external_id, category_full_path, match_count, confidence, priority FROM category_rules WHERE id = ?", [id],
    ))[0];

  it("seeds 25 rules, then none; a deleted one returns; an edited one is seeded beside it", async () => {
    expect(await seedDefaultRules(user)).toBe(25);
    expect(await seedDefaultRules(user)).toBe(0);
    const rules = await loadRules(user);
    expect(rules.map((r) => r.priority)).toEqual([...rules.map((r) => r.priority)].sort((a, b) => b - a));
    const vase = rules.find((r) => r.categoryExternalId === "261157")!;
    await deleteRule(vase.id, user);
    const lamp = rules.find((r) => r.categoryExternalId === "261155")!;
    await updateRule(lamp.id, "lampka,lampa", lamp.categoryExternalId, lamp.categoryFullPath, lamp.priority, user);
    expect(await seedDefaultRules(user)).toBe(2);
    expect((await loadRules(user)).length).toBe(26);
  });

  it("neither updates nor deletes another account's rule", async () => {
    const id = await createRule(other, "ebay", "vase", "1", "Vases", 3);
    await updateRule(id, "changed", "2", null, 9, user);
    await deleteRule(id, user);
    expect(await ruleRow(id)).toMatchObject({ keywords: "vase", category_external_id: "1", priority: 3 });
  });

  it("keeps a manual mapping through automatic runs while the rule's uses still grow", async () => {
    const model = await insertModel(user, "Vase spiral");
    const ruleId = await createRule(user, "ebay", "vase,spiral", "20625", "Vases", 10);
    await setModelCategory(user, model, "ebay", "999", "Manual");
    const [suggestion] = autoCategorize("Vase spiral", null, await loadRules(user));
    await saveAutoCategories(user, model, [suggestion]);
    expect(await bulkCategorize(user)).toEqual({ categorized: 1, skipped: 0, total: 1 });
    expect(await getModelCategories(user, model)).toEqual([
      expect.objectContaining({ platform: "ebay", categoryExternalId: "999", autoAssigned: false, confidence: null }),
    ]);
    expect((await ruleRow(ruleId)).match_count).toBe(2);
    await removeModelCategory(user, model, "ebay");
    await saveAutoCategories(user, model, [suggestion]);
    expect(await getModelCategories(user, model)).toEqual([
      expect.objectContaining({ categoryExternalId: "20625", autoAssigned: true, confidence: 1, marketplaceId: "default" }),
    ]);
  });

  it("overwrites an automatic mapping on the next run, summing two rules of one category", async () => {
    const model = await insertModel(user, "Vase pot", { tags: ["spiral"] });
    const first = await createRule(user, "etsy", "vase,urn", "891", "Vases", 10);
    expect(await bulkCategorize(user)).toEqual({ categorized: 1, skipped: 0, total: 1 });
    expect(await getModelCategories(user, model)).toEqual([expect.objectContaining({ categoryExternalId: "891", autoAssigned: true, confidence: 0.5 })]);
    await updateRule(first, "vase,urn", "900", "Bakeware", 10, user);
    await createRule(user, "etsy", "spiral", "900", null, 1);
    await bulkCategorize(user);
    const [mapping] = await getModelCategories(user, model);
    expect(mapping).toMatchObject({ categoryExternalId: "900", categoryFullPath: "Bakeware", autoAssigned: true, confidence: 1.5 });
    expect((await ruleRow(first)).match_count).toBe(2);
    expect((await getModelCategories(user, model)).length).toBe(1);
  });

  it("refuses a manual mapping for another account's model", async () => {
    const foreign = await insertModel(other, "Vase");
    await expect(setModelCategory(user, foreign, "ebay", "1", null)).rejects.toThrow(/Model not found/);
  });

  it("learns, reinforces up to 1 and re-points a rule whose keywords match exactly", async () => {
    const model = await insertModel(user, "Dragon figurine", { description: "tall resin" });
    expect(await learnFromManualChange(model, "60352", "ebay", user)).toBe("created");
    const [learned] = await loadRules(user);
    expect(learned).toMatchObject({ keywords: "dragon,figurine,tall,resin", categoryFullPath: null, priority: 5, matchCount: 0, confidence: 0.5 });
    for (let i = 0; i < 6; i += 1) expect(await learnFromManualChange(model, "60352", "ebay", user)).toBe("updated");
    const capped = await ruleRow(learned.id);
    expect(Math.abs(capped.confidence - 1)).toBeLessThan(1e-9);
    expect(capped.match_count).toBe(6);
    await execute(
      "INSERT INTO marketplace_categories (id, platform, marketplace_id, external_id, name, full_path) VALUES (?, 'ebay', 'EBAY_US', '233', 'Games', 'Toys & Hobbies > Games')",
      [`c-${model}`],
    );
    expect(await learnFromManualChange(model, "233", "ebay", user)).toBe("updated");
    expect(await ruleRow(learned.id)).toMatchObject({ category_external_id: "233", category_full_path: "Toys & Hobbies > Games" });
    expect((await loadRules(user)).length).toBe(1);
    await execute("DELETE FROM marketplace_categories WHERE id = ?", [`c-${model}`]);
  });

  it("learns nothing from a model without keywords or from another account's model", async () => {
    const bare = await insertModel(user, "the 3d 42", { notes: "druk" });
    const foreign = await insertModel(other, "Dragon figurine");
    expect(await learnFromManualChange(bare, "1", "ebay", user)).toBeNull();
    expect(await learnFromManualChange(foreign, "1", "ebay", user)).toBeNull();
    expect(await loadRules(user)).toEqual([]);
  });

  it("gives zeros and no progress call to an account without models", async () => {
    const calls: number[][] = [];
    expect(await bulkCategorize(user, (p, t) => void calls.push([p, t]))).toEqual({ categorized: 0, skipped: 0, total: 0 });
    expect(calls).toEqual([]);
  });

  it("covers the models present at the start once each, though models are added during the run", async () => {
    await seedDefaultRules(user);
    const names = Array.from({ length: 1023 }, (_, i) => (i % 3 === 0 ? `Vase pot ${i}` : i % 3 === 1 ? `Brelok ${i}` : `Thing ${i}`));
    for (const name of names) await insertModel(user, name, { tags: name.startsWith("Thing") ? [] : ["gift"] });
    const calls: [number, number][] = [];
    let added = 0;
    const result = await bulkCategorize(user, async (processed, total) => {
      calls.push([processed, total]);
      if (processed === 500 || processed === 1000) {
        await insertModel(user, `Vase late ${added++}`);
      }
    });
    expect(result).toEqual({ categorized: 682, skipped: 341, total: 1023 });
    expect(calls.length).toBe(103);
    expect(calls.at(-1)).toEqual([1023, 1023]);
    const mapped = await query<{ n: number }>("SELECT COUNT(DISTINCT model_id) AS n FROM model_category_mappings WHERE user_id = ?", [user]);
    expect(mapped[0].n).toBe(682);
  });
});
