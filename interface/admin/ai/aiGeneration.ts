// Image and text generation through the four AI services. Keys travel in
// headers only (never in a URL) and are cut out of every error text.
import { fetch, type HttpResponse } from "../../shell/host/http";
import { getApiKey } from "./aiProviderConfigs";

export const aiEndpoints = {
  bria: "https://engine.prod.bria-api.com",
  openai: "https://api.openai.com/v1",
  grok: "https://api.x.ai/v1",
  gemini: "https://generativelanguage.googleapis.com/v1beta",
} as const;

const PROVIDER_NAMES: Record<string, string> = { bria: "Bria", openai: "OpenAI", grok: "Grok", gemini: "Gemini" };

export const BRIA_USER_AGENT = "BriaSkills/1.3.0";
export const BRIA_POLL_LIMIT = 40;
export const BRIA_POLL_PAUSE_MS = 3_000;

export interface GeneratedImage {
  imageUrl: string;
  provider: string;
}
export interface GeneratedText {
  text: string;
  provider: string;
}
export interface GenerationOptions {
  /** The pause between Bria's status polls (tests pass one that does not wait). */
  sleep?: (ms: number) => Promise<void>;
}

const realSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// Images come back as base64 in the body, so their bound is wide; texts are small.
const IMAGE_REQUEST = { timeoutMs: 180_000, connectTimeoutMs: 15_000, maxBodyBytes: 48 * 1024 * 1024 };
const TEXT_REQUEST = { timeoutMs: 120_000, connectTimeoutMs: 15_000, maxBodyBytes: 4 * 1024 * 1024 };

async function requireKey(providerId: string): Promise<string> {
  const key = await getApiKey(providerId);
  if (!key) throw new Error(`${PROVIDER_NAMES[providerId]} API key not configured`);
  return key;
}

const redact = (text: string, key: string) => (key ? text.split(key).join("••••") : text);

// One request; a failure, at the transport or in the answer, never carries the key.
async function send(providerId: string, key: string, url: string, init: Parameters<typeof fetch>[1]): Promise<unknown> {
  const name = PROVIDER_NAMES[providerId];
  let response: HttpResponse;
  try {
    response = await fetch(url, init);
  } catch (error) {
    throw new Error(redact(error instanceof Error ? error.message : String(error), key), { cause: error });
  }
  const text = await response.text();
  if (!response.ok) throw new Error(redact(`${name} error: ${response.status} ${text}`, key));
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw new Error(`Unexpected ${name} response`);
  }
}

const json = (headers: Record<string, string>, body: unknown, limits: object) => ({
  method: "POST",
  headers: { "Content-Type": "application/json", ...headers },
  body: JSON.stringify(body),
  ...limits,
});

type Answer = Record<string, unknown> | undefined;
const asRecord = (v: unknown): Answer => (v && typeof v === "object" ? (v as Record<string, unknown>) : undefined);
const first = (v: unknown): Answer => (Array.isArray(v) ? asRecord(v[0]) : undefined);
const text = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);

async function briaLifestyleShot(prompt: string, productImage: string | undefined, sleep: (ms: number) => Promise<void>) {
  const key = await requireKey("bria");
  if (!productImage) throw new Error("Bria lifestyle shot requires a product image");
  const headers = { api_token: key, "User-Agent": BRIA_USER_AGENT };
  const answer = asRecord(
    await send("bria", key, `${aiEndpoints.bria}/v1/product/lifestyle_shot_by_text`,
      json(headers, { file: productImage, prompt, placement_type: "automatic" }, IMAGE_REQUEST)),
  );
  const direct = text(asRecord(answer?.result)?.image_url);
  if (direct) return direct;
  const statusUrl = text(answer?.status_url);
  // The token goes only to Bria's own origin, whatever address an answer names.
  if (!statusUrl || !sameOrigin(statusUrl, aiEndpoints.bria)) throw new Error("Unexpected Bria response");
  for (let poll = 0; poll < BRIA_POLL_LIMIT; poll++) {
    await sleep(BRIA_POLL_PAUSE_MS);
    const status = asRecord(await send("bria", key, statusUrl, { method: "GET", headers, ...IMAGE_REQUEST }));
    if (status?.status === "COMPLETED") {
      const url = text(asRecord(status.result)?.image_url);
      if (!url) throw new Error("Unexpected Bria response");
      return url;
    }
    if (status?.status === "FAILED") throw new Error("Bria processing failed");
  }
  throw new Error("Bria timeout");
}

