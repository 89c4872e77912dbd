// The Etsy adapter against a loopback peer under Etsy's own host names:
// PKCE code exchange and refresh through the core's form post, shops,
// taxonomy and draft listings.
import { beforeEach, describe, expect, it } from "vitest";
import { query } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { openAccount, readAccountMetadata } from "../accounts";
import { readCachedTree } from "../categoryStore";
import { accountRecord, insertAccount, listingInput, rawAccountRow } from "../testing/accountFixture";
import { marketplaceWorldForSuite, type MarketplaceWorld } from "../testing/marketplacePeers";
import { insertModel } from "../testing/modelFixture";
import type { MarketplaceAccount } from "../types";
import { ETSY_BAD_TAXONOMY, ETSY_NO_SHOP, createEtsyAdapter } from "./etsyAdapter";
import { exchangeEtsyAuthCode, saveEtsyTokens } from "./etsyAuth";
import { syncEtsyCategoryTree } from "./etsyCategories";

const TOKEN = "POST /v3/public/oauth/token";
const now = new Date("2026-06-01T12:00:00.000Z");
const adapter = createEtsyAdapter(() => now);

describe.skipIf(!hostAvailable())(`Etsy adapter (needs ${quorvaneBinary()})`, () => {
  const worldOf = marketplaceWorldForSuite(now);
  let world: MarketplaceWorld;
  let user: string;
  let account: MarketplaceAccount;
  beforeEach(async () => {
    world = worldOf();
    user = await insertUser(`t${Math.random().toString(36).slice(2, 10)}`);
    account = await insertAccount(accountRecord({
      user_id: user, platform: "etsy", client_id: "keystring", client_secret: null,
      metadata_json: JSON.stringify({ redirect_uri: "https://example.com/cb", user_id: 4242, state: "st", code_verifier: "ver" }),
      // Fresh both by the adapter's fixed clock and by the real one.
      token_expires_at: new Date(Math.max(Date.now(), now.getTime()) + 3_600_000).toISOString(),
    }));
  });

  it("exchanges the code with the verifier and no client authorization", async () => {
    world.etsy.answer(TOKEN, { body: { access_token: "4242.tok", refresh_token: "r", expires_in: 3600, token_type: "Bearer" } });
    expect(await exchangeEtsyAuthCode(account, "c0de", "ver")).toMatchObject({ access_token: "4242.tok" });
    const [sent] = world.etsy.requestsTo(TOKEN);
    expect(sent.headers.host).toBe("api.etsy.com");
    expect(sent.headers.authorization).toBeUndefined();
    expect(sent.body).toBe("grant_type=authorization_code&client_id=keystring&redirect_uri=https%3A%2F%2Fexample.com%2Fcb&code=c0de&code_verifier=ver");
  });

  it.each([
    [{ status: 400, body: { error: "invalid_grant", error_description: "code was already redeemed" } }, "code was already redeemed"],
    [{ status: 400, body: "<html>Bad</html>" }, "HTTP 400: <html>Bad</html>"],
    [{ status: 200, body: {} }, "No access_token in Etsy response"],
  ])("answers a refused exchange %j with its text", async (reply, text) => {
    world.etsy.answer(TOKEN, reply);
    expect(await exchangeEtsyAuthCode(account, "c", "v")).toBe(text);
  });

  it.each([
    [{ access_token: "12345.abc", expires_in: 3600, refresh_token: "r" }, 12345],
    [{ access_token: "opaque-token", expires_in: 3600, refresh_token: "r" }, 4242],
  ])("saves tokens of %j: user id %i, verifier dropped, state kept", async (tokens, etsyUser) => {
    const saved = await saveEtsyTokens(account, tokens, now);
    expect(readAccountMetadata(saved)).toEqual({ redirect_uri: "https://example.com/cb", user_id: etsyUser, state: "st" });
    const stored = await openAccount(await rawAccountRow(account.id));
    expect(stored).toMatchObject({ access_token: tokens.access_token, token_expires_at: "2026-06-01T13:00:00.000Z" });
    expect(readAccountMetadata(stored)).toEqual(readAccountMetadata(saved));
  });

  it("saves nothing from a reply without expires_in, and a refresh of one gives null", async () => {
    await expect(saveEtsyTokens(account, { access_token: "1.x", refresh_token: "r" }, now)).rejects.toThrow(/expires_in/);
    expect((await openAccount(await rawAccountRow(account.id))).access_token).toBe("access-1");
    world.etsy.answer(TOKEN, { body: { access_token: "2.y" } });
    expect(await adapter.refreshToken(account)).toBeNull();
    world.etsy.answer(TOKEN, { body: { access_token: "3.z", expires_in: 60 } });
    expect(await adapter.refreshToken(account)).toMatchObject({ access_token: "3.z", refresh_token: "refresh-1" });
    expect(world.etsy.requestsTo(TOKEN).at(-1)!.body).toBe("grant_type=refresh_token&client_id=keystring&refresh_token=refresh-1");
  });

  it("stores the whole taxonomy under the key etsy, whatever marketplace is asked for", async () => {
    world.etsy.answer("GET /v3/application/seller-taxonomy/nodes", {
      body: { results: [{ id: 1, name: "Home", children: [{ id: 2, name: "Vases", children: [{ id: 3, name: "Tall", children: [] }] }] }] },
    });
    expect((await syncEtsyCategoryTree(account)).map((n) => n.fullPath)).toEqual(["Home", "Home > Vases", "Home > Vases > Tall"]);
    const sent = world.etsy.requests[0];
    expect([sent.headers.authorization, sent.headers["x-api-key"], sent.headers.accept]).toEqual(["Bearer access-1", "keystring", "application/json"]);
    expect((await adapter.getCategoryTree("EBAY_US")).map((n) => n.externalId)).toEqual(["1", "2", "3"]);
    expect((await readCachedTree("etsy", "etsy")).length).toBe(3);
  });

  describe("listing", () => {
    const draft = "POST /v3/application/shops/900/listings";
    beforeEach(() => {
      world.etsy.answer("GET /v3/application/users/4242/shops", { body: { count: 2, results: [{ shop_id: 900, shop_name: "First" }, { shop_id: 901, shop_name: "Second" }] } });
      world.etsy.answer(draft, { status: 201, body: { listing_id: 5550001, url: "https://www.etsy.com/listing/5550001/dragon" } });
    });

    it("finds and records the first shop, then creates a draft with the Part's fields", async () => {
      const modelId = await insertModel(user, "Dragon vase");
      const input = listingInput({ modelId, title: "Vase, spiral & twisted (PLA)", categoryId: "1180abc", descriptionEn: "" });
      expect(await adapter.createListing(account, input)).toEqual({
        success: true, externalId: "5550001", externalUrl: "https://www.etsy.com/listing/5550001/dragon",
      });
      const body = new URLSearchParams(world.etsy.requestsTo(draft)[0].body);
      expect(Object.fromEntries(body)).toEqual({
        quantity: "3", title: "Vase, spiral & twisted (PLA)", description: "Vase, spiral & twisted (PLA)", price: "19.5",
        who_made: "i_did", when_made: "made_to_order", taxonomy_id: "1180", type: "physical", state: "draft",
        should_auto_renew: "false", tags: "vase,spiral,twisted,pla",
      });
      const row = await rawAccountRow(account.id);
      expect(row.shop_id).toBe("900");
      expect(readAccountMetadata({ metadata_json: String(row.metadata_json) }).shop_id).toBe(900);
      const [listing] = await query("SELECT external_id, status, metadata_json FROM marketplace_listings WHERE account_id = ?", [account.id]);
      expect(listing).toEqual({ external_id: "5550001", status: "draft", metadata_json: '{"shop_id":"900","listing_id":5550001}' });
    });

    it("refuses a non-numeric category without a request to the shop, keeping the shop it found", async () => {
      expect(await adapter.createListing(account, listingInput({ categoryId: "toys" }))).toEqual({ success: false, error: ETSY_BAD_TAXONOMY });
      expect(world.etsy.requestsTo(draft)).toEqual([]);
      expect((await rawAccountRow(account.id)).shop_id).toBe("900");
    });

    it("names the draft left on Etsy when its row cannot be written", async () => {
      const result = await adapter.createListing(account, listingInput({ modelId: "no-such-model" }));
      expect(result.success).toBe(false);
      expect(!result.success && result.error).toMatch(/5550001.*https:\/\/www\.etsy\.com\/listing\/5550001\/dragon/);
      expect(await query("SELECT id FROM marketplace_listings WHERE account_id = ?", [account.id])).toEqual([]);
    });

    it("answers the no-shop text for an account without shops", async () => {
      world.etsy.answer("GET /v3/application/users/4242/shops", { body: { count: 0, results: [] } });
      expect(await adapter.createListing(account, listingInput())).toEqual({ success: false, error: ETSY_NO_SHOP });
    });

    it("ends and restocks only ids that begin with digits, and lists the shop's active listings", async () => {
      const withShop = { ...account, metadata_json: JSON.stringify({ shop_id: 900, user_id: 4242 }) };
      world.etsy.answer("PUT /v3/application/shops/900/listings/77", { body: { state: "inactive" } });
      world.etsy.answer("PUT /v3/application/shops/900/listings/77/inventory", { body: {} });
      world.etsy.answer("GET /v3/application/shops/900/listings", {
        body: { results: [{ listing_id: 77, title: "Vase", state: "active", quantity: 2, price: { amount: 1999, divisor: 100 } }] },
      });
      expect(await adapter.endListing(withShop, "listing-77")).toBe(false);
      expect(await adapter.syncStock(withShop, "x", 1)).toBe(false);
      expect(world.etsy.requests).toEqual([]);
      expect(await adapter.endListing(withShop, "77")).toBe(true);
      expect(world.etsy.requests[0].body).toBe("state=inactive");
      expect(await adapter.syncStock(withShop, "77", 4)).toBe(true);
      expect(JSON.parse(world.etsy.requests[1].body)).toEqual({ products: [{ offerings: [{ quantity: 4, is_enabled: true }] }] });
      expect(await adapter.fetchListings(withShop)).toEqual([{
        id: "77", external_id: "77", external_url: "https://www.etsy.com/listing/77", title: "Vase", status: "active", price: 19.99, quantity: 2,
        last_synced_at: now.toISOString(),
      }]);
      expect(world.etsy.requests.at(-1)!.query).toEqual({ state: "active", limit: "100" });
    });
  });
});
