// The secret box against a real host: with a private gnome-keyring on its own
// session bus, and with no secret store at all. The database file's bytes are
// scanned for the clear secret.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../data/db";
import { getSecret, setSecret } from "../host/secret";
import { startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { insertUser } from "../testing/testDb";
import { forgetSecretBoxKey, isSealed, openSecret, SEALED_MARKER, SECRET_BOX_KEY_NAME, sealSecret } from ".";

const API_KEY = "pk-live-7f3c9a1e5b2d4068";

/** True when any file of the database (main, WAL, shared memory) holds `text`. */
function databaseHolds(appData: string, text: string): boolean {
  const needle = Buffer.from(text, "utf8");
  return readdirSync(appData)
    .filter((f) => f.startsWith("quorvane.db"))
    .some((f) => readFileSync(join(appData, f)).includes(needle));
}

/** A printer of a new account, for endpoints to hang on. */
async function addPrinter(): Promise<{ userId: string; printerId: string }> {
  const userId = await insertUser(`owner-${Math.random().toString(36).slice(2, 8)}`);
  const printerId = `printer-${userId}`;
  await execute("INSERT INTO printers (id, user_id, name) VALUES (?, ?, 'MK4')", [printerId, userId]);
  return { userId, printerId };
}

/** Stores a printer endpoint with its API key as a page saving the form would. */
async function saveEndpoint(id: string, owner: { userId: string; printerId: string }, apiKey: string): Promise<void> {
  await execute("INSERT INTO printer_endpoints (id, user_id, printer_id, firmware, host, api_key) VALUES (?, ?, ?, 'octoprint', '10.0.0.7', ?)", [
    id,
    owner.userId,
    owner.printerId,
    await sealSecret(apiKey),
  ]);
}

describe("with the keyring", () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost({ keyring: true });
  });
  afterAll(async () => host?.stop());

  it("seals a value that opens to itself, different each time, and leaves no clear copy in the database", async () => {
    for (const plain of [API_KEY, "", "zażółć gęślą jaźń ✓", "a:b:c==", "x".repeat(10_000)]) {
      const first = await sealSecret(plain);
      const second = await sealSecret(plain);
      expect(isSealed(first)).toBe(true);
      expect(first).not.toBe(second);
      expect(first).not.toContain(plain || "\u0000");
      expect(await openSecret(first)).toBe(plain);
      expect(await openSecret(second)).toBe(plain);
    }
    await saveEndpoint("e1", await addPrinter(), API_KEY);
    const [row] = await query<{ api_key: string }>("SELECT api_key FROM printer_endpoints WHERE id = 'e1'");
    expect(await openSecret(row.api_key)).toBe(API_KEY);
    expect(databaseHolds(host.appData, API_KEY)).toBe(false);
  });

  it("keeps one key for the installation, in the keyring only, and finds it again after a restart of the page", async () => {
    const sealed = await sealSecret(API_KEY);
    const key = await getSecret(SECRET_BOX_KEY_NAME);
    expect(key).toMatch(/^[A-Za-z0-9+/]{43}=$/);
    forgetSecretBoxKey();
    expect(await openSecret(sealed)).toBe(API_KEY);
    expect(await getSecret(SECRET_BOX_KEY_NAME)).toBe(key);
    expect(databaseHolds(host.appData, key!)).toBe(false);
  });

  it("opens a value stored before sealing existed as itself", async () => {
    for (const plain of [API_KEY, "", "qvsealed", "qvsealed:v2:abc", "enc:xyz"]) {
      expect(await openSecret(plain)).toBe(plain);
    }
  });

  it("refuses a damaged sealed value instead of giving garbage, and names no secret", async () => {
    const good = await sealSecret(API_KEY);
    const [iv, data] = good.slice(SEALED_MARKER.length).split(":");
    const flip = (text: string, at: number) => text.slice(0, at) + (text[at] === "A" ? "B" : "A") + text.slice(at + 1);
    const damaged: [string, string][] = [
      ["a changed ciphertext byte", `${SEALED_MARKER}${iv}:${flip(data, 2)}`],
      ["a changed tag byte", `${SEALED_MARKER}${iv}:${flip(data, data.length - 4)}`],
      ["a changed IV", `${SEALED_MARKER}${flip(iv, 0)}:${data}`],
      ["a cut-off tag", `${SEALED_MARKER}${iv}:${data.slice(0, 8)}`],
      ["an IV of the wrong length", `${SEALED_MARKER}${iv.slice(0, 8)}:${data}`],
      ["text that is not base64", `${SEALED_MARKER}${iv}:${data.slice(0, -4)}!!!!`],
      ["a missing part", `${SEALED_MARKER}${iv}`],
      ["an extra part", `${good}:AAAA`],
      ["the marker alone", SEALED_MARKER],
    ];
    for (const [what, value] of damaged) {
      const error = await openSecret(value).then(
        () => null,
        (e: Error) => e,
      );
      expect(error, what).toBeInstanceOf(Error);
      expect(error!.message, what).toMatch(/cannot be opened/);
      expect(error!.message, what).not.toContain(data);
    }
  });

  it("refuses values sealed under another key, and never replaces a keyring entry that is no key", async () => {
    const sealed = await sealSecret(API_KEY);
    const key = (await getSecret(SECRET_BOX_KEY_NAME))!;
    try {
      await setSecret(SECRET_BOX_KEY_NAME, Buffer.alloc(32, 7).toString("base64"));
      forgetSecretBoxKey();
      await expect(openSecret(sealed)).rejects.toThrow(/another installation's key/);

      await setSecret(SECRET_BOX_KEY_NAME, "not a key");
      forgetSecretBoxKey();
      await expect(sealSecret(API_KEY)).rejects.toThrow(/is not a valid key/);
      expect(await getSecret(SECRET_BOX_KEY_NAME)).toBe("not a key");
    } finally {
      await setSecret(SECRET_BOX_KEY_NAME, key);
      forgetSecretBoxKey();
    }
    expect(await openSecret(sealed)).toBe(API_KEY);
  });
});

describe("without a secret store", () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  });
  afterAll(async () => host?.stop());

  it("fails to save with a clear error and stores nothing, clear or otherwise", async () => {
    const owner = await addPrinter();
    await expect(saveEndpoint("e2", owner, API_KEY)).rejects.toThrow(/need the system keyring/);
    expect(await query("SELECT id FROM printer_endpoints WHERE id = 'e2'")).toEqual([]);
    expect(databaseHolds(host.appData, API_KEY)).toBe(false);
    // Values that were never sealed stay readable without the store.
    expect(await openSecret(API_KEY)).toBe(API_KEY);
    await expect(openSecret(`${SEALED_MARKER}AAAAAAAAAAAAAAAA:AAAAAAAAAAAAAAAAAAAAAA==`)).rejects.toThrow(/need the system keyring/);
  });
});
