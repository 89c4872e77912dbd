// Account rows with sealed secrets, their metadata, and the listing row with
// its currency snapshot, in a real database with a loopback rate service.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { query } from "../shell/data/db";
import { isSealed } from "../shell/secrets";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { setFxClock } from "../finance/fxClock";
import { manualClock, startNbpPeer, tablePath, tableReply, useNbpBaseUrl, type NbpPeer } from "../finance/testing/nbpPeer";
import { mergeAccountMetadata, openAccount, updateAccount } from "./accounts";
import { recordListing, resolveListingFx } from "./listingRow";
import { accountRecord, insertAccount, listingInput, rawAccountRow } from "./testing/accountFixture";
import { insertModel } from "./testing/modelFixture";

describe.skipIf(!hostAvailable())(`marketplace accounts and listing rows (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let peer: NbpPeer;
  let user: string;
  // Tuesday 26 May 2026, local noon: the rate taken is Monday's.
  const now = new Date(2026, 4, 26, 12, 0);

  beforeAll(async () => {
    host = await startHeadlessHost({ keyring: true });
    peer = await startNbpPeer();
    await useNbpBaseUrl(peer.baseUrl);
    setFxClock(manualClock(now));
  });
  afterAll(async () => {
    setFxClock(null);
    await peer?.close();
    await host?.stop();
  });
  beforeEach(async () => {
    user = await insertUser(`u${Math.random().toString(36).slice(2, 10)}`);
    peer.routes.clear();
    peer.requests.length = 0;
  });

  it("stores secrets sealed, opens them, and still opens a row written in the clear", async () => {
    const sealed = await insertAccount(accountRecord({ user_id: user, client_secret: "s3cret", access_token: "tok", refresh_token: "ref" }));
    const raw = await rawAccountRow(sealed.id);
    for (const column of ["client_secret", "access_token", "refresh_token"]) {
      expect(isSealed(String(raw[column]))).toBe(true);
      expect(String(raw[column])).not.toMatch(/s3cret|tok|ref/);
    }
    expect(await openAccount(raw)).toEqual(sealed);
    const legacy = await insertAccount(accountRecord({ user_id: user, account_label: "old", client_secret: "plain", access_token: "pt", refresh_token: null }), false);
    expect(await openAccount(await rawAccountRow(legacy.id))).toEqual(legacy);
    await updateAccount(legacy, { access_token: "new-token", token_expires_at: "2026-05-26T11:00:00.000Z" }, now);
    const rewritten = await rawAccountRow(legacy.id);
    expect(isSealed(String(rewritten.access_token))).toBe(true);
    expect(rewritten.client_secret).toBe("plain");
    expect(rewritten.updated_at).toBe(now.toISOString());
    expect((await openAccount(rewritten)).access_token).toBe("new-token");
  });

  it("merges metadata over the record passed in, bad JSON counting as none", async () => {
    const account = await insertAccount(accountRecord({ user_id: user, metadata_json: "{not json" }));
    expect(await mergeAccountMetadata(account, { state: "s1" })).toEqual({ state: "s1" });
    const withKeys = { ...account, metadata_json: '{"sandbox":true,"state":"old"}' };
    expect(await mergeAccountMetadata(withKeys, { state: "new", code_verifier: "v" })).toEqual({ sandbox: true, state: "new", code_verifier: "v" });
    expect(JSON.parse(String((await rawAccountRow(account.id)).metadata_json))).toEqual({ sandbox: true, state: "new", code_verifier: "v" });
    expect(withKeys.metadata_json).toBe('{"sandbox":true,"state":"old"}');
  });

  describe("currency snapshot", () => {
    it.each([
      ["usd", { currency: "USD", fxRateAtListing: 3.7123, fxRateDate: "2026-05-25" }, 1],
      ["PLN", { currency: "PLN", fxRateAtListing: null, fxRateDate: null }, 0],
    ])("%s", async (currency, snapshot, requests) => {
      peer.routes.set(tablePath("A", "2026-05-25"), tableReply("A", "2026-05-25", { USD: 3.7123, EUR: 4.25 }));
      expect(await resolveListingFx(user, currency, now)).toEqual(snapshot);
      expect(peer.requests.length).toBe(requests);
    });

    it("refuses a currency outside the list before asking anybody", async () => {
      await expect(resolveListingFx(user, "XYZ", now)).rejects.toThrow("FX_INVALID_CURRENCY: XYZ");
      await expect(resolveListingFx(user, "usdx", now)).rejects.toThrow("FX_INVALID_CURRENCY: usdx");
      expect(peer.requests).toEqual([]);
    });

    it("only warns when no rate can be had, and lists without one", async () => {
      const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
      try {
        expect(await resolveListingFx(user, "CHF", now)).toEqual({ currency: "CHF", fxRateAtListing: null, fxRateDate: null });
        expect(warn.mock.calls.some((c) => c[0] === "[fx] ensureRateForDate failed for listing")).toBe(true);
      } finally {
        warn.mockRestore();
      }
    });
  });

  it("writes the 26 columns of a created listing", async () => {
    peer.routes.set(tablePath("A", "2026-05-25"), tableReply("A", "2026-05-25", { USD: 3.7123 }));
    const account = await insertAccount(accountRecord({ user_id: user, platform: "etsy" }));
    const modelId = await insertModel(user, "Dragon vase");
    const input = listingInput({ modelId, currency: "usd", descriptionPl: "", descriptionDe: "Vase", activeLanguage: "de", condition: "USED" });
    const id = await recordListing(account, input, { platform: "etsy", externalId: "77", externalUrl: "https://www.etsy.com/listing/77", status: "draft", metadata: { shop_id: "5", listing_id: 77 } }, now);
    const [row] = await query("SELECT * FROM marketplace_listings WHERE id = ?", [id]);
    const at = now.toISOString();
    expect(row).toEqual({
      id, user_id: user, account_id: account.id, model_id: modelId, platform: "etsy", external_id: "77",
      external_url: "https://www.etsy.com/listing/77", title: "Dragon vase", description_pl: null, description_en: "Description",
      description_de: "Vase", active_language: "de", category_external_id: "1234", price: 19.5, currency: "usd", quantity: 3,
      condition: "USED", status: "draft", sync_status: "synced", sync_error: null, last_synced_at: at,
      metadata_json: '{"shop_id":"5","listing_id":77}', created_at: at, updated_at: at, listing_currency: "USD",
      fx_rate_at_listing: 3.7123, fx_rate_date: "2026-05-25", fee_override: null,
    });
  });
});
