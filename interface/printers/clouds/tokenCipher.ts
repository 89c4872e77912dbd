// The cipher of stored cloud tokens: AES-256-GCM under a PBKDF2-SHA-256 key
// (100,000 iterations) from the salt setting and the key material, stored as
// base64(12-byte IV || ciphertext || 16-byte tag). The derived key is kept
// for the run per (salt, material): deriving it costs far more than a token.
import { invoke } from "../../shell/host";
import { cloudSetting } from "./cloudSettings";

const IV_BYTES = 12;
const ITERATIONS = 100_000;

const derived = new Map<string, Promise<CryptoKey>>();

/** Forgets the derived keys (settings changed, or a measurement wants the cold path). */
export function forgetCloudTokenKeys(): void {
  derived.clear();
}

/** The machine's id when the core answers one, else the fallback seed setting. */
async function keyMaterial(): Promise<string> {
  try {
    const id = await invoke<unknown>("get_machine_id");
    if (typeof id === "string" && id !== "") return id;
  } catch {
    // The core has no such command: the seed stands in.
  }
  return cloudSetting("token_seed");
}

async function deriveKey(salt: string, material: string): Promise<CryptoKey> {
  const utf8 = new TextEncoder();
  const base = await crypto.subtle.importKey("raw", utf8.encode(material), "PBKDF2", false, ["deriveKey"]);
  return crypto.subtle.deriveKey(
    { name: "PBKDF2", hash: "SHA-256", salt: utf8.encode(salt), iterations: ITERATIONS },
    base,
    { name: "AES-GCM", length: 256 },
    false,
    ["encrypt", "decrypt"],
  );
}

async function tokenKey(): Promise<CryptoKey> {
  const [salt, material] = await Promise.all([cloudSetting("token_salt"), keyMaterial()]);
  const id = `${salt}\u0000${material}`;
  let key = derived.get(id);
  if (!key) {
    key = deriveKey(salt, material);
    derived.set(id, key);
    key.catch(() => derived.delete(id));
  }
  return key;
}

function toBase64(bytes: Uint8Array): string {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

export async function encryptToken(plain: string): Promise<string> {
  const key = await tokenKey();
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: "AES-GCM", iv }, key, new TextEncoder().encode(plain)));
  const out = new Uint8Array(IV_BYTES + sealed.length);
  out.set(iv);
  out.set(sealed, IV_BYTES);
  return toBase64(out);
}

export async function decryptToken(stored: string): Promise<string> {
  let raw: Uint8Array;
  try {
    raw = Uint8Array.from(atob(stored), (c) => c.charCodeAt(0));
  } catch {
    throw new Error("Invalid ciphertext: not base64");
  }
  if (raw.length < IV_BYTES + 1) throw new Error("Invalid ciphertext: too short");
  const key = await tokenKey();
  const plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv: raw.slice(0, IV_BYTES) }, key, raw.slice(IV_BYTES));
  return new TextDecoder("utf-8", { fatal: true }).decode(plain);
}
