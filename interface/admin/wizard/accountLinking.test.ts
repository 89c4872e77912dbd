// The wizard's cloud linking against the clouds' loopback peers under their real names.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { query } from "../../shell/data/db";
import { hostAvailable, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { startCloudPeers, type CloudPeers } from "../../printers/testing/cloudPeers";
import { linkCloudAccount } from "./accountLinking";

describe.skipIf(!hostAvailable())("linking printer clouds in the wizard", () => {
  let host: HeadlessHost;
  let clouds: CloudPeers;
  let user: string;
  beforeAll(async () => {
    clouds = await startCloudPeers();
    host = await startHeadlessHost({ env: clouds.env });
    user = await insertUser("wizard-linker", "admin");
  }, 30_000);
  afterAll(async () => {
    await host?.stop();
    await clouds?.close();
  });

  const fields = (email = "", password = "", apiKey = "") => ({ email, password, apiKey });
  const refusal = (p: Promise<unknown>) => p.then(() => "linked", (e: Error) => e.message);
  const stored = () => query<{ platform: string; email: string; token: string }>("SELECT platform, email, token FROM cloud_accounts WHERE user_id = ? ORDER BY platform", [user]);

  it.each([
    { name: "no signed-in user", who: null, platform: "bambu_lab", f: fields("a@x", "pw"), outcome: "No authenticated user" },
    { name: "Bambu without a password", who: "user", platform: "bambu_lab", f: fields("a@x", ""), outcome: "Email and password are required" },
    { name: "Anycubic without an e-mail", who: "user", platform: "anycubic_cloud", f: fields("  ", "pw"), outcome: "Email and password are required" },
    { name: "Prusa without a key", who: "user", platform: "prusa_connect", f: fields("", "", "  "), outcome: "API key is required" },
  ] as const)("$name is refused before any request", async ({ who, platform, f, outcome }) => {
    const before = clouds.bambu.requests.length + clouds.prusa.requests.length + clouds.anycubicAccount.requests.length;
    expect(await refusal(linkCloudAccount(who && user, platform, f))).toBe(outcome);
    expect(clouds.bambu.requests.length + clouds.prusa.requests.length + clouds.anycubicAccount.requests.length).toBe(before);
  });

  it("stores an account per cloud that signs in, and shows the cloud's failure otherwise", async () => {
    clouds.bambu.answer("POST /v1/user-service/user/login", [{ status: 401 }, { body: { accessToken: "BAMBU-TOKEN" } }]);
    expect(await refusal(linkCloudAccount(user, "bambu_lab", fields(" me@x ", "pw")))).toBe("HTTP 401");
    expect(await refusal(linkCloudAccount(user, "bambu_lab", fields(" me@x ", "pw")))).toBe("linked");
    clouds.prusa.answer("GET /app/printers", [{ body: { not: "a list" } }, { body: [] }]);
    expect(await refusal(linkCloudAccount(user, "prusa_connect", fields("", "", " PK-1 ")))).toMatch(/not a printer list/);
    expect(await refusal(linkCloudAccount(user, "prusa_connect", fields("", "", " PK-1 ")))).toBe("linked");
    clouds.anycubicAccount.answer("POST /api/user/login", [{ body: { userId: 1 } }]);
    expect(await refusal(linkCloudAccount(user, "anycubic_cloud", fields("a@x", "pw")))).toBe("No token in response");

    const rows = await stored();
    expect(rows.map((r) => [r.platform, r.email])).toEqual([["bambu_lab", "me@x"], ["prusa_connect", "Prusa Connect"]]);
    // Tokens are kept enciphered, never as given.
    expect(rows.some((r) => r.token.includes("BAMBU-TOKEN") || r.token.includes("PK-1"))).toBe(false);
  });
});
