// The marketplace pieces that need no database or peer: texts, codes,
// freshness rules, PKCE, consent addresses and request forms.
import { describe, expect, it } from "vitest";
import { needsRefreshByHour, needsRefreshByMinute, readAccountMetadata } from "./accounts";
import { allegroOfferPayload } from "./allegro/allegroAdapter";
import { allegroRefreshRequest, allegroRequest, redactTokens } from "./allegro/allegroApi";
import { BASIC_AUTH_LATIN1_ERROR, basicAuthorization, extractAuthCode } from "./authCode";
import { ebayInventoryItem, ebaySku } from "./ebay/ebayAdapter";
import { buildEbayAuthorizeUrl } from "./ebay/ebayAuth";
import { ebayAspectsToAttributes, flattenEbayNode } from "./ebay/ebayCategories";
import { etsyRequest } from "./etsy/etsyApi";
import { buildEtsyAuthorizeUrl, createPkcePair, etsyUserIdOf, pkceChallenge, randomState } from "./etsy/etsyAuth";
import { flattenEtsyNodes } from "./etsy/etsyCategories";
import { allegroDescriptionHtml, descriptionOrTitle, etsyTagsFromTitle } from "./listingText";
import { tokenRefusalText } from "./marketplaceHttp";
import { getMarketplaceAdapter } from "./registry";
import { accountRecord, listingInput } from "./testing/accountFixture";
import { marketplacePlatforms, type CategoryNode } from "./types";

describe("registry lookup", () => {
  it.each([
    ["allegro", "allegro"], ["ebay", "ebay"], ["etsy", "etsy"], ["amazon", null], ["olx", null], ["toString", null], ["", null],
  ])("%s gives %s", (name, platform) => {
    expect(getMarketplaceAdapter(name)?.platform ?? null).toBe(platform);
  });

  it("lists the five platforms in order, three of them supported", () => {
    expect(Object.values(marketplacePlatforms).map((p) => [p.key, p.supported])).toEqual([
      ["allegro", true], ["ebay", true], ["etsy", true], ["amazon", false], ["olx", false],
    ]);
  });
});

describe("authorization code from pasted text", () => {
  it.each([
    ["  https://example.com/accepted?state=x&code=v%5E1.1%23abc  ", "v^1.1#abc"],
    ["HTTPS://example.com/cb?code=v%255E1.1", "v^1.1"],
    ["v%5E1.1", "v^1.1"],
    ["plain-code", "plain-code"],
    ["abc%", "abc%"],
    ["https://example.com/cb?state=1", null],
    ["https://example.com/cb?code=%E0%A4%A", null],
    ["   ", null],
  ])("%j gives %j", (pasted, code) => {
    expect(extractAuthCode(pasted)).toBe(code);
  });
});

describe("Basic client authorization", () => {
  it.each([
    [" id ", " secret ", `Basic ${btoa("id:secret")}`],
    ["clïent", "sécret", `Basic ${btoa("clïent:sécret")}`],
  ])("%j and %j", (id, secret, header) => {
    expect(basicAuthorization(id, secret)).toBe(header);
  });

  it("refuses a character above U+00FF instead of sending a wrong header", () => {
    expect(() => basicAuthorization("id", "price€")).toThrow(BASIC_AUTH_LATIN1_ERROR);
    expect(() => basicAuthorization("łódź", "x")).toThrow(BASIC_AUTH_LATIN1_ERROR);
  });
});

describe("listing texts", () => {
  it.each([
    ["pl", { descriptionPl: "Polski" }, "Polski"],
    ["en", { descriptionEn: "English" }, "English"],
    ["de", { descriptionDe: "Deutsch" }, "Deutsch"],
    ["fr", { descriptionDe: "Deutsch" }, "Deutsch"],
    ["en", { descriptionEn: "   " }, "Dragon vase"],
    ["pl", { descriptionPl: "" }, "Dragon vase"],
  ])("language %s takes %j (title when blank)", (activeLanguage, texts, expected) => {
    expect(descriptionOrTitle(listingInput({ activeLanguage, ...texts }))).toBe(expected);
  });

  it.each([
    ["a < b & c > \"d\" 'e'", "<p>a &lt; b &amp; c &gt; \"d\" 'e'</p>"],
    ["", "<p></p>"],
  ])("Allegro escapes %j", (text, html) => {
    expect(allegroDescriptionHtml(listingInput({ activeLanguage: "en", descriptionEn: text }))).toBe(html);
  });

  it.each([
    ["Vase, spiral & twisted (PLA)", ["vase", "spiral", "twisted", "pla"]],
    ["Wazon ślimak żółw", ["wazon", "limak"]],
    ["a bb ccc " + "x".repeat(21), ["ccc"]],
    [Array.from({ length: 15 }, (_, i) => `word${i}`).join(" "), Array.from({ length: 13 }, (_, i) => `word${i}`)],
  ])("Etsy tags of %j", (title, tags) => {
    expect(etsyTagsFromTitle(title)).toEqual(tags);
  });
});

