// The eBay adapter against a loopback peer under eBay's own host names: the
// token requests through the core's form post, taxonomy, and listing.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { execute, query } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { openAccount } from "../accounts";
import { readCachedTree } from "../categoryStore";
import { accountRecord, insertAccount, listingInput, rawAccountRow } from "../testing/accountFixture";
import { insertModel } from "../testing/modelFixture";
import { marketplaceWorldForSuite, type MarketplaceWorld } from "../testing/marketplacePeers";
import type { MarketplaceAccount } from "../types";
import { LISTING_PRICE_ERROR, LISTING_QUANTITY_ERROR } from "../listingRow";
import { getMarketplaceAdapter } from "../registry";
import { EBAY_POLICIES_MISSING, createEbayAdapter } from "./ebayAdapter";
import { exchangeEbayAuthCode, saveEbayTokens } from "./ebayAuth";
import { fetchEbayCategorySubtree, syncEbayCategoryTree } from "./ebayCategories";

const TOKEN = "POST /identity/v1/oauth2/token";
const TREE_ID = "GET /commerce/taxonomy/v1/get_default_category_tree_id";
const now = new Date("2026-06-01T12:00:00.000Z");
const adapter = createEbayAdapter(() => now);

const treeNode = (id: string, children: object[] = [], leaf = false) => ({
  category: { categoryId: id, categoryName: `Cat ${id}` }, leafCategoryTreeNode: leaf, childCategoryTreeNodes: children,
});

