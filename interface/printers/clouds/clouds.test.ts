// Printer-cloud accounts in a real database and the clouds as loopback peers
// under their real names: the token cipher byte for byte, the account's own
// rows only, logins and lists with their failure results, and imports.
import { createDecipheriv, createHash, pbkdf2Sync } from "node:crypto";
import { createServer } from "node:net";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { execute, query } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { countRows, insertUser } from "../../shell/testing/testDb";
import { startCloudPeers, type CloudPeers } from "../testing/cloudPeers";
import { insertPrinter } from "../testing/fleetFixture";
import { connectedCloudToken, deleteCloudAccount, getCloudToken, listCloudAccounts, saveCloudAccount } from "./cloudAccounts";
import {
  ANYCUBIC_UNREACHABLE,
  listAnycubicPrinters,
  listBambuDevices,
  listPrusaConnectPrinters,
  listPrusaPrinters,
  loginAnycubic,
  loginBambu,
  prusaAccountLabel,
} from "./cloudClient";
import { importCloudPrinters, importLanPrinter } from "./cloudImport";
import { CLOUD_SETTINGS_SERVICE } from "./cloudSettings";
import { decryptToken, encryptToken } from "./tokenCipher";

const SALT = "ember-pickwick-h9-thrums";
const SEED = "copper-lanterns-quiet-orbits-7318";

/** Opens a stored token the way the format is written down, without the module's code. */
function openIndependently(stored: string, salt = SALT, seed = SEED): string {
  const raw = Buffer.from(stored, "base64");
  const key = pbkdf2Sync(seed, salt, 100_000, 32, "sha256");
  const decipher = createDecipheriv("aes-256-gcm", key, raw.subarray(0, 12));
  decipher.setAuthTag(raw.subarray(raw.length - 16));
  return Buffer.concat([decipher.update(raw.subarray(12, raw.length - 16)), decipher.final()]).toString("utf8");
}

async function setCloudSetting(key: string, value: string | null): Promise<void> {
  await execute("DELETE FROM integrations_config WHERE service_name = ? AND config_key = ?", [CLOUD_SETTINGS_SERVICE, key]);
  if (value !== null) {
    await execute("INSERT INTO integrations_config (id, service_name, config_key, config_value) VALUES (?, ?, ?, ?)", [`${key}-${Date.now()}`, CLOUD_SETTINGS_SERVICE, key, value]);
  }
}

const accountRow = async (id: string) => (await query<{ token: string; status: string }>("SELECT token, status FROM cloud_accounts WHERE id = ?", [id]))[0];

