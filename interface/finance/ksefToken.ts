// The e-invoicing service token at rest. Its stored form is fixed (base64 of
// salt, IV and AES-GCM ciphertext, the key from PBKDF2-SHA-256 over the
// installation's passphrase), so that tokens stored by earlier versions open.
// The passphrase itself lives only in the secret store, made at first use.
import { getSecret, setSecret } from "../shell/host/secret";

export const KSEF_PASSPHRASE_SECRET = "ksefTokenPassphrase";
const SALT_BYTES = 16;
const IV_BYTES = 12;
const TAG_BYTES = 16;
const ITERATIONS = 100_000;

function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
}

async function deriveKey(passphrase: string, salt: Uint8Array): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey("raw", new TextEncoder().encode(passphrase), "PBKDF2", false, ["deriveKey"]);
  return crypto.subtle.deriveKey(
    { name: "PBKDF2", hash: "SHA-256", salt: salt as BufferSource, iterations: ITERATIONS },
    material,
    { name: "AES-GCM", length: 256 },
    false,
    ["encrypt", "decrypt"],
  );
}

export async function encryptKsefToken(token: string, passphrase: string): Promise<string> {
  const salt = crypto.getRandomValues(new Uint8Array(SALT_BYTES));
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const key = await deriveKey(passphrase, salt);
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: "AES-GCM", iv }, key, new TextEncoder().encode(token)));
  const out = new Uint8Array(SALT_BYTES + IV_BYTES + sealed.length);
  out.set(salt, 0);
  out.set(iv, SALT_BYTES);
  out.set(sealed, SALT_BYTES + IV_BYTES);
  return toBase64(out);
}

/** The token; fails (naming no part of it) when the text was not made with this passphrase. */
export async function decryptKsefToken(text: string, passphrase: string): Promise<string> {
  let raw: Uint8Array;
  try {
    raw = Uint8Array.from(atob(text.trim()), (c) => c.charCodeAt(0));
  } catch {
    throw new Error("The stored KSeF token is damaged");
  }
  if (raw.length < SALT_BYTES + IV_BYTES + TAG_BYTES) throw new Error("The stored KSeF token is damaged");
  const key = await deriveKey(passphrase, raw.subarray(0, SALT_BYTES));
  try {
    const plain = await crypto.subtle.decrypt(
      { name: "AES-GCM", iv: raw.subarray(SALT_BYTES, SALT_BYTES + IV_BYTES) as BufferSource },
      key,
      raw.subarray(SALT_BYTES + IV_BYTES) as BufferSource,
    );
    return new TextDecoder().decode(plain);
  } catch {
    throw new Error("The stored KSeF token was made with another passphrase");
  }
}

/** Four groups of five random lower-case letters joined by hyphens (23 characters). */
export function makeKsefPassphrase(): string {
  const letters = "abcdefghijklmnopqrstuvwxyz";
  const groups: string[] = [];
  for (let g = 0; g < 4; g += 1) {
    let group = "";
    // Rejection sampling keeps every letter equally likely.
    while (group.length < 5) {
      const [byte] = crypto.getRandomValues(new Uint8Array(1));
      if (byte < 234) group += letters[byte % 26];
    }
    groups.push(group);
  }
  return groups.join("-");
}

// Only the reading in flight is shared, so two first uses cannot make two passphrases,
// while a later call reads the store again (it may have been unlocked or replaced).
let reading: Promise<string> | null = null;

async function loadOrCreatePassphrase(): Promise<string> {
  const stored = await getSecret(KSEF_PASSPHRASE_SECRET);
  if (stored) return stored;
  const made = makeKsefPassphrase();
  await setSecret(KSEF_PASSPHRASE_SECRET, made);
  // A passphrase that did not reach the store would lock out every token sealed with it.
  if ((await getSecret(KSEF_PASSPHRASE_SECRET)) !== made) throw new Error("The KSeF passphrase could not be stored in the system keyring");
  return made;
}

/** The installation's token passphrase, made and stored on first use; never shown. */
export function ksefTokenPassphrase(): Promise<string> {
  if (!reading) {
    reading = loadOrCreatePassphrase().finally(() => {
      reading = null;
    });
  }
  return reading;
}