describe("token freshness", () => {
  const now = new Date("2026-06-01T12:00:00.000Z");
  const inSeconds = (s: number) => new Date(now.getTime() + s * 1000).toISOString();
  it.each([
    ["59 s left", { token_expires_at: inSeconds(59) }, true, true],
    ["61 s left", { token_expires_at: inSeconds(61) }, false, true],
    ["59 min left", { token_expires_at: inSeconds(59 * 60) }, false, true],
    ["61 min left", { token_expires_at: inSeconds(61 * 60) }, false, false],
    ["expired, no refresh token", { token_expires_at: inSeconds(-600), refresh_token: null }, true, false],
    ["no expiry", { token_expires_at: null }, true, false],
    ["unreadable expiry", { token_expires_at: "soon" }, true, false],
    ["no access token", { access_token: null }, true, false],
  ])("%s: by the minute %s, by the hour %s", (_label, fields, byMinute, byHour) => {
    const account = accountRecord(fields);
    expect(needsRefreshByMinute(account, now)).toBe(byMinute);
    expect(needsRefreshByHour(account, now)).toBe(byHour);
  });

  it("reads bad or non-object metadata as an empty object", () => {
    for (const metadata_json of [null, "", "{broken", "[1,2]", "42"]) expect(readAccountMetadata({ metadata_json })).toEqual({});
    expect(readAccountMetadata({ metadata_json: '{"sandbox":true}' })).toEqual({ sandbox: true });
  });
});

describe("refused token requests", () => {
  it.each([
    [400, '{"error":"invalid_grant","error_description":"code expired"}', "code expired"],
    [400, '{"error":"invalid_grant"}', "invalid_grant"],
    [401, '{"message":"nope"}', "HTTP 401"],
    [400, `<html>${"x".repeat(400)}</html>`, `HTTP 400: <html>${"x".repeat(294)}`],
    [500, '{"error":', 'HTTP 500: {"error":'],
  ])("%i %s", (status, body, text) => {
    expect(tokenRefusalText(status, body)).toBe(text);
  });
});

