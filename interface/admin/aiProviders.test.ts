// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { getSecret, setSecret } from "../shell/host/secret";
import {
  BRIA_POLL_LIMIT,
  buildListingPrompt,
  generateImage,
  generateText,
  getApiKey,
  getDefaultImageProvider,
  getDefaultTextProvider,
  getProvidersWith,
  loadProviderConfigs,
  removeProvider,
  saveApiKey,
  setDefaultImageProvider,
  setProviderEnabled,
} from "./aiProviders";
import { aiReplies } from "./testing/aiPeer.mjs";
import { aiWorldForSuite } from "./testing/aiWorld";

const world = aiWorldForSuite();
const KEYS = { bria: "b".repeat(32), openai: "sk-test-openai-0123456789", grok: "xai-test-grok-0123", gemini: "AIza-test-gemini-99" };
const noWait = () => Promise.resolve();

afterEach(() => vi.restoreAllMocks());

async function configureAll() {
  for (const [id, key] of Object.entries(KEYS)) await saveApiKey(id, key);
}

describe("requests to the four services", () => {
  const json = { "content-type": "application/json" };
  const cases = [
    {
      what: "OpenAI image",
      peer: "openai" as const,
      run: () => generateImage("openai", "a vase", undefined),
      route: "POST /v1/images/generations",
      reply: aiReplies.imageUrl("https://oaidalleapiprodscus.blob.core.windows.net/img.png"),
      headers: { ...json, authorization: `Bearer ${KEYS.openai}` },
      body: { model: "dall-e-3", prompt: "a vase", n: 1, size: "1024x1024", quality: "standard" },
      result: { imageUrl: "https://oaidalleapiprodscus.blob.core.windows.net/img.png", provider: "openai" },
    },
    {
      what: "Grok image given as base64 only",
      peer: "grok" as const,
      run: () => generateImage("grok", "a vase"),
      route: "POST /v1/images/generations",
      reply: aiReplies.imageBase64("iVBORw0KGgo="),
      headers: { ...json, authorization: `Bearer ${KEYS.grok}` },
      body: { model: "grok-2-image", prompt: "a vase", n: 1 },
      result: { imageUrl: "data:image/png;base64,iVBORw0KGgo=", provider: "grok" },
    },
    {
      what: "Gemini image",
      peer: "gemini" as const,
      run: () => generateImage("gemini", "a vase"),
      route: "POST /v1beta/models/gemini-2.0-flash-exp:generateContent",
      reply: aiReplies.geminiImage("image/webp", "UklGRg=="),
      headers: { ...json, "x-goog-api-key": KEYS.gemini },
      body: { contents: [{ parts: [{ text: "a vase" }] }], generationConfig: { responseModalities: ["IMAGE", "TEXT"] } },
      result: { imageUrl: "data:image/webp;base64,UklGRg==", provider: "gemini" },
    },
    {
      what: "Bria lifestyle shot answered at once",
      peer: "bria" as const,
      run: () => generateImage("bria", "on a desk", "iVBORpng"),
      route: "POST /v1/product/lifestyle_shot_by_text",
      reply: aiReplies.briaImage("https://bria-api-temp-results.s3.amazonaws.com/out.png"),
      headers: { ...json, api_token: KEYS.bria, "user-agent": "BriaSkills/1.3.0" },
      body: { file: "iVBORpng", prompt: "on a desk", placement_type: "automatic" },
      result: { imageUrl: "https://bria-api-temp-results.s3.amazonaws.com/out.png", provider: "bria" },
    },
    ...(["openai", "grok"] as const).map((peer) => ({
      what: `${peer} text`,
      peer,
      run: () => generateText(peer, "sys", "usr"),
      route: "POST /v1/chat/completions",
      reply: aiReplies.chat(`${peer} listing`),
      headers: { ...json, authorization: `Bearer ${KEYS[peer]}` },
      body: {
        model: peer === "openai" ? "gpt-4o-mini" : "grok-3-mini",
        messages: [{ role: "system", content: "sys" }, { role: "user", content: "usr" }],
        max_tokens: 1500,
        temperature: 0.7,
      },
      result: { text: `${peer} listing`, provider: peer },
    })),
    {
      what: "Gemini text",
      peer: "gemini" as const,
      run: () => generateText("gemini", "sys", "usr"),
      route: "POST /v1beta/models/gemini-2.0-flash:generateContent",
      reply: aiReplies.geminiText("Gemini listing"),
      headers: { ...json, "x-goog-api-key": KEYS.gemini },
      body: { systemInstruction: { parts: [{ text: "sys" }] }, contents: [{ parts: [{ text: "usr" }] }] },
      result: { text: "Gemini listing", provider: "gemini" },
    },
  ];

  it.each(cases)("$what: exact request, no key in the address, the answer read", async (c) => {
    const { peers } = world();
    await configureAll();
    peers[c.peer].answer(c.route, c.reply);
    expect(await c.run()).toEqual(c.result);
    const sent = peers[c.peer].requestsTo(c.route);
    expect(sent).toHaveLength(1);
    expect(sent[0].headers).toMatchObject(c.headers);
    expect(JSON.parse(sent[0].body)).toEqual(c.body);
    expect(sent[0].query).toEqual({});
    for (const request of peers.allRequests()) {
      for (const key of Object.values(KEYS)) expect(request.url).not.toContain(key);
    }
    expect(peers.allRequests()).toHaveLength(1);
  });

  it("a Gemini answer without text gives an empty text, one without an image fails", async () => {
    const { peers } = world();
    await saveApiKey("gemini", KEYS.gemini);
    peers.gemini.answer("POST /v1beta/models/gemini-2.0-flash:generateContent", { body: { candidates: [] } });
    expect(await generateText("gemini", "s", "u")).toEqual({ text: "", provider: "gemini" });
    peers.gemini.answer("POST /v1beta/models/gemini-2.0-flash-exp:generateContent", aiReplies.geminiText("no picture"));
    await expect(generateImage("gemini", "p")).rejects.toThrow("Gemini did not return an image");
  });
});