describe.skipIf(!hostAvailable())(`printer-cloud accounts (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let clouds: CloudPeers;
  let user: string;
  beforeAll(async () => {
    clouds = await startCloudPeers();
    host = await startHeadlessHost({ env: clouds.env });
  });
  afterAll(async () => {
    await host?.stop();
    await clouds?.close();
  });
  beforeEach(async () => {
    user = await insertUser(`u${Math.random().toString(36).slice(2, 10)}`);
  });

  it("stores a token as base64 of IV, ciphertext and tag under the PBKDF2 key of the salt and seed", async () => {
    for (const token of ["t", "żółw-token-ąę", "x".repeat(300)]) {
      const a = await encryptToken(token);
      const b = await encryptToken(token);
      expect(a).not.toBe(b);
      expect(Buffer.from(a, "base64").length).toBe(12 + Buffer.byteLength(token) + 16);
      expect(openIndependently(a)).toBe(token);
      expect(await decryptToken(b)).toBe(token);
    }
    // Thirteen bytes pass the length check and fail as altered data.
    await expect(decryptToken(Buffer.alloc(13).toString("base64"))).rejects.not.toThrow("too short");
  });

  it("marks an account whose token does not open as error, and keeps it so", async () => {
    const cases: [string, (stored: string) => string | null, string | null][] = [
      ["twelve bytes", () => Buffer.alloc(12).toString("base64"), "Invalid ciphertext: too short"],
      ["one character altered", (s) => `${s.slice(0, 20)}${s[20] === "A" ? "B" : "A"}${s.slice(21)}`, null],
      ["no token at all", () => null, null],
    ];
    for (const [label, damage, message] of cases) {
      const id = await saveCloudAccount(user, { platform: "bambu_lab", email: `${label}@x`, accessToken: "secret-token" });
      const stored = (await accountRow(id)).token;
      await execute("UPDATE cloud_accounts SET token = ? WHERE id = ?", [damage(stored), id]);
      if (message) await expect(decryptToken(String(damage(stored)))).rejects.toThrow(message);
      expect(await getCloudToken(user, id), label).toBeNull();
      expect((await accountRow(id)).status, label).toBe("error");
      expect(await getCloudToken(user, id), label).toBeNull();
      expect(await connectedCloudToken(user, id), label).toBeNull();
      expect((await accountRow(id)).status, label).toBe("error");
    }
  });

  it("a changed salt or seed setting leaves every stored token unopened, and the defaults open them again", async () => {
    const id = await saveCloudAccount(user, { platform: "prusa_connect", email: "p@x", accessToken: "key-1" });
    const stored = (await accountRow(id)).token;
    for (const [key, value] of [["token_salt", "another-salt"], ["token_seed", "another-seed"]]) {
      await setCloudSetting(key, value);
      await expect(decryptToken(stored)).rejects.toThrow();
      await setCloudSetting(key, null);
    }
    expect(await getCloudToken(user, id)).toBe("key-1");
    await setCloudSetting("token_seed", "site-seed");
    const own = await encryptToken("k");
    expect(openIndependently(own, SALT, "site-seed")).toBe("k");
    await setCloudSetting("token_seed", null);
  });

  it("saves accounts with expiry and sealed refresh token, and shows, opens and deletes only the account's own", async () => {
    const now = new Date("2026-05-01T10:00:00.000Z");
    const mine = await saveCloudAccount(user, { platform: "bambu_lab", email: "b@x", accessToken: "acc", refreshToken: "ref", expiresIn: 3600 }, now);
    await saveCloudAccount(user, { platform: "anycubic_cloud", email: "a@x", accessToken: "any", expiresIn: 0 }, now);
    const row = (await query<Record<string, string | null>>("SELECT * FROM cloud_accounts WHERE id = ?", [mine]))[0];
    expect(row).toMatchObject({ user_id: user, platform: "bambu_lab", status: "connected", expires_at: "2026-05-01T11:00:00.000Z" });
    expect(openIndependently(String(row.refresh_token))).toBe("ref");
    await expect(saveCloudAccount(user, { platform: "bambu_lab", email: "b@x", accessToken: "again" })).rejects.toThrow(/UNIQUE/);

    const other = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    await saveCloudAccount(other, { platform: "bambu_lab", email: "theirs@x", accessToken: "t" });
    expect((await listCloudAccounts(user)).map((a) => [a.platform, a.email, a.expires_at])).toEqual([
      ["anycubic_cloud", "a@x", null],
      ["bambu_lab", "b@x", "2026-05-01T11:00:00.000Z"],
    ]);
    expect(await getCloudToken(other, mine)).toBeNull();
    expect((await accountRow(mine)).status).toBe("connected");
    await deleteCloudAccount(other, mine);
    expect(await getCloudToken(user, mine)).toBe("acc");
    await deleteCloudAccount(user, mine);
    expect(await countRows("cloud_accounts", "id = ?", [mine])).toBe(0);
  });

  it("logs in and lists through each cloud's own requests, every failure as its result", async () => {
    clouds.bambu.answer("POST /v1/user-service/user/login", [
      { status: 401, body: { message: "bad" } },
      { body: { refreshToken: "r" } },
      { body: { accessToken: "A1", refreshToken: "R1", expiresIn: 7776000 } },
    ]);
    expect(await loginBambu("me@x", "pw")).toEqual({ success: false, error: "HTTP 401" });
    expect(await loginBambu("me@x", "pw")).toEqual({ success: false, error: "No access token in response" });
    expect(await loginBambu("me@x", "pw")).toEqual({ success: true, accessToken: "A1", refreshToken: "R1", expiresIn: 7776000 });
    const login = clouds.bambu.requestsTo("POST /v1/user-service/user/login").at(-1)!;
    expect(JSON.parse(login.body)).toEqual({ account: "me@x", password: "pw" });
    expect(login.headers["content-type"]).toBe("application/json");

    clouds.bambu.answer("GET /v1/iot-service/api/user/bind", [{ body: { devices: [{ dev_id: "D1" }] } }, { body: { nothing: [] } }, { body: "not json" }]);
    expect(await listBambuDevices("tok")).toEqual([{ dev_id: "D1" }]);
    expect(clouds.bambu.requestsTo("GET /v1/iot-service/api/user/bind")[0].headers.authorization).toBe("Bearer tok");
    expect(await listBambuDevices("tok")).toEqual([]);
    expect(await listBambuDevices("tok")).toEqual([]);

    clouds.prusa.answer("GET /app/printers", [{ body: [{ id: 7, name: "MK4" }] }, { body: { printers: [] } }, { status: 403 }]);
    expect(await listPrusaConnectPrinters("pk")).toEqual({ success: true, printers: [{ id: 7, name: "MK4" }] });
    expect(clouds.prusa.requests.at(-1)?.headers["x-api-key"]).toBe("pk");
    expect(await listPrusaConnectPrinters("pk")).toMatchObject({ success: false });
    expect(await listPrusaPrinters("pk")).toEqual([]);

    clouds.anycubicAccount.answer("POST /api/user/login", [{ body: { userId: 5 } }, { body: { token: "T9", userId: 5 } }]);
    expect(await loginAnycubic("a@x", "pw")).toEqual({ success: false, error: "No token in response" });
    expect(await loginAnycubic("a@x", "pw")).toEqual({ success: true, token: "T9", userId: 5 });
    clouds.anycubicAccount.answer("GET /api/printer/list", { body: { printers: [{ id: 1 }] } });
    expect(await listAnycubicPrinters("T9")).toEqual([{ id: 1 }]);
  });

  it("an Anycubic login that cannot connect gives the fixed Polish message", async () => {
    const server = createServer();
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    const { port } = server.address() as { port: number };
    await new Promise<void>((r) => server.close(() => r()));
    await setCloudSetting("anycubic_account_api", `https://127.0.0.1:${port}/api`);
    try {
      expect(await loginAnycubic("a@x", "pw")).toEqual({ success: false, error: ANYCUBIC_UNREACHABLE });
    } finally {
      await setCloudSetting("anycubic_account_api", null);
    }
  });

  it("labels a Prusa Connect account by a digest of its key, never by the key", async () => {
    const key = "PRUSAKEY-123456";
    const label = await prusaAccountLabel(key);
    expect(label).toBe(`prusa-api-${createHash("sha256").update(key).digest("hex").slice(0, 6)}`);
    expect(label).not.toContain("PRUSAK");
  });

  it("imports a cloud account's printers once: a second run only skips, and a printer present by serial gains its endpoint", async () => {
    const account = await saveCloudAccount(user, { platform: "bambu_lab", email: "farm@x", accessToken: "bt" });
    const present = await insertPrinter(user, { name: "Old X1", serial_number: "SER-2" });
    clouds.bambu.answer("GET /v1/iot-service/api/user/bind", { body: { devices: [
      { dev_id: "DEV-1", name: "X1C left", model: "X1C", serial: "SER-1" },
      { dev_id: "DEV-2", name: "X1C right", serial: "SER-2" },
      { dev_id: "DEV-3" },
      { name: "no id" },
    ] } });
    await expect(importCloudPrinters(user, account)).rejects.toThrow(/^Failed to fetch printer list: /);
    clouds.bambu.answer("GET /v1/iot-service/api/user/bind", { body: { devices: [
      { dev_id: "DEV-1", name: "X1C left", model: "X1C", serial: "SER-1" },
      { dev_id: "DEV-2", name: "X1C right", serial: "SER-2" },
      { dev_id: "DEV-3" },
    ] } });
    expect(await importCloudPrinters(user, account)).toEqual({ imported: 2, skipped: 1, errors: [] });
    expect(await importCloudPrinters(user, account)).toEqual({ imported: 0, skipped: 3, errors: [] });
    const printers = await query<Record<string, string>>(
      `SELECT p.name, p.brand, p.model, p.serial_number, p.status, e.firmware, e.host, e.cloud_id, e.default_slicer, e.serial, e.cloud_account_id
         FROM printers p JOIN printer_endpoints e ON e.printer_id = p.id WHERE p.user_id = ? ORDER BY e.cloud_id`,
      [user],
    );
    expect(printers).toEqual([
      { name: "X1C left", brand: "Bambu", model: "X1C", serial_number: "SER-1", status: "free", firmware: "bambu", host: "", cloud_id: "DEV-1", default_slicer: "bambustudio", serial: "SER-1", cloud_account_id: account },
      { name: "Old X1", brand: null, model: null, serial_number: "SER-2", status: "free", firmware: "bambu", host: "", cloud_id: "DEV-2", default_slicer: "bambustudio", serial: null, cloud_account_id: account },
      { name: "DEV-3", brand: "Bambu", model: "DEV-3", serial_number: "DEV-3", status: "free", firmware: "bambu", host: "", cloud_id: "DEV-3", default_slicer: "bambustudio", serial: "DEV-3", cloud_account_id: account },
    ]);
    expect(printers.some((p) => p.name === "Old X1")).toBe(true);
    expect(await countRows("printers", "id = ?", [present])).toBe(1);
    const other = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    await expect(importCloudPrinters(other, account)).rejects.toThrow("Token unavailable");
  });

  it("imports a printer found on the network with an accepted firmware word, else as OctoPrint", async () => {
    const cases: [Parameters<typeof importLanPrinter>[1], { name: string; firmware: string }][] = [
      [{ ip: "192.168.1.20", port: 7125, name: "voron", model: null, serial: null, firmware_type: "klipper" }, { name: "voron", firmware: "klipper" }],
      [{ ip: "192.168.1.21", port: 80, name: null, model: null, serial: null, firmware_type: "moonraker" }, { name: "LAN 192.168.1.21", firmware: "octoprint" }],
      [{ ip: "192.168.1.22", port: 80, name: "x", model: null, serial: null, firmware_type: "unknown" }, { name: "x", firmware: "octoprint" }],
    ];
    for (const [found, expected] of cases) {
      const id = await importLanPrinter(user, found);
      const [row] = await query<Record<string, string>>("SELECT p.name, p.status, e.firmware, e.host, e.api_key FROM printers p JOIN printer_endpoints e ON e.printer_id = p.id WHERE p.id = ?", [id]);
      expect(row).toEqual({ ...expected, status: "free", host: found.ip, api_key: null });
    }
    await expect(importLanPrinter(user, { ip: "1.2.3.4:80/x", port: 80, name: null, model: null, serial: null, firmware_type: "bambu" })).rejects.toThrow(/IPv4/);
  });
});
