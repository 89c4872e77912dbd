// The one place where credentials that pages keep in the database are sealed
// and opened: AES-256-GCM with a random 96-bit IV per value, under a key made
// once per installation and kept only in the user's secret store (and in
// memory while the program runs). A sealed value reads
//   "qvsealed:v1:" + base64(iv) + ":" + base64(ciphertext with its tag),
// so a value stored before sealing existed (no marker) still opens as itself.
import { getSecret, setSecret } from "../host/secret";

export const SEALED_MARKER = "qvsealed:v1:";
/** The secret store entry that holds the installation's key (base64 of 32 bytes). */
export const SECRET_BOX_KEY_NAME = "quorvane-secret-box-key";

const IV_BYTES = 12;
const KEY_BYTES = 32;

/** A failure of sealing or opening; its text never carries the secret. */
export class SecretBoxError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "SecretBoxError";
  }
}

let keyPromise: Promise<CryptoKey> | null = null;

function subtle(): SubtleCrypto {
  const s = globalThis.crypto?.subtle;
  if (!s) throw new SecretBoxError("Saved credentials need the Web Crypto API, which this window does not offer");
  return s;
}

function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
}

/** Strict base64: anything else is a damaged value, not a shorter one. */
function fromBase64(text: string): Uint8Array | null {
  if (!/^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/.test(text)) return null;
  const raw = atob(text);
  return Uint8Array.from(raw, (c) => c.charCodeAt(0));
}

function storeUnavailable(error: unknown): SecretBoxError {
  const reason = error instanceof Error ? error.message : String(error);
  return new SecretBoxError(
    `Saved credentials need the system keyring (a Secret Service such as GNOME Keyring), which is not available: ${reason}`,
  );
}

async function importKey(raw: Uint8Array): Promise<CryptoKey> {
  return subtle().importKey("raw", raw as BufferSource, { name: "AES-GCM" }, false, ["encrypt", "decrypt"]);
}

async function loadOrCreateKey(): Promise<CryptoKey> {
  let stored: string | null;
  try {
    stored = await getSecret(SECRET_BOX_KEY_NAME);
  } catch (error) {
    throw storeUnavailable(error);
  }
  if (stored !== null) {
    const raw = fromBase64(stored);
    // Never replace a damaged key: every value sealed under it would be lost.
    if (!raw || raw.length !== KEY_BYTES) {
      throw new SecretBoxError(`The keyring entry "${SECRET_BOX_KEY_NAME}" is not a valid key; saved credentials cannot be opened`);
    }
    return importKey(raw);
  }
  const raw = crypto.getRandomValues(new Uint8Array(KEY_BYTES));
  try {
    await setSecret(SECRET_BOX_KEY_NAME, toBase64(raw));
    // Read it back: a key that did not reach the store would seal values that no later run can open.
    if ((await getSecret(SECRET_BOX_KEY_NAME)) !== toBase64(raw)) throw new Error("the stored key reads back differently");
  } catch (error) {
    throw storeUnavailable(error);
  }
  return importKey(raw);
}

function installationKey(): Promise<CryptoKey> {
  if (!keyPromise) {
    const loading = loadOrCreateKey();
    keyPromise = loading;
    // A failure is not kept: the keyring may be unlocked or started later.
    loading.catch(() => {
      if (keyPromise === loading) keyPromise = null;
    });
  }
  return keyPromise;
}

/** Forgets the key held in memory (another host was connected, or a test starts afresh). */
export function forgetSecretBoxKey(): void {
  keyPromise = null;
}

/** True when `stored` carries the marker of a sealed value. */
export function isSealed(stored: string): boolean {
  return stored.startsWith(SEALED_MARKER);
}

/** Seals `plain` for storing; fails (storing nothing) when there is no secret store. */
export async function sealSecret(plain: string): Promise<string> {
  const key = await installationKey();
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const sealed = await subtle().encrypt({ name: "AES-GCM", iv }, key, new TextEncoder().encode(plain));
  return `${SEALED_MARKER}${toBase64(iv)}:${toBase64(new Uint8Array(sealed))}`;
}

/** Opens a stored value: a sealed one with the installation's key, an unmarked one as itself. */
export async function openSecret(stored: string): Promise<string> {
  if (!isSealed(stored)) return stored;
  const [ivText, dataText, ...rest] = stored.slice(SEALED_MARKER.length).split(":");
  const iv = fromBase64(ivText ?? "");
  const data = fromBase64(dataText ?? "");
  if (rest.length > 0 || !iv || iv.length !== IV_BYTES || !data || data.length < 16) {
    throw new SecretBoxError("A saved credential is damaged and cannot be opened");
  }
  const key = await installationKey();
  let plain: ArrayBuffer;
  try {
    plain = await subtle().decrypt({ name: "AES-GCM", iv: iv as BufferSource }, key, data as BufferSource);
  } catch {
    throw new SecretBoxError("A saved credential is damaged or was sealed with another installation's key, and cannot be opened");
  }
  return new TextDecoder("utf-8", { fatal: true }).decode(plain);
}

/** Opens a nullable column: null stays null. */
export async function openOptionalSecret(stored: string | null | undefined): Promise<string | null> {
  return stored === null || stored === undefined ? null : openSecret(stored);
}