describe("PKCE and Etsy consent", () => {
  it("makes an 86-character verifier and a 43-character challenge of the base64url alphabet", async () => {
    const pairs = await Promise.all([createPkcePair(), createPkcePair()]);
    for (const { verifier, challenge } of pairs) {
      expect(verifier).toMatch(/^[A-Za-z0-9_-]{86}$/);
      expect(challenge).toMatch(/^[A-Za-z0-9_-]{43}$/);
      expect(await pkceChallenge(verifier)).toBe(challenge);
    }
    expect(pairs[0].verifier).not.toBe(pairs[1].verifier);
  });

  it("gives the challenge of the published example verifier", async () => {
    expect(await pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")).toBe("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  });

  it("builds the consent address in order, with the given state or a random one of 128 bits and more", () => {
    const url = buildEtsyAuthorizeUrl("key id", "https://example.com/cb", "CH", { state: "st1" });
    expect(url).toBe(
      "https://www.etsy.com/oauth/connect?response_type=code&client_id=key+id&redirect_uri=https%3A%2F%2Fexample.com%2Fcb" +
        "&scope=listings_r+listings_w+listings_d+shops_r+shops_w+transactions_r+profile_r&state=st1&code_challenge=CH&code_challenge_method=S256",
    );
    const params = [...new URL(buildEtsyAuthorizeUrl("k", "r", "CH", { scopes: ["a", "b"] })).searchParams.entries()];
    expect(params.map(([k]) => k)).toEqual(["response_type", "client_id", "redirect_uri", "scope", "state", "code_challenge", "code_challenge_method"]);
    expect(params[3][1]).toBe("a b");
    expect(params[4][1]).toMatch(/^[0-9a-z]{25}$/);
    expect(randomState()).not.toBe(randomState());
  });

  it.each([
    ["12345.abcdef", 12345],
    ["987xyz.rest", 987],
    ["abc.12345", null],
  ])("the Etsy user id of token %s is %s", (token, id) => {
    expect(etsyUserIdOf(token)).toBe(id);
  });
});

describe("eBay consent and listing pieces", () => {
  const scopes =
    "https%3A%2F%2Fapi.ebay.com%2Foauth%2Fapi_scope+https%3A%2F%2Fapi.ebay.com%2Foauth%2Fapi_scope%2Fsell.inventory" +
    "+https%3A%2F%2Fapi.ebay.com%2Foauth%2Fapi_scope%2Fsell.account+https%3A%2F%2Fapi.ebay.com%2Foauth%2Fapi_scope%2Fsell.fulfillment";
  it.each([
    [{}, `https://auth.ebay.com/oauth2/authorize?client_id=App+ID&redirect_uri=My-RuName&response_type=code&scope=${scopes}`],
    [{ sandbox: true, state: "s 1" }, `https://auth.sandbox.ebay.com/oauth2/authorize?client_id=App+ID&redirect_uri=My-RuName&response_type=code&scope=${scopes}&state=s+1`],
    [{ scopes: ["one", "two"] }, "https://auth.ebay.com/oauth2/authorize?client_id=App+ID&redirect_uri=My-RuName&response_type=code&scope=one+two"],
  ])("authorize address with %j", (options, url) => {
    expect(buildEbayAuthorizeUrl("App ID", "My-RuName", options)).toBe(url);
  });

  it("makes SKUs of at most 50 characters from the model id and the time", () => {
    expect(ebaySku("0a1b2c3d-4e5f", 1_780_000_000_000)).toBe("QV-0a1b2c3d-1780000000000");
    expect(ebaySku("x".repeat(80), 1).length).toBeLessThanOrEqual(50);
  });

  it.each([
    ["NEW", "NEW"], ["USED", "USED_GOOD"], ["REFURBISHED", "CERTIFIED_REFURBISHED"], ["BROKEN", "NEW"],
  ])("condition %s is sent as %s", (condition, ebay) => {
    expect(ebayInventoryItem(listingInput({ condition }), "d").condition).toBe(ebay);
  });

  it("flattens a tree depth first to the deepest level asked for", () => {
    const node = (id: string, children: object[] = [], leaf = false) => ({
      category: { categoryId: id, categoryName: `N${id}` }, leafCategoryTreeNode: leaf, childCategoryTreeNodes: children,
    });
    const out: CategoryNode[] = [];
    flattenEbayNode(node("1", [node("2", [node("3", [node("4", [], true)])]), node("5", [], true)]), null, 0, [], 2, out);
    expect(out.map((n) => [n.externalId, n.parentId, n.level, n.fullPath, n.isLeaf])).toEqual([
      ["1", null, 0, "N1", false], ["2", "1", 1, "N1 > N2", false], ["3", "2", 2, "N1 > N2 > N3", false], ["5", "1", 1, "N1 > N5", true],
    ]);
  });

  it("reads aspects as attributes", () => {
    expect(ebayAspectsToAttributes([
      { localizedAspectName: " Color ", aspectValues: [{ localizedValue: "Red " }, { localizedValue: " " }], aspectConstraint: { aspectRequired: true } },
      { localizedAspectName: "Count", aspectConstraint: { aspectDataType: "int" } },
      { localizedAspectName: "Weight", aspectConstraint: { aspectDataType: "DOUBLE" } },
      { localizedAspectName: "Note", aspectConstraint: { aspectDataType: "DATE" } },
      { localizedAspectName: "  " },
    ])).toEqual([
      { id: "Color", name: "Color", type: "dictionary", required: true, values: [{ id: "Red", value: "Red" }] },
      { id: "Count", name: "Count", type: "integer", required: false },
      { id: "Weight", name: "Weight", type: "float", required: false },
      { id: "Note", name: "Note", type: "string", required: false },
    ]);
  });
});

describe("Etsy requests and taxonomy", () => {
  const account = accountRecord({ platform: "etsy", client_id: "api-key" });
  it("sends a form body with lists joined by commas and flags as words", () => {
    const request = etsyRequest(account, "/shops/7/listings", { method: "POST", form: true, body: { tags: ["a", "b"], should_auto_renew: false, skip: null } });
    expect(request).toEqual({
      method: "POST",
      url: "https://api.etsy.com/v3/application/shops/7/listings",
      headers: { Authorization: "Bearer access-1", "x-api-key": "api-key", Accept: "application/json", "Content-Type": "application/x-www-form-urlencoded" },
      body: "tags=a%2Cb&should_auto_renew=false",
    });
  });

  it.each([
    [{ access_token: null }, "Etsy: not authenticated"],
    [{ client_id: null }, "Etsy: missing client_id (api key)"],
  ])("refuses %j with %s", (fields, text) => {
    expect(() => etsyRequest({ ...account, ...fields }, "/x")).toThrow(text);
  });

  it("flattens every depth, leaves where a node has no children", () => {
    const out: CategoryNode[] = [];
    flattenEtsyNodes([{ id: 1, name: "Home", children: [{ id: 2, name: "Vases", children: [{ id: 3, name: "Tall" }] }] }, { id: 4, name: "Toys" }], null, 0, [], out);
    expect(out.map((n) => [n.externalId, n.parentId, n.level, n.fullPath, n.isLeaf])).toEqual([
      ["1", null, 0, "Home", false], ["2", "1", 1, "Home > Vases", false], ["3", "2", 2, "Home > Vases > Tall", true], ["4", null, 0, "Toys", true],
    ]);
  });
});

describe("Allegro requests", () => {
  const account = accountRecord({ platform: "allegro", access_token: "tok-A", refresh_token: "ref-B", client_secret: "sec-C" });

  it("sends the vendor media type both ways on every request", () => {
    for (const method of ["GET", "POST", "PUT", "PATCH"]) {
      const request = allegroRequest(account, "/sale/offers", { method, query: { limit: 100, skip: undefined }, body: method === "GET" ? undefined : { a: 1 } });
      expect(request.headers).toEqual({
        Authorization: "Bearer tok-A", Accept: "application/vnd.allegro.public.v1+json", "Content-Type": "application/vnd.allegro.public.v1+json",
      });
      expect(request.url).toBe("https://api.allegro.pl/sale/offers?limit=100");
    }
    expect(allegroRequest({ ...account, metadata_json: '{"sandbox":true}' }, "/me").url).toBe("https://api.allegro.pl.allegrosandbox.pl/me");
    expect(() => allegroRequest({ ...account, access_token: null }, "/me")).toThrow("Allegro: not authenticated (no access_token)");
  });

  it("puts the refresh token in a form body, not in the address", () => {
    const request = allegroRefreshRequest(account);
    expect(request.url).toBe("https://allegro.pl/auth/oauth/token");
    expect(request.url).not.toContain("ref-B");
    expect(request.body).toBe("grant_type=refresh_token&refresh_token=ref-B");
    expect(request.headers.Authorization).toBe(`Basic ${btoa("client-id:sec-C")}`);
    expect(redactTokens("failed https://allegro.pl/x?refresh_token=ref-B with tok-A", account)).toBe("failed <address> with <secret>");
  });

  it("builds the offer payload", () => {
    const input = listingInput({
      title: "Smok", categoryId: "261580", price: 12.5, currency: "", quantity: 4, activeLanguage: "pl", descriptionPl: "Mały < duży",
      attributes: { colour: "red", size: [1, 2] }, imageUrls: ["https://img.example/1.png"],
    });
    expect(allegroOfferPayload(input)).toEqual({
      name: "Smok",
      category: { id: "261580" },
      parameters: [{ id: "colour", values: ["red"] }, { id: "size", values: ["1", "2"] }],
      sellingMode: { format: "BUY_NOW", price: { amount: "12.50", currency: "PLN" } },
      stock: { available: 4, unit: "UNIT" },
      description: { sections: [{ items: [{ type: "TEXT", content: "<p>Mały &lt; duży</p>" }] }] },
      images: [{ url: "https://img.example/1.png" }],
      publication: { status: "INACTIVE" },
    });
  });
});