describe("failures", () => {
  it.each([
    ["bria", () => generateImage("bria", "p", "img"), "Bria API key not configured"],
    ["openai", () => generateImage("openai", "p"), "OpenAI API key not configured"],
    ["grok", () => generateText("grok", "s", "u"), "Grok API key not configured"],
    ["gemini", () => generateText("gemini", "s", "u"), "Gemini API key not configured"],
    ["an unknown image provider", () => generateImage("midjourney", "p"), "Unknown provider: midjourney"],
    ["text from Bria", () => generateText("bria", "s", "u"), "Provider bria does not support text generation"],
  ])("%s fails before any request", async (_what, run, message) => {
    await expect(run()).rejects.toThrow(message);
    expect(world().peers.allRequests()).toEqual([]);
  });

  it("a disabled provider counts as having no key", async () => {
    await saveApiKey("openai", KEYS.openai);
    await setProviderEnabled("openai", false);
    expect(await getApiKey("openai")).toBeNull();
    await expect(generateText("openai", "s", "u")).rejects.toThrow("OpenAI API key not configured");
  });

  it("a refusal names the provider, status and text, with an echoed key cut out", async () => {
    const { peers } = world();
    await configureAll();
    peers.openai.answer("POST /v1/chat/completions", { status: 401, body: `Incorrect API key provided: ${KEYS.openai}` });
    const error = await generateText("openai", "s", "u").catch((e: Error) => e);
    expect(String(error)).toMatch(/^Error: OpenAI error: 401 Incorrect API key provided: /);
    expect(String(error)).not.toContain(KEYS.openai);
    peers.grok.answer("POST /v1/images/generations", aiReplies.error(429, "slow down"));
    await expect(generateImage("grok", "p")).rejects.toThrow('Grok error: 429 {"error":{"message":"slow down"}}');
    peers.grok.answer("POST /v1/images/generations", { body: { data: [{}] } });
    await expect(generateImage("grok", "p")).rejects.toThrow("Unexpected Grok image response");
  });

  it("Bria without a product image fails", async () => {
    await saveApiKey("bria", KEYS.bria);
    await expect(generateImage("bria", "p")).rejects.toThrow("Bria lifestyle shot requires a product image");
  });
});

