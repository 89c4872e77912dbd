// The Allegro device sign-in and configuration row against a loopback peer
// under Allegro's own host names, through the core's allegro_post.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { marketplaceWorldForSuite, type MarketplaceWorld } from "./testing/marketplacePeers";
import {
  loadAllegroConfig, pollAllegroToken, requestAllegroDeviceCode, saveAllegroConfig, type AllegroConfig,
} from "./allegroClient";

const DEVICE = "POST /auth/oauth/device";
const TOKEN = "POST /auth/oauth/token";
const config = (fields: Partial<AllegroConfig> = {}): AllegroConfig => ({
  client_id: " cid 1 ", client_secret: " sec ", access_token: null, refresh_token: null, token_expires_at: null,
  sandbox: false, enabled: true, ...fields,
});
const quiet = () => {
  const spies = [vi.spyOn(console, "info"), vi.spyOn(console, "warn")].map((s) => s.mockImplementation(() => {}));
  return () => spies.forEach((s) => s.mockRestore());
};

describe.skipIf(!hostAvailable())(`Allegro client (needs ${quorvaneBinary()})`, () => {
  const worldOf = marketplaceWorldForSuite();
  let world: MarketplaceWorld;
  let restore: () => void;
  beforeEach(() => {
    world = worldOf();
    restore = quiet();
    return () => restore();
  });

  describe("device code", () => {
    it.each([
      ["a 400 with error and description", { status: 400, body: { error: "unauthorized_client", error_description: "Unknown client" } }, "unauthorized_client: Unknown client"],
      ["an error with a message only", { status: 401, body: { error: "invalid_client", message: "Bad client" } }, "invalid_client: Bad client"],
      ["an error with neither", { status: 401, body: { error: "invalid_client" } }, "invalid_client: "],
      ["errors[0].message", { status: 422, body: { errors: [{ message: "Client disabled" }] } }, "Client disabled"],
      ["an HTML page", { status: 502, headers: { "content-type": "text/html" }, body: `<html>${"x".repeat(600)}</html>` }, `HTTP 502: <html>${"x".repeat(494)}`],
      ["a 200 that is no JSON", { status: 200, headers: { "content-type": "text/plain" }, body: "hello" }, "Nieprawidłowa odpowiedź z Allegro (nie JSON)"],
      ["a 200 without user_code", { status: 200, body: { device_code: "D" } }, "Nieprawidłowa odpowiedź z Allegro: brak device_code lub user_code"],
    ])("%s gives its text", async (_name, answer, text) => {
      world.allegro.answer(DEVICE, answer);
      expect(await requestAllegroDeviceCode(config())).toBe(text);
    });

    it("refuses empty credentials before any request", async () => {
      expect(await requestAllegroDeviceCode(config({ client_secret: "  " }))).toBe("Client ID i Client Secret nie mogą być puste");
      expect(world.allegro.requests).toEqual([]);
    });

    it.each([
      [undefined, 5], [0, 5], [15, 15],
    ])("sends the trimmed id in the address and the Basic credential; interval %s reads %i", async (interval, expected) => {
      world.allegro.answer(DEVICE, {
        body: { device_code: "D1", user_code: "ABC-123", verification_uri: "https://allegro.pl/skojarz-aplikacje", verification_uri_complete: "https://allegro.pl/skojarz-aplikacje?code=ABC-123", expires_in: 3600, interval },
      });
      expect(await requestAllegroDeviceCode(config())).toEqual({
        device_code: "D1", user_code: "ABC-123", verification_uri: "https://allegro.pl/skojarz-aplikacje",
        verification_uri_complete: "https://allegro.pl/skojarz-aplikacje?code=ABC-123", expires_in: 3600, interval: expected,
      });
      const [sent] = world.allegro.requestsTo(DEVICE);
      expect(sent.headers.host).toBe("allegro.pl");
      expect(sent.url).toBe("/auth/oauth/device?client_id=cid%201");
      expect(sent.headers.authorization).toBe(`Basic ${btoa("cid 1:sec")}`);
    });
  });

  describe("token poll", () => {
    it.each([
      ["403", { status: 403, body: { error: "forbidden" } }, "pending"],
      ["a body that is no JSON", { status: 500, headers: { "content-type": "text/html" }, body: "<html>oops</html>" }, "pending"],
      ["authorization_pending", { status: 400, body: { error: "authorization_pending" } }, "pending"],
      ["slow_down", { status: 400, body: { error: "slow_down" } }, "pending"],
      ["expired_token", { status: 400, body: { error: "expired_token" } }, "expired"],
      ["access_denied", { status: 400, body: { error: "access_denied" } }, "expired"],
      ["another error", { status: 400, body: { error: "invalid_grant", hint: "x" } }, 'Error: {"error":"invalid_grant","hint":"x"}'],
      ["a 200 without a token", { status: 200, body: { access_token: "" } }, 'Error: {"access_token":""}'],
      ["tokens", { status: 200, body: { access_token: "AT", refresh_token: "RT", expires_in: 43199 } }, { access_token: "AT", refresh_token: "RT", expires_in: 43199 }],
    ])("%s", async (_name, answer, outcome) => {
      world.allegro.answer(TOKEN, answer);
      expect(await pollAllegroToken(config(), "dev code")).toEqual(outcome);
      const [sent] = world.allegro.requestsTo(TOKEN);
      expect(sent.url).toBe("/auth/oauth/token?grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code&device_code=dev+code");
    });

    it("never logs the tokens of a successful reply", async () => {
      restore();
      const lines: string[] = [];
      const spies = [vi.spyOn(console, "info"), vi.spyOn(console, "warn")].map((s) => s.mockImplementation((...a) => void lines.push(a.join(" "))));
      restore = () => spies.forEach((s) => s.mockRestore());
      world.allegro.answer(TOKEN, { body: { access_token: "SECRET-AT", refresh_token: "SECRET-RT", expires_in: 10 } });
      await pollAllegroToken(config(), "D");
      expect(lines.join("\n")).not.toMatch(/SECRET/);
    });
  });

  it("sends both requests to the sandbox host when the flag is set", async () => {
    world.allegro.answer(DEVICE, { body: { device_code: "D", user_code: "U", expires_in: 60 } });
    world.allegro.answer(TOKEN, { status: 400, body: { error: "authorization_pending" } });
    await requestAllegroDeviceCode(config({ sandbox: true }));
    await pollAllegroToken(config({ sandbox: true }), "D");
    expect(world.allegro.requests.map((r) => `${r.headers.host} ${r.path}`)).toEqual([
      "allegro.pl.allegrosandbox.pl /auth/oauth/device", "allegro.pl.allegrosandbox.pl /auth/oauth/token",
    ]);
  });

  describe("configuration row", () => {
    let user: string;
    beforeEach(async () => {
      user = await insertUser(`ac${Math.random().toString(36).slice(2, 10)}`);
    });
    const raw = async () => (await query("SELECT * FROM allegro_config WHERE user_id = ?", [user]))[0];

    it("inserts trimmed credentials, seals the secret and the tokens, and a later save without tokens clears them", async () => {
      expect(await loadAllegroConfig(user)).toBeNull();
      await saveAllegroConfig(user, { client_id: " cid ", client_secret: " s3cret ", sandbox: true, enabled: true, access_token: "ignored" });
      expect(await raw()).toMatchObject({ client_id: "cid", access_token: null, sandbox: 1, enabled: 1 });
      expect(String((await raw()).client_secret)).toMatch(/^qvsealed:v1:/);

      const stored = (await loadAllegroConfig(user))!;
      await saveAllegroConfig(user, { ...stored, access_token: "AT", refresh_token: "RT", token_expires_at: "2030-01-01T00:00:00.000Z" });
      const row = await raw();
      expect([row.access_token, row.refresh_token].every((v) => String(v).startsWith("qvsealed:v1:"))).toBe(true);
      expect(await loadAllegroConfig(user)).toEqual({
        client_id: "cid", client_secret: "s3cret", access_token: "AT", refresh_token: "RT", token_expires_at: "2030-01-01T00:00:00.000Z", sandbox: true, enabled: true,
      });

      await saveAllegroConfig(user, { client_id: "cid2", sandbox: false });
      expect(await loadAllegroConfig(user)).toEqual({
        client_id: "cid2", client_secret: "s3cret", access_token: null, refresh_token: null, token_expires_at: null, sandbox: false, enabled: true,
      });
    });

    it("reads a secret stored in the clear as it stands, and an empty expiry as none", async () => {
      await query(
        "INSERT INTO allegro_config (id, user_id, client_id, client_secret, access_token, token_expires_at) VALUES ('c1', ?, 'id', 'plain', 'tok', '')",
        [user],
      );
      expect(await loadAllegroConfig(user)).toMatchObject({ client_secret: "plain", access_token: "tok", token_expires_at: null, sandbox: false, enabled: false });
    });
  });
});