function sameOrigin(url: string, base: string): boolean {
  try {
    return new URL(url).origin === new URL(base).origin;
  } catch {
    return false;
  }
}

async function imagesGeneration(providerId: "openai" | "grok", body: object): Promise<Record<string, unknown> | undefined> {
  const key = await requireKey(providerId);
  const answer = asRecord(
    await send(providerId, key, `${aiEndpoints[providerId]}/images/generations`, json({ Authorization: `Bearer ${key}` }, body, IMAGE_REQUEST)),
  );
  return first(answer?.data);
}

async function geminiGenerate(model: string, body: object, limits: object): Promise<Record<string, unknown>[]> {
  const key = await requireKey("gemini");
  // The documented key header rather than a "key" query, so the key never sits in a URL.
  const answer = asRecord(
    await send("gemini", key, `${aiEndpoints.gemini}/models/${model}:generateContent`, json({ "x-goog-api-key": key }, body, limits)),
  );
  const parts = asRecord(first(answer?.candidates)?.content)?.parts;
  return Array.isArray(parts) ? (parts.map(asRecord).filter(Boolean) as Record<string, unknown>[]) : [];
}

/** A product photo from the provider; the product image (base64 PNG, no data-URL prefix) is Bria's input. */
export async function generateImage(
  providerId: string,
  prompt: string,
  productImage?: string,
  options: GenerationOptions = {},
): Promise<GeneratedImage> {
  const done = (imageUrl: string) => ({ imageUrl, provider: providerId });
  switch (providerId) {
    case "bria":
      return done(await briaLifestyleShot(prompt, productImage, options.sleep ?? realSleep));
    case "openai": {
      const entry = await imagesGeneration("openai", { model: "dall-e-3", prompt, n: 1, size: "1024x1024", quality: "standard" });
      const url = text(entry?.url);
      if (!url) throw new Error("Unexpected OpenAI image response");
      return done(url);
    }
    case "grok": {
      const entry = await imagesGeneration("grok", { model: "grok-2-image", prompt, n: 1 });
      const url = text(entry?.url) ?? (text(entry?.b64_json) ? `data:image/png;base64,${entry?.b64_json as string}` : undefined);
      if (!url) throw new Error("Unexpected Grok image response");
      return done(url);
    }
    case "gemini": {
      const parts = await geminiGenerate("gemini-2.0-flash-exp",
        { contents: [{ parts: [{ text: prompt }] }], generationConfig: { responseModalities: ["IMAGE", "TEXT"] } }, IMAGE_REQUEST);
      const inline = parts.map((p) => asRecord(p.inlineData)).find((d) => typeof d?.mimeType === "string" && d.mimeType.startsWith("image/"));
      if (!inline || typeof inline.data !== "string") throw new Error("Gemini did not return an image");
      return done(`data:${inline.mimeType as string};base64,${inline.data}`);
    }
    default:
      throw new Error(`Unknown provider: ${providerId}`);
  }
}

/** A text from the provider for the system and user prompts. */
export async function generateText(providerId: string, systemPrompt: string, userPrompt: string): Promise<GeneratedText> {
  switch (providerId) {
    case "openai":
    case "grok": {
      const key = await requireKey(providerId);
      const body = {
        model: providerId === "openai" ? "gpt-4o-mini" : "grok-3-mini",
        messages: [{ role: "system", content: systemPrompt }, { role: "user", content: userPrompt }],
        max_tokens: 1500,
        temperature: 0.7,
      };
      const answer = asRecord(
        await send(providerId, key, `${aiEndpoints[providerId]}/chat/completions`, json({ Authorization: `Bearer ${key}` }, body, TEXT_REQUEST)),
      );
      const content = asRecord(first(answer?.choices)?.message)?.content;
      if (typeof content !== "string") throw new Error(`Unexpected ${PROVIDER_NAMES[providerId]} response`);
      return { text: content, provider: providerId };
    }
    case "gemini": {
      const parts = await geminiGenerate("gemini-2.0-flash",
        { systemInstruction: { parts: [{ text: systemPrompt }] }, contents: [{ parts: [{ text: userPrompt }] }] }, TEXT_REQUEST);
      const value = parts[0]?.text;
      return { text: typeof value === "string" ? value : "", provider: "gemini" };
    }
    default:
      throw new Error(`Provider ${providerId} does not support text generation`);
  }
}