describe.skipIf(!hostAvailable())(`eBay adapter (needs ${quorvaneBinary()})`, () => {
  const worldOf = marketplaceWorldForSuite(now);
  let world: MarketplaceWorld;
  let user: string;
  let account: MarketplaceAccount;
  beforeEach(async () => {
    world = worldOf();
    user = await insertUser(`e${Math.random().toString(36).slice(2, 10)}`);
    account = await insertAccount(accountRecord({
      user_id: user, platform: "ebay", metadata_json: JSON.stringify({ redirect_uri: "My-RuName", marketplace_id: "EBAY_DE" }),
      // Fresh both by the adapter's fixed clock and by the real one.
      token_expires_at: new Date(Math.max(Date.now(), now.getTime()) + 3_600_000).toISOString(),
    }));
    world.ebay.answer(TREE_ID, { body: { categoryTreeId: "77" } });
  });
  const ebayRequests = () => world.ebay.requests.map((r) => `${r.method} ${r.path}`);

  describe("code exchange", () => {
    it("posts the form with Basic client authorization to the token endpoint", async () => {
      world.ebay.answer(TOKEN, { body: { access_token: "v^1.1#new", refresh_token: "r2", expires_in: 7200, scope: "s" } });
      expect(await exchangeEbayAuthCode(account, "the code")).toEqual({ access_token: "v^1.1#new", refresh_token: "r2", expires_in: 7200, scope: "s" });
      const [sent] = world.ebay.requestsTo(TOKEN);
      expect(sent.headers.host).toBe("api.ebay.com");
      expect(sent.headers.authorization).toBe(`Basic ${btoa("client-id:client-secret")}`);
      expect(sent.headers["content-type"]).toBe("application/x-www-form-urlencoded");
      expect(sent.body).toBe("grant_type=authorization_code&code=the+code&redirect_uri=My-RuName");
    });

    it.each([
      [{ status: 400, body: { error: "invalid_grant", error_description: "the code expired" } }, "the code expired"],
      [{ status: 400, body: { error: "invalid_grant" } }, "invalid_grant"],
      [{ status: 400, headers: { "content-type": "text/html" }, body: `<html>${"x".repeat(400)}` }, `HTTP 400: <html>${"x".repeat(294)}`],
      [{ status: 500, body: "x".repeat(5000) }, `HTTP 500: ${"x".repeat(300)}`],
      [{ status: 200, body: '{"access_token": "cut' }, /JSON/],
      [{ status: 200, body: { token_type: "none" } }, "No access_token in eBay response"],
    ])("answers %j with its text", async (reply, text) => {
      world.ebay.answer(TOKEN, reply);
      const answer = await exchangeEbayAuthCode(account, "c");
      if (typeof text === "string") expect(answer).toBe(text);
      else expect(answer).toMatch(text);
    });

    it.each([
      [{ client_secret: null }, "Missing client_id / client_secret"],
      [{ client_id: "" }, "Missing client_id / client_secret"],
      [{ metadata_json: "{}" }, "Missing redirect_uri (RuName) in metadata"],
      [{ client_secret: "sekret€" }, "Client ID and client secret may hold only Latin-1 characters"],
    ])("sends nothing for %j", async (fields, text) => {
      expect(await exchangeEbayAuthCode({ ...account, ...fields }, "c")).toBe(text);
      expect(world.ebay.requests).toEqual([]);
    });
  });

  describe("tokens", () => {
    it("stores a reply's tokens sealed, and writes nothing for a reply without expires_in", async () => {
      const saved = await saveEbayTokens(account, { access_token: "A2", refresh_token: "R2", expires_in: 60, scope: "sc" }, now);
      expect(saved.token_expires_at).toBe("2026-06-01T12:01:00.000Z");
      const row = await rawAccountRow(account.id);
      expect(String(row.access_token)).not.toContain("A2");
      expect(await openAccount(row)).toMatchObject({ access_token: "A2", refresh_token: "R2", scope: "sc", token_expires_at: "2026-06-01T12:01:00.000Z" });
      await expect(saveEbayTokens(account, { access_token: "A3", refresh_token: "R3" }, now)).rejects.toThrow(/expires_in/);
      expect((await openAccount(await rawAccountRow(account.id))).access_token).toBe("A2");
    });

    it("refreshes with the stored scopes and keeps the refresh token", async () => {
      world.ebay.answer(TOKEN, { body: { access_token: "fresh", refresh_token: "IGNORED", expires_in: 7200 } });
      const scoped = { ...account, metadata_json: JSON.stringify({ scopes: ["a", "b"] }) };
      const refreshed = await adapter.refreshToken(scoped);
      expect(refreshed).toMatchObject({ access_token: "fresh", refresh_token: "refresh-1", token_expires_at: "2026-06-01T14:00:00.000Z" });
      expect(world.ebay.requestsTo(TOKEN)[0].body).toBe("grant_type=refresh_token&refresh_token=refresh-1&scope=a+b");
      expect(await openAccount(await rawAccountRow(account.id))).toMatchObject({ access_token: "fresh", refresh_token: "refresh-1" });
    });

    it.each([
      [59, 2], [61, 1],
    ])("with %i s of token life left, a call makes %i requests", async (seconds, count) => {
      world.ebay.answer(TOKEN, { body: { access_token: "fresh", expires_in: 7200 } });
      world.ebay.answer("GET /commerce/taxonomy/v1/category_tree/77/get_item_aspects_for_category", { body: { aspects: [] } });
      const live = { ...account, token_expires_at: new Date(Date.now() + seconds * 1000).toISOString() };
      await createEbayAdapter().getCategoryAttributes("9", live);
      expect(world.ebay.requests.length).toBe(count + 1);
      const sent = world.ebay.requests.at(-1)!;
      expect(sent.headers.authorization).toBe(count === 2 ? "Bearer fresh" : "Bearer access-1");
    });

    it("gives null and logs on a refused refresh", async () => {
      world.ebay.answer(TOKEN, { status: 401, body: { error: "invalid_client" } });
      const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
      try {
        expect(await adapter.refreshToken(account)).toBeNull();
        expect(warn.mock.calls[0][0]).toBe("[eBay] Refresh token failed:");
        expect(warn.mock.calls.flat().join(" ")).not.toContain("refresh-1");
      } finally {
        warn.mockRestore();
      }
    });
  });

  describe("taxonomy", () => {
    beforeEach(async () => {
      await execute("DELETE FROM marketplace_categories");
    });
    it("stores levels 0 to 2 of the default tree under the marketplace, and subtrees three levels below", async () => {
      world.ebay.answer("GET /commerce/taxonomy/v1/category_tree/77", {
        body: { rootCategoryNode: treeNode("0", [treeNode("1", [treeNode("2", [treeNode("3", [treeNode("4")])])]), treeNode("5", [], true)]) },
      });
      const nodes = await syncEbayCategoryTree(account);
      expect(nodes.map((n) => [n.externalId, n.level])).toEqual([["1", 0], ["2", 1], ["3", 2], ["5", 0]]);
      expect(world.ebay.requests[0].headers["x-ebay-c-marketplace-id"]).toBe("EBAY_DE");
      expect(world.ebay.requests[0].query).toEqual({ marketplace_id: "EBAY_DE" });
      world.ebay.answer("GET /commerce/taxonomy/v1/category_tree/77/get_category_subtree", {
        body: { categorySubtreeNode: treeNode("2", [treeNode("21", [treeNode("22", [treeNode("23", [treeNode("24")])])])]) },
      });
      const below = await fetchEbayCategorySubtree(account, "2");
      expect(below.map((n) => [n.externalId, n.parentId, n.level, n.fullPath])).toEqual([
        ["21", "2", 2, "Cat 1 > Cat 2 > Cat 21"], ["22", "21", 3, "Cat 1 > Cat 2 > Cat 21 > Cat 22"], ["23", "22", 4, "Cat 1 > Cat 2 > Cat 21 > Cat 22 > Cat 23"],
      ]);
      const uncached = await fetchEbayCategorySubtree(account, "999");
      expect(uncached[0]).toMatchObject({ externalId: "21", level: 1, fullPath: "Cat 2 > Cat 21" });
      expect((await readCachedTree("ebay", "EBAY_DE")).length).toBe(7);
      expect(await readCachedTree("ebay", "EBAY_US")).toEqual([]);
    });

    it.each([
      ["a 500 with a long body", { status: 500, body: "e".repeat(2000) }, `eBay API 500: ${"e".repeat(500)}`],
      ["an HTML page", { status: 200, headers: { "content-type": "text/html" }, body: "<html>maintenance</html>" }, /JSON/],
    ])("lets %s through and stores nothing", async (_label, reply, text) => {
      world.ebay.answer(TREE_ID, reply);
      await expect(syncEbayCategoryTree(account)).rejects.toThrow(text);
      expect(await readCachedTree("ebay", "EBAY_DE")).toEqual([]);
    });
  });

  describe("listing", () => {
    const policies = (list: string, id: string) => ({ body: { [list]: [{ [id]: `${list}-1`, name: "first" }, { [id]: `${list}-2`, name: "second" }] } });
    let modelId: string;
    const skuOf = (id: string) => `QV-${id.slice(0, 8)}-${now.getTime()}`;
    beforeEach(async () => {
      modelId = await insertModel(user, "Dragon vase");
      world.ebay.answer(`PUT /sell/inventory/v1/inventory_item/${skuOf(modelId)}`, { status: 204 });
      world.ebay.answer(`PUT /sell/inventory/v1/inventory_item/${skuOf("0a1b2c3d")}`, { status: 204 });
      world.ebay.answer("POST /sell/inventory/v1/location/quorvane-default", { status: 409, body: { errors: [{ message: "exists" }] } });
      world.ebay.answer("GET /sell/account/v1/fulfillment_policy", policies("fulfillmentPolicies", "fulfillmentPolicyId"));
      world.ebay.answer("GET /sell/account/v1/return_policy", policies("returnPolicies", "returnPolicyId"));
      world.ebay.answer("GET /sell/account/v1/payment_policy", policies("paymentPolicies", "paymentPolicyId"));
      world.ebay.answer("POST /sell/inventory/v1/offer", { status: 201, body: { offerId: "OF-1" } });
      world.ebay.answer("POST /sell/inventory/v1/offer/OF-1/publish", { body: { listingId: "110011" } });
    });
    const skuPath = () => world.ebay.requests.find((r) => r.method === "PUT")!.path;

    it("goes on past an existing location and lists in order, with the row written", async () => {
      const input = listingInput({ modelId, price: 19.999, currency: "EUR", quantity: 2, imageUrls: ["https://img.example/a.png"] });
      const result = await adapter.createListing(account, input);
      expect(result).toEqual({ success: true, externalId: "110011", externalUrl: "https://www.ebay.de/itm/110011" });
      expect(ebayRequests().filter((r) => !r.startsWith("GET /sell/account"))).toEqual([
        "POST /sell/inventory/v1/location/quorvane-default",
        `PUT ${skuPath()}`,
        "POST /sell/inventory/v1/offer",
        "POST /sell/inventory/v1/offer/OF-1/publish",
      ]);
      expect(skuPath()).toBe(`/sell/inventory/v1/inventory_item/${skuOf(modelId)}`);
      const offer = JSON.parse(world.ebay.requestsTo("POST /sell/inventory/v1/offer")[0].body);
      expect(offer).toMatchObject({
        marketplaceId: "EBAY_DE", format: "FIXED_PRICE", categoryId: "1234", pricingSummary: { price: { value: "20.00", currency: "EUR" } },
        fulfillmentPolicyId: "fulfillmentPolicies-1", returnPolicyId: "returnPolicies-1", paymentPolicyId: "paymentPolicies-1", availableQuantity: 2,
        listingDescription: "Description", merchantLocationKey: "quorvane-default",
      });
      expect(JSON.parse(world.ebay.requests.find((r) => r.method === "PUT")!.body).product.imageUrls).toEqual(["https://img.example/a.png"]);
      const [row] = await query("SELECT status, external_id, metadata_json FROM marketplace_listings WHERE account_id = ?", [account.id]);
      expect(row.status).toBe("active");
      expect(JSON.parse(String(row.metadata_json))).toEqual({ sku: skuPath().split("/").pop(), offerId: "OF-1", marketplaceId: "EBAY_DE" });
    });

    it("fails without policies after the location and before any item", async () => {
      world.ebay.answer("GET /sell/account/v1/return_policy", { body: { returnPolicies: [{ name: "no id" }] } });
      expect(await adapter.createListing(account, listingInput({ modelId }))).toEqual({ success: false, error: EBAY_POLICIES_MISSING });
      expect(ebayRequests().filter((r) => !r.startsWith("GET /sell/account"))).toEqual(["POST /sell/inventory/v1/location/quorvane-default"]);
    });

    it.each([
      [{ currency: "XYZ" }, "FX_INVALID_CURRENCY: XYZ"],
      [{ price: Number.NaN }, LISTING_PRICE_ERROR],
      [{ price: -0.01 }, LISTING_PRICE_ERROR],
      [{ quantity: 1.5 }, LISTING_QUANTITY_ERROR],
      [{ quantity: -1 }, LISTING_QUANTITY_ERROR],
    ])("every adapter refuses %j before any request", async (fields, error) => {
      for (const platform of ["ebay", "etsy", "allegro"]) {
        const result = await getMarketplaceAdapter(platform)!.createListing({ ...account, platform }, listingInput({ modelId, ...fields }));
        expect(result).toEqual({ success: false, error });
      }
      expect([...world.ebay.requests, ...world.etsy.requests, ...world.allegro.requests]).toEqual([]);
    });

    it("names the live listing when its row cannot be written", async () => {
      const result = await adapter.createListing(account, listingInput({ modelId: "0a1b2c3d-no-such-model" }));
      expect(result.success).toBe(false);
      expect(!result.success && result.error).toMatch(/110011.*https:\/\/www\.ebay\.de\/itm\/110011/);
      expect(await query("SELECT id FROM marketplace_listings WHERE account_id = ?", [account.id])).toEqual([]);
    });

    it("lists, ends and restocks through the first 100 offers", async () => {
      world.ebay.answer("GET /sell/inventory/v1/offer", {
        body: { offers: [
          { offerId: "OF-1", listingId: "110011", sku: "S1", status: "PUBLISHED", availableQuantity: 3, pricingSummary: { price: { value: "9.50" } } },
          { offerId: "OF-2", sku: "S2" },
        ] },
      });
      world.ebay.answer("POST /sell/inventory/v1/offer/OF-1/withdraw", { body: {} });
      world.ebay.answer("GET /sell/inventory/v1/inventory_item/S2", { body: { product: { title: "t" }, availability: { pickup: 1 } } });
      world.ebay.answer("PUT /sell/inventory/v1/inventory_item/S2", { status: 204 });
      expect(await adapter.fetchListings(account)).toEqual([
        { id: "110011", external_id: "110011", external_url: "https://www.ebay.de/itm/110011", title: "S1", status: "PUBLISHED", price: 9.5, quantity: 3, last_synced_at: now.toISOString() },
        { id: "OF-2", external_id: "OF-2", external_url: null, title: "S2", status: "unknown", price: 0, quantity: 0, last_synced_at: now.toISOString() },
      ]);
      expect(world.ebay.requestsTo("GET /sell/inventory/v1/offer")[0].query).toEqual({ limit: "100" });
      expect(await adapter.endListing(account, "110011")).toBe(true);
      expect(await adapter.endListing(account, "missing")).toBe(false);
      expect(await adapter.syncStock(account, "OF-2", 7)).toBe(true);
      expect(JSON.parse(world.ebay.requestsTo("PUT /sell/inventory/v1/inventory_item/S2")[0].body)).toEqual({
        product: { title: "t" }, availability: { pickup: 1, shipToLocationAvailability: { quantity: 7 } },
      });
    });

    it("answers an empty list when the offers cannot be read", async () => {
      world.ebay.answer("GET /sell/inventory/v1/offer", { status: 500, body: "down" });
      expect(await adapter.fetchListings(account)).toEqual([]);
      expect(await adapter.syncStock(account, "OF-1", 1)).toBe(false);
    });
  });

  it("authenticates with the token eBay accepts, and without a token sends nothing", async () => {
    expect(await adapter.authenticate(account)).toBe(true);
    world.ebay.answer(TREE_ID, { status: 401, body: {} });
    expect(await adapter.authenticate(account)).toBe(false);
    const count = world.ebay.requests.length;
    expect(await adapter.authenticate({ ...account, access_token: null })).toBe(false);
    expect(world.ebay.requests.length).toBe(count);
  });
});
