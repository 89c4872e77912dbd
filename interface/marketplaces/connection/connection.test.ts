// Connecting the three platforms' accounts against the loopback peers: the
// Allegro configuration kept in step with its account, eBay and Etsy consent
// with a stored state, the pasted redirect, and Etsy's shop lookup.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { query } from "../../shell/data/db";
import { PermissionDeniedError } from "../../shell/permissions/permissions";
import { hostAvailable, quorvaneBinary } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { readAccountMetadata } from "../accounts";
import { getActiveAccount, upsertAccount } from "../accountStore";
import { loadAllegroConfig, saveAllegroConfig } from "../allegroClient";
import { rawAccountRow } from "../testing/accountFixture";
import { marketplaceWorldForSuite } from "../testing/marketplacePeers";
import { configForAuthorize, loadAllegroConnection, saveAllegroSettings, storeAllegroTokens } from "./allegroConnection";
import { confirmEbayPaste, saveEbaySettings, startEbayConsent } from "./ebayConnection";
import { confirmEtsyPaste, saveEtsySettings, startEtsyConsent } from "./etsyConnection";

const newUser = (role = "admin") => insertUser(`cn${Math.random().toString(36).slice(2, 10)}`, role);
const stateOf = (url: string) => new URL(url).searchParams.get("state");