describe("Bria's status polling", () => {
  const statusPath = "/v1/status/r-1";
  const statusUrl = `https://engine.prod.bria-api.com${statusPath}`;

  async function queued(polls: ReturnType<typeof aiReplies.briaStatus>[], url = statusUrl) {
    const { peers } = world();
    await saveApiKey("bria", KEYS.bria);
    peers.bria.answer("POST /v1/product/lifestyle_shot_by_text", aiReplies.briaQueued(url));
    peers.bria.answer(`GET ${statusPath}`, polls);
    const sleeps: number[] = [];
    const run = generateImage("bria", "p", "img", { sleep: async (ms) => void sleeps.push(ms) });
    return { run, sleeps, peers };
  }

  it("polls with the token until the image is ready", async () => {
    const done = aiReplies.briaStatus("COMPLETED", "https://bria-api-temp-results.s3.amazonaws.com/x.png");
    const { run, sleeps, peers } = await queued([aiReplies.briaStatus("IN_PROGRESS"), done]);
    expect(await run).toEqual({ imageUrl: "https://bria-api-temp-results.s3.amazonaws.com/x.png", provider: "bria" });
    expect(sleeps).toEqual([3000, 3000]);
    const polls = peers.bria.requestsTo(`GET ${statusPath}`);
    expect(polls.map((r) => [r.headers.api_token, r.headers["user-agent"]])).toEqual([
      [KEYS.bria, "BriaSkills/1.3.0"],
      [KEYS.bria, "BriaSkills/1.3.0"],
    ]);
  });

  it('"FAILED" on the third poll fails after three pauses', async () => {
    const pending = aiReplies.briaStatus("IN_PROGRESS");
    const { run, sleeps } = await queued([pending, pending, aiReplies.briaStatus("FAILED")]);
    await expect(run).rejects.toThrow("Bria processing failed");
    expect(sleeps).toEqual([3000, 3000, 3000]);
  });

  it("gives up after forty polls", async () => {
    const { run, sleeps, peers } = await queued([aiReplies.briaStatus("IN_PROGRESS")]);
    await expect(run).rejects.toThrow("Bria timeout");
    expect(sleeps).toHaveLength(BRIA_POLL_LIMIT);
    expect(peers.bria.requestsTo(`GET ${statusPath}`)).toHaveLength(40);
  });

  it("a status address on another origin gets no request and no token", async () => {
    const foreign = "https://bria-api-temp-results.s3.amazonaws.com/v1/status/r-1";
    const { run, peers } = await queued([aiReplies.briaStatus("COMPLETED", "x")], foreign);
    await expect(run).rejects.toThrow("Unexpected Bria response");
    expect(peers.files.requests).toEqual([]);
  });

  it("an answer with neither image nor status address is unexpected", async () => {
    const { peers } = world();
    await saveApiKey("bria", KEYS.bria);
    peers.bria.answer("POST /v1/product/lifestyle_shot_by_text", { body: { message: "ok" } });
    await expect(generateImage("bria", "p", "img", { sleep: noWait })).rejects.toThrow("Unexpected Bria response");
  });
});

