// The AI providers the interface knows, the user's per-provider configurations
// and the default choices. The list of configurations lives in local storage
// without keys; each key lives in the user's secret store under "ai:<id>".
import { deleteSecret, getSecret, setSecret } from "../../shell/host/secret";

export type AiCapability = "image_generation" | "image_edit" | "background_removal" | "text_generation";

export interface AiProvider {
  id: string;
  name: string;
  capabilities: readonly AiCapability[];
  description: string;
  /** Where a key is obtained. */
  website: string;
  /** The form of the provider's keys. */
  apiKeyPlaceholder: string;
}

export const aiProviderCatalog: readonly AiProvider[] = [
  {
    id: "bria",
    name: "Bria AI",
    capabilities: ["image_generation", "image_edit", "background_removal"],
    description: "Commercially safe image generation & editing. Lifestyle shots, background removal, product photography.",
    website: "https://platform.bria.ai/console/account/api-keys",
    apiKeyPlaceholder: "x".repeat(32),
  },
  {
    id: "openai",
    name: "OpenAI (ChatGPT / DALL-E)",
    capabilities: ["image_generation", "text_generation"],
    description: "GPT-4o for text (auction descriptions) and DALL-E 3 for image generation.",
    website: "https://platform.openai.com/api-keys",
    apiKeyPlaceholder: "sk-...",
  },
  {
    id: "grok",
    name: "Grok (xAI)",
    capabilities: ["text_generation", "image_generation"],
    description: "xAI Grok for text generation — auction descriptions, product copy, marketing text.",
    website: "https://console.x.ai/",
    apiKeyPlaceholder: "xai-...",
  },
  {
    id: "gemini",
    name: "Google Gemini",
    capabilities: ["text_generation", "image_generation"],
    description: "Gemini for text generation and image understanding. Great for product descriptions.",
    website: "https://aistudio.google.com/app/apikey",
    apiKeyPlaceholder: "AIza...",
  },
];

export interface ProviderConfig {
  provider_id: string;
  enabled: boolean;
  /** The key from the secret store, or null when none is stored. */
  api_key: string | null;
}

export const PROVIDERS_STORAGE_KEY = "quorvane_ai_providers";
export const DEFAULT_IMAGE_PROVIDER_KEY = "quorvane_default_image_provider";
export const DEFAULT_TEXT_PROVIDER_KEY = "quorvane_default_text_provider";

/** The secret-store entry of a provider's key. */
export const aiSecretName = (providerId: string) => `ai:${providerId}`;

interface StoredEntry {
  provider_id: string;
  enabled: boolean;
}

// Local storage is absent outside a page (and may refuse access): treat that as nothing stored.
function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

function writeEntries(entries: StoredEntry[]): void {
  storage()?.setItem(PROVIDERS_STORAGE_KEY, JSON.stringify(entries));
}

// Reads the stored list; keys that older versions kept inside an entry move to the secret store.
async function readEntries(): Promise<StoredEntry[]> {
  const raw = storage()?.getItem(PROVIDERS_STORAGE_KEY);
  if (!raw) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const entries: StoredEntry[] = [];
  let hadKeys = false;
  for (const item of parsed as Record<string, unknown>[]) {
    if (!item || typeof item !== "object" || typeof item.provider_id !== "string") continue;
    const legacyKey = item.api_key ?? item.apiKey;
    if (typeof legacyKey === "string" || "api_key" in item || "apiKey" in item) {
      hadKeys = true;
      if (typeof legacyKey === "string" && legacyKey.trim() !== "") await setSecret(aiSecretName(item.provider_id), legacyKey.trim());
    }
    entries.push({ provider_id: item.provider_id, enabled: item.enabled === true });
  }
  if (hadKeys) writeEntries(entries);
  return entries;
}

/** Every stored configuration with its key; a store that cannot be read gives an empty list. */
export async function loadProviderConfigs(): Promise<ProviderConfig[]> {
  try {
    const entries = await readEntries();
    return await Promise.all(
      entries.map(async (e) => ({ ...e, api_key: (await getSecret(aiSecretName(e.provider_id))) || null })),
    );
  } catch {
    return [];
  }
}

/** The provider's key while its configuration is enabled and has one, else null. */
export async function getApiKey(providerId: string): Promise<string | null> {
  const config = (await loadProviderConfigs()).find((c) => c.provider_id === providerId);
  return config?.enabled && config.api_key ? config.api_key : null;
}

/** Stores the key and enables the provider, adding its configuration when it has none. */
export async function saveApiKey(providerId: string, key: string): Promise<void> {
  if (!aiProviderCatalog.some((p) => p.id === providerId)) throw new Error(`Unknown provider: ${providerId}`);
  if (key.trim() === "") throw new Error("An API key cannot be empty");
  const entries = await readEntries();
  await setSecret(aiSecretName(providerId), key);
  const existing = entries.find((e) => e.provider_id === providerId);
  if (existing) existing.enabled = true;
  else entries.push({ provider_id: providerId, enabled: true });
  writeEntries(entries);
}

/** Drops the provider's configuration and its key. */
export async function removeProvider(providerId: string): Promise<void> {
  const entries = await readEntries();
  await deleteSecret(aiSecretName(providerId));
  writeEntries(entries.filter((e) => e.provider_id !== providerId));
}

/** Switches an existing configuration on or off; a provider without one stays without. */
export async function setProviderEnabled(providerId: string, enabled: boolean): Promise<void> {
  const entries = await readEntries();
  const existing = entries.find((e) => e.provider_id === providerId);
  if (!existing) return;
  existing.enabled = enabled;
  writeEntries(entries);
}

/** Catalogue entries, in catalogue order, that are enabled with a key and offer the capability. */
export async function getProvidersWith(capability: AiCapability): Promise<AiProvider[]> {
  const usable = new Set((await loadProviderConfigs()).filter((c) => c.enabled && c.api_key).map((c) => c.provider_id));
  return aiProviderCatalog.filter((p) => usable.has(p.id) && p.capabilities.includes(capability));
}

async function defaultFor(capability: AiCapability, storageKey: string): Promise<string | null> {
  const usable = await getProvidersWith(capability);
  if (usable.length === 0) return null;
  const stored = storage()?.getItem(storageKey) ?? null;
  return usable.some((p) => p.id === stored) ? stored : usable[0].id;
}

export const getDefaultImageProvider = () => defaultFor("image_generation", DEFAULT_IMAGE_PROVIDER_KEY);
export const getDefaultTextProvider = () => defaultFor("text_generation", DEFAULT_TEXT_PROVIDER_KEY);
export const setDefaultImageProvider = (id: string) => storage()?.setItem(DEFAULT_IMAGE_PROVIDER_KEY, id);
export const setDefaultTextProvider = (id: string) => storage()?.setItem(DEFAULT_TEXT_PROVIDER_KEY, id);

const MASK = "••••••••";
/** How a stored key is shown: never whole; eight dots for a short key, else its ends around them. */
export const maskApiKey = (key: string) => (key.length <= 8 ? MASK : `${key.slice(0, 4)}${MASK}${key.slice(-4)}`);
