// The Allegro adapter against a loopback peer under Allegro's own host names:
// the vendor media type, token refresh in the body, the background refresh,
// the category walk and offers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { query } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { openAccount } from "../accounts";
import { accountRecord, insertAccount, listingInput, rawAccountRow } from "../testing/accountFixture";
import { marketplaceWorldForSuite, type MarketplaceWorld } from "../testing/marketplacePeers";
import { insertModel } from "../testing/modelFixture";
import type { MarketplaceAccount } from "../types";
import { createAllegroAdapter } from "./allegroAdapter";
import { fetchAllegroCategoryChildren, syncAllegroCategoryTree } from "./allegroCategories";
import { ALLEGRO_REFRESH_INTERVAL_MS, allegroRefreshSettled, startAllegroTokenRefresh, stopAllegroTokenRefresh } from "./allegroTokenRefresh";

const TOKEN = "POST /auth/oauth/token";
const MEDIA = "application/vnd.allegro.public.v1+json";
const adapter = createAllegroAdapter();
const inMinutes = (m: number) => new Date(Date.now() + m * 60_000).toISOString();

describe.skipIf(!hostAvailable())(`Allegro adapter (needs ${quorvaneBinary()})`, () => {
  const worldOf = marketplaceWorldForSuite();
  let world: MarketplaceWorld;
  let user: string;
  let account: MarketplaceAccount;
  beforeEach(async () => {
    world = worldOf();
    user = await insertUser(`a${Math.random().toString(36).slice(2, 10)}`);
    account = await insertAccount(accountRecord({ user_id: user, platform: "allegro", access_token: "tok-A", refresh_token: "ref-B", token_expires_at: inMinutes(120) }));
  });
  afterEach(() => stopAllegroTokenRefresh());

  describe("token refresh", () => {
    it.each([
      [59, true], [61, false],
    ])("with %i minutes left a call refreshes first: %s", async (minutes, refreshed) => {
      world.allegro.answer(TOKEN, { body: { access_token: "tok-new", refresh_token: "ref-new", expires_in: 43200 } });
      world.allegro.answer("GET /sale/offers", { body: { offers: [] } });
      await adapter.fetchListings({ ...account, token_expires_at: inMinutes(minutes) });
      expect(world.allegro.requestsTo(TOKEN).length).toBe(refreshed ? 1 : 0);
      expect(world.allegro.requestsTo("GET /sale/offers")[0].headers.authorization).toBe(refreshed ? "Bearer tok-new" : "Bearer tok-A");
    });

    it("never refreshes an account without a refresh token, even expired", async () => {
      world.allegro.answer("GET /me", { status: 401, body: {} });
      world.allegro.answer("GET /sale/offers", { status: 401, body: {} });
      expect(await adapter.fetchListings({ ...account, refresh_token: null, token_expires_at: inMinutes(-30) })).toEqual([]);
      expect(world.allegro.requestsTo(TOKEN)).toEqual([]);
    });

    it("sends the refresh token in a form body, stores an expiry of now without expires_in, and keeps the old refresh token", async () => {
      world.allegro.answer(TOKEN, { body: { access_token: "tok-2" } });
      const before = Date.now();
      const refreshed = await adapter.refreshToken(account);
      const [sent] = world.allegro.requestsTo(TOKEN);
      expect(sent.headers.host).toBe("allegro.pl");
      expect(sent.url).toBe("/auth/oauth/token");
      expect(sent.body).toBe("grant_type=refresh_token&refresh_token=ref-B");
      expect(sent.headers.authorization).toBe(`Basic ${btoa("client-id:client-secret")}`);
      expect(refreshed).toMatchObject({ access_token: "tok-2", refresh_token: "ref-B" });
      const expiry = Date.parse(refreshed!.token_expires_at!);
      expect(expiry).toBeGreaterThanOrEqual(before);
      expect(expiry).toBeLessThanOrEqual(Date.now());
      expect(await openAccount(await rawAccountRow(account.id))).toMatchObject({ access_token: "tok-2", refresh_token: "ref-B" });
    });

    it("logs a refused refresh without any token", async () => {
      world.allegro.answer(TOKEN, { status: 400, body: { error: "invalid_grant", refresh_token: "ref-B" } });
      const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
      try {
        expect(await adapter.refreshToken(account)).toBeNull();
        expect(warn.mock.calls.map((c) => c.join(" "))).toEqual(["[Allegro] Refresh token failed: 400"]);
      } finally {
        warn.mockRestore();
      }
    });

    it("runs a pass at once, keeps one timer over two starts, and none after the stop", async () => {
      vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
      try {
        world.allegro.answer(TOKEN, { body: { access_token: "bg", expires_in: 43200 } });
        const stale = { ...account, token_expires_at: inMinutes(10) };
        const fresh = { ...account, id: "other", token_expires_at: inMinutes(600) };
        const lists: number[] = [];
        const listAccounts = () => {
          lists.push(lists.length);
          return [stale, fresh];
        };
        await startAllegroTokenRefresh(listAccounts);
        expect(world.allegro.requestsTo(TOKEN).length).toBe(1);
        await startAllegroTokenRefresh(listAccounts);
        expect(vi.getTimerCount()).toBe(1);
        expect(lists.length).toBe(2);
        await vi.advanceTimersByTimeAsync(ALLEGRO_REFRESH_INTERVAL_MS);
        await allegroRefreshSettled();
        expect(world.allegro.requestsTo(TOKEN).length).toBe(3);
        stopAllegroTokenRefresh();
        expect(vi.getTimerCount()).toBe(0);
      } finally {
        vi.useRealTimers();
      }
    });
  });

  describe("categories", () => {
    const cat = (id: string, leaf = false) => ({ id, name: `Kat ${id}`, leaf, options: { advertisement: false } });
    it("walks to level 2 breadth first, past a failing child fetch", async () => {
      world.allegro.answer("GET /sale/categories", (r) => {
        const parent = r.query["parent.id"];
        if (parent === undefined) return { body: { categories: [cat("1"), cat("2"), cat("3", true)] } };
        if (parent === "2") return { status: 503, body: "busy" };
        if (parent === "1") return { body: { categories: [cat("11"), cat("12", true)] } };
        if (parent === "11") return { body: { categories: [cat("111", true)] } };
        return { body: { categories: [cat(`${parent}9`)] } };
      });
      const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
      let tree;
      try {
        tree = await syncAllegroCategoryTree(account);
      } finally {
        warn.mockRestore();
      }
      expect(tree.map((n) => [n.externalId, n.level, n.fullPath, n.isLeaf])).toEqual([
        ["1", 0, "Kat 1", false], ["2", 0, "Kat 2", false], ["3", 0, "Kat 3", true],
        ["11", 1, "Kat 1 > Kat 11", false], ["12", 1, "Kat 1 > Kat 12", true], ["111", 2, "Kat 1 > Kat 11 > Kat 111", true],
      ]);
      expect(tree[0].metadata).toEqual({ advertisement: false });
      expect(world.allegro.requests.map((r) => r.query["parent.id"] ?? "root")).toEqual(["root", "1", "2", "11"]);
      for (const r of world.allegro.requests) expect([r.headers.accept, r.headers["content-type"]]).toEqual([MEDIA, MEDIA]);
      const below = await fetchAllegroCategoryChildren(account, "111");
      expect(below.map((n) => [n.externalId, n.level, n.fullPath])).toEqual([["1119", 3, "Kat 1 > Kat 11 > Kat 111 > Kat 1119"]]);
      const orphan = await fetchAllegroCategoryChildren(account, "404");
      expect(orphan.map((n) => [n.externalId, n.level, n.fullPath])).toEqual([["4049", 1, "Kat 4049"]]);
    });
  });

  describe("offers", () => {
    it("creates an inactive offer, records the reply as metadata, and names the page", async () => {
      const modelId = await insertModel(user, "Smok");
      world.allegro.answer("POST /sale/product-offers", { status: 201, body: { id: "7788", publication: { status: "INACTIVE" } } });
      const input = listingInput({ modelId, attributes: { colour: "red", size: ["1", "2"] }, descriptionEn: "a < b" });
      expect(await adapter.createListing(account, input)).toEqual({ success: true, externalId: "7788", externalUrl: "https://allegro.pl/oferta/7788" });
      const sent = world.allegro.requestsTo("POST /sale/product-offers")[0];
      expect([sent.headers.accept, sent.headers["content-type"], sent.headers.host]).toEqual([MEDIA, MEDIA, "api.allegro.pl"]);
      const payload = JSON.parse(sent.body);
      expect(payload.parameters).toEqual([{ id: "colour", values: ["red"] }, { id: "size", values: ["1", "2"] }]);
      expect(payload.description.sections[0].items[0].content).toBe("<p>a &lt; b</p>");
      const [row] = await query("SELECT status, metadata_json, external_url FROM marketplace_listings WHERE account_id = ?", [account.id]);
      expect(row).toEqual({ status: "draft", metadata_json: '{"id":"7788","publication":{"status":"INACTIVE"}}', external_url: "https://allegro.pl/oferta/7788" });
    });

    it.each([
      [{ status: 422, body: "x".repeat(3000) }, `Allegro API 422: ${"x".repeat(500)}`],
      [{ status: 201, headers: { "content-type": "text/html" }, body: "<html>ok?</html>" }, /JSON/],
    ])("fails %j with its text and writes no row", async (reply, text) => {
      world.allegro.answer("POST /sale/product-offers", reply);
      const result = await adapter.createListing(account, listingInput());
      expect(result.success).toBe(false);
      expect(!result.success && result.error).toMatch(text);
      expect(await query("SELECT id FROM marketplace_listings WHERE account_id = ?", [account.id])).toEqual([]);
    });

    it("names the offer left on Allegro when its row cannot be written", async () => {
      world.allegro.answer("POST /sale/product-offers", { status: 201, body: { id: "7799" } });
      const result = await adapter.createListing(account, listingInput({ modelId: "no-such-model" }));
      expect(result.success).toBe(false);
      expect(!result.success && result.error).toMatch(/7799.*https:\/\/allegro\.pl\/oferta\/7799/);
      expect(await query("SELECT id FROM marketplace_listings WHERE account_id = ?", [account.id])).toEqual([]);
    });

    it("lists, ends and restocks offers", async () => {
      world.allegro.answer("GET /sale/offers", {
        body: { offers: [{ id: "1", name: "Smok", publication: { status: "ACTIVE" }, sellingMode: { price: { amount: "12.50" } }, stock: { available: 4 } }, { id: "2" }] },
      });
      world.allegro.answer("PUT /sale/offers/1/publication", { body: {} });
      world.allegro.answer("PATCH /sale/product-offers/1", { body: {} });
      const listed = await adapter.fetchListings(account);
      expect(listed.map((l) => [l.id, l.external_url, l.title, l.status, l.price, l.quantity])).toEqual([
        ["1", "https://allegro.pl/oferta/1", "Smok", "ACTIVE", 12.5, 4], ["2", "https://allegro.pl/oferta/2", "", "unknown", 0, 0],
      ]);
      expect(world.allegro.requestsTo("GET /sale/offers")[0].query).toEqual({ limit: "100" });
      expect(await adapter.endListing(account, "1")).toBe(true);
      expect(JSON.parse(world.allegro.requestsTo("PUT /sale/offers/1/publication")[0].body)).toEqual({ publication: { status: "ENDED" } });
      expect(await adapter.syncStock(account, "1", 9)).toBe(true);
      expect(JSON.parse(world.allegro.requestsTo("PATCH /sale/product-offers/1")[0].body)).toEqual({ stock: { available: 9 } });
      expect(await adapter.endListing(account, "nope")).toBe(false);
    });
  });
});