describe("configurations, keys and defaults", () => {
  it("with only Bria configured there is no text provider", async () => {
    await saveApiKey("bria", KEYS.bria);
    expect(await getProvidersWith("text_generation")).toEqual([]);
    expect(await getDefaultTextProvider()).toBeNull();
    expect((await getProvidersWith("image_generation")).map((p) => p.id)).toEqual(["bria"]);
  });

  it("a stored default that was disabled gives way to the first usable one, in catalogue order", async () => {
    await saveApiKey("gemini", KEYS.gemini);
    await saveApiKey("openai", KEYS.openai);
    setDefaultImageProvider("gemini");
    expect(await getDefaultImageProvider()).toBe("gemini");
    await setProviderEnabled("gemini", false);
    expect(await getDefaultImageProvider()).toBe("openai");
    expect((await getProvidersWith("text_generation")).map((p) => p.id)).toEqual(["openai"]);
  });

  it("keys live in the secret store only and never reach local storage or the console", async () => {
    const logged: unknown[] = [];
    for (const level of ["log", "info", "warn", "error", "debug"] as const) {
      vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logged.push(...args));
    }
    await configureAll();
    world().peers.openai.answer("POST /v1/chat/completions", { status: 500, body: KEYS.openai });
    await generateText("openai", "s", "u").catch((e: Error) => logged.push(e.message));
    await setProviderEnabled("grok", false);
    expect(await getSecret("ai:openai")).toBe(KEYS.openai);
    const stored = Object.keys(localStorage).map((k) => localStorage.getItem(k)).join("\n");
    const seen = JSON.stringify(logged);
    for (const key of Object.values(KEYS)) {
      expect(stored).not.toContain(key);
      expect(seen).not.toContain(key);
    }
    expect(JSON.parse(localStorage.getItem("quorvane_ai_providers")!)).toEqual([
      { provider_id: "bria", enabled: true },
      { provider_id: "openai", enabled: true },
      { provider_id: "grok", enabled: false },
      { provider_id: "gemini", enabled: true },
    ]);
  });

  it("a key kept in an older stored list moves to the secret store when the list is read", async () => {
    localStorage.setItem(
      "quorvane_ai_providers",
      JSON.stringify([{ provider_id: "openai", enabled: true, api_key: "sk-older-key" }, { provider_id: "grok", enabled: false }]),
    );
    expect(await loadProviderConfigs()).toEqual([
      { provider_id: "openai", enabled: true, api_key: "sk-older-key" },
      { provider_id: "grok", enabled: false, api_key: null },
    ]);
    expect(localStorage.getItem("quorvane_ai_providers")).not.toContain("sk-older-key");
    expect(await getSecret("ai:openai")).toBe("sk-older-key");
  });

  it("removing a provider drops its key; a list that does not parse counts as empty", async () => {
    await saveApiKey("openai", KEYS.openai);
    await removeProvider("openai");
    expect(await getSecret("ai:openai")).toBeNull();
    expect(await loadProviderConfigs()).toEqual([]);
    await setSecret("ai:grok", "xai-left-behind");
    localStorage.setItem("quorvane_ai_providers", "{not json");
    expect(await loadProviderConfigs()).toEqual([]);
    expect(await getApiKey("grok")).toBeNull();
  });
});

describe("listing prompt", () => {
  it.each([
    ["it", "Polish"],
    ["de", "German"],
    ["fi", "Finnish"],
    [undefined, "Polish"],
  ])("language %s asks for %s", (language, name) => {
    expect(buildListingPrompt({ modelName: "Vase", language }).system.split("\n")[2]).toBe(
      `Always write in ${name}. Use formatting suitable for marketplace listings (Allegro, eBay, Etsy).`,
    );
  });

  it("lists only the fields that have a value, in order", () => {
    const { system, user } = buildListingPrompt({ modelName: "Vase", material: "PETG", price: "49.00 zł", description: "" });
    expect(system.split("\n")).toHaveLength(5);
    expect(system.startsWith("You are a professional e-commerce copywriter specializing in 3D printed products. \n")).toBe(true);
    expect(user).toBe(
      "Write a marketplace listing description for this 3D printed product:\n\nProduct: Vase\nMaterial: PETG\nPrice: 49.00 zł",
    );
  });
});