describe.skipIf(!hostAvailable())(`marketplace connections (needs ${quorvaneBinary()})`, () => {
  const worldOf = marketplaceWorldForSuite();
  let user: string;
  beforeEach(async () => {
    user = await newUser();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    return () => vi.restoreAllMocks();
  });

  describe("Allegro", () => {
    it("copies a configuration into an account once; a switched-off one stays a single inactive copy", async () => {
      await saveAllegroConfig(user, { client_id: "cid", client_secret: "sec", sandbox: true, enabled: false });
      const first = await loadAllegroConnection(user);
      expect(first.account).toBeNull();
      await loadAllegroConnection(user);
      const rows = await query("SELECT is_active, metadata_json FROM marketplace_accounts WHERE user_id = ? AND platform = 'allegro'", [user]);
      expect(rows).toEqual([{ is_active: 0, metadata_json: '{"sandbox":true}' }]);

      await saveAllegroConfig(user, { enabled: true });
      const second = await loadAllegroConnection(user);
      expect(second.account).toMatchObject({ client_id: "cid", client_secret: "sec", is_active: 1 });
    });

    it("a configuration save clears the record's tokens and keeps the account's", async () => {
      await saveAllegroSettings(user, { client_id: " cid ", client_secret: "sec", sandbox: false });
      const { config } = await loadAllegroConnection(user);
      await storeAllegroTokens(user, config!, { access_token: "AT", refresh_token: "RT", expires_in: 3600 }, { now: new Date("2026-03-01T10:00:00Z") });
      expect(await getActiveAccount(user, "allegro")).toMatchObject({ access_token: "AT", refresh_token: "RT", token_expires_at: "2026-03-01T11:00:00.000Z" });

      await saveAllegroSettings(user, { client_id: "cid", client_secret: "", sandbox: true });
      expect(await loadAllegroConfig(user)).toMatchObject({ client_secret: "sec", access_token: null, sandbox: true });
      const account = (await getActiveAccount(user, "allegro"))!;
      expect(account).toMatchObject({ client_id: "cid", client_secret: "sec", access_token: "AT", metadata_json: '{"sandbox":true}' });
      expect(String((await rawAccountRow(account.id)).access_token)).toMatch(/^qvsealed:v1:/);
    });

    it("an account made elsewhere gets a configuration from its own credentials before authorizing", async () => {
      const account = await upsertAccount(user, "allegro", { client_id: "own", client_secret: "own-sec", metadata_json: '{"sandbox":true}' });
      const config = await configForAuthorize(user, { config: null, account });
      expect(config).toMatchObject({ client_id: "own", client_secret: "own-sec", sandbox: true, enabled: true });
      expect(await configForAuthorize(user, { config: null, account: null })).toBeNull();
    });

    it("refuses a viewer's save before writing anything", async () => {
      const viewer = await newUser("viewer");
      await expect(saveAllegroSettings(viewer, { client_id: "x", client_secret: "y", sandbox: false })).rejects.toBeInstanceOf(PermissionDeniedError);
      expect(await loadAllegroConfig(viewer)).toBeNull();
    });
  });

  describe("eBay", () => {
    const form = { client_id: " app ", client_secret: " cert ", redirect_uri: " My-RuName ", marketplace_id: "EBAY_DE", sandbox: false };

    it("saving replaces the metadata with its three keys and sets the marketplace column", async () => {
      await upsertAccount(user, "ebay", { metadata_json: '{"scopes":["x"],"state":"old"}' });
      await saveEbaySettings(user, form);
      const account = (await getActiveAccount(user, "ebay"))!;
      expect(account).toMatchObject({ client_id: "app", client_secret: "cert", marketplace_id: "EBAY_DE" });
      expect(account.metadata_json).toBe('{"redirect_uri":"My-RuName","marketplace_id":"EBAY_DE","sandbox":false}');
    });

    it("asks for a redirect name first, and sends a stored random state with the consent", async () => {
      await upsertAccount(user, "ebay", { client_id: "app", client_secret: "cert" });
      expect(await startEbayConsent((await getActiveAccount(user, "ebay"))!)).toEqual({ errorKey: "marketplaces.ebay.redirectMissing" });
      await saveEbaySettings(user, form);
      const started = (await startEbayConsent((await getActiveAccount(user, "ebay"))!)) as { url: string };
      const state = stateOf(started.url);
      expect(state).toMatch(/^[0-9a-z]{25}$/);
      expect(readAccountMetadata((await getActiveAccount(user, "ebay"))!).state).toBe(state);
    });

    it.each([
      ["an empty paste", () => "", "marketplaces.ebay.codeMissing"],
      ["an address without a code", (s: string) => `https://accept.example/?state=${s}`, "marketplaces.ebay.codeMissing"],
      ["an address with another state", () => "https://accept.example/?code=C1&state=forged", "marketplaces.stateMismatch"],
      ["an address without a state", () => "https://accept.example/?code=C1", "marketplaces.stateMismatch"],
    ])("refuses %s without an exchange", async (_name, pasted, key) => {
      await saveEbaySettings(user, form);
      const started = (await startEbayConsent((await getActiveAccount(user, "ebay"))!)) as { url: string };
      expect(await confirmEbayPaste(user, pasted(stateOf(started.url)!))).toEqual({ ok: false, error: key, isKey: true, notice: false });
      expect(worldOf().ebay.requests).toEqual([]);
    });

    it.each([
      ["the whole address", (s: string) => `https://accept.example/?code=v%5E1.1%23i&state=${s}`],
      ["the bare code", () => "v%5E1.1%23i"],
    ])("exchanges %s and stores the tokens sealed", async (_name, pasted) => {
      worldOf().ebay.answer("POST /identity/v1/oauth2/token", { body: { access_token: "EAT", refresh_token: "ERT", expires_in: 7200 } });
      await saveEbaySettings(user, form);
      const started = (await startEbayConsent((await getActiveAccount(user, "ebay"))!)) as { url: string };
      expect(await confirmEbayPaste(user, pasted(stateOf(started.url)!))).toEqual({ ok: true, notices: [] });
      const [sent] = worldOf().ebay.requestsTo("POST /identity/v1/oauth2/token");
      expect(new URLSearchParams(sent.body).get("code")).toBe("v^1.1#i");
      const account = (await getActiveAccount(user, "ebay"))!;
      expect(account).toMatchObject({ access_token: "EAT", refresh_token: "ERT" });
      expect(String((await rawAccountRow(account.id)).refresh_token)).toMatch(/^qvsealed:v1:/);
    });

    it("shows eBay's refusal in the dialog and as a notice", async () => {
      worldOf().ebay.answer("POST /identity/v1/oauth2/token", { status: 400, body: { error: "invalid_grant", error_description: "code expired" } });
      await saveEbaySettings(user, form);
      await startEbayConsent((await getActiveAccount(user, "ebay"))!);
      expect(await confirmEbayPaste(user, "C1")).toEqual({ ok: false, error: "code expired", isKey: false, notice: true });
    });
  });

  describe("Etsy", () => {
    const form = { client_id: "key", client_secret: "", redirect_uri: " https://localhost/cb " };
    const TOKEN = "POST /v3/public/oauth/token";

    it("saving keeps the other metadata keys and an empty secret keeps the stored one", async () => {
      await upsertAccount(user, "etsy", { client_secret: "shh", metadata_json: '{"user_id":42,"shop_id":"9"}' });
      await saveEtsySettings(user, form);
      const account = (await getActiveAccount(user, "etsy"))!;
      expect(account.client_secret).toBe("shh");
      expect(readAccountMetadata(account)).toEqual({ user_id: 42, shop_id: "9", redirect_uri: "https://localhost/cb" });
    });

    it("refuses a paste once the verifier is gone", async () => {
      await saveEtsySettings(user, form);
      expect(await confirmEtsyPaste(user, null, "CODE")).toMatchObject({ ok: false, error: "marketplaces.etsy.pkceError" });
    });

    it.each([
      ["a shop", { results: [{ shop_id: 555, shop_name: "Smocza Pracownia" }] }, { kind: "success", key: "marketplaces.etsy.shopFound", values: { name: "Smocza Pracownia" } }, "555"],
      ["no shop", { results: [] }, { kind: "error", key: "marketplaces.etsy.shopMissing" }, null],
    ])("connects with PKCE and finds %s", async (_name, shops, notice, shopId) => {
      const world = worldOf();
      world.etsy.answer(TOKEN, { body: { access_token: "123456.tok", refresh_token: "ref", expires_in: 3600 } });
      world.etsy.answer("GET /v3/application/users/123456/shops", { body: shops });
      await saveEtsySettings(user, form);
      const started = (await startEtsyConsent((await getActiveAccount(user, "etsy"))!)) as { url: string };
      const consent = new URL(started.url).searchParams;
      const stored = readAccountMetadata((await getActiveAccount(user, "etsy"))!);
      expect(consent.get("state")).toBe(stored.state);
      expect(consent.get("code_challenge_method")).toBe("S256");

      const outcome = await confirmEtsyPaste(user, null, `https://localhost/cb?code=CODE&state=${String(stored.state)}`);
      expect(outcome).toEqual({ ok: true, notices: [notice] });
      expect(new URLSearchParams(world.etsy.requestsTo(TOKEN)[0].body).get("code_verifier")).toBe(stored.code_verifier);
      const account = (await getActiveAccount(user, "etsy"))!;
      expect(account).toMatchObject({ access_token: "123456.tok", shop_id: shopId });
      expect(readAccountMetadata(account).code_verifier).toBeUndefined();
    });
  });
});
