// The connections page's rows on a real database: the cards' readings, a save
// that replaces the row whole with its credentials sealed, the mappings'
// search, and a resolve that stays inside the account.
import { beforeEach, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data/db";
import { openSecret } from "../../shell/secrets";
import { hostAvailable, quorvaneBinary } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { freshAccountPerTest } from "../testing/freshAccount";
import { insertModel } from "../testing/modelFixture";
import { loadConnectionSummaries, readSyncSettings, saveConnection, saveSyncInterval } from "./connectionsQueries";
import { countUnmappedItems, pageSkuMappings, resolveUnmapped } from "./mappingsQueries";

describe.skipIf(!hostAvailable())(`connections page rows (needs ${quorvaneBinary()})`, () => {
  const accountOf = freshAccountPerTest("cq");
  let user: string;
  beforeEach(() => {
    user = accountOf();
  });

  it("reads stored words as the card's status and a missing interval as 15", async () => {
    const add = (marketplace: string, status: string, minutes: number | null) =>
      execute("INSERT INTO marketplace_connections (id, user_id, marketplace, credentials_encrypted, status, sync_interval_minutes, last_sync_at) VALUES (?, ?, ?, '', ?, ?, '2026-05-01 10:00:00')",
        [uuidv4(), user, marketplace, status, minutes]);
    await add("allegro", "auth_failed", 0);
    await add("etsy", "disconnected", 60);
    expect(await loadConnectionSummaries(user)).toEqual([
      { marketplace: "allegro", label: "Allegro", status: "authentication_failed", syncIntervalMinutes: 15, lastSyncAt: "2026-05-01 10:00:00" },
      { marketplace: "amazon", label: "Amazon", status: "not_configured", syncIntervalMinutes: 15, lastSyncAt: null },
      { marketplace: "etsy", label: "Etsy", status: "not_configured", syncIntervalMinutes: 60, lastSyncAt: "2026-05-01 10:00:00" },
    ]);
    await saveConnection(user, "etsy", { clientId: "k", shopId: "9" }, "connected");
    const [row] = await query("SELECT * FROM marketplace_connections WHERE user_id = ? AND marketplace = 'etsy'", [user]);
    expect(row).toMatchObject({ status: "connected", sync_interval_minutes: 15, last_sync_at: null });
    expect(String(row.credentials_encrypted)).toMatch(/^qvsealed:v1:/);
    expect(JSON.parse(await openSecret(String(row.credentials_encrypted)))).toEqual({ clientId: "k", shopId: "9" });
    await saveSyncInterval(user, 1440);
    expect(await query("SELECT DISTINCT sync_interval_minutes AS m FROM marketplace_connections WHERE user_id = ?", [user])).toEqual([{ m: 1440 }]);
  });

  it.each([
    [{}, { autoSync: false, intervalMinutes: 30 }],
    [{ marketplace_auto_sync: "1", marketplace_sync_interval: "1440" }, { autoSync: true, intervalMinutes: 1440 }],
    [{ marketplace_auto_sync: "yes", marketplace_sync_interval: "abc" }, { autoSync: false, intervalMinutes: 30 }],
  ])("sync settings %j read as %j", (stored: Record<string, string>, settings) => {
    expect(readSyncSettings({ getItem: (key) => stored[key] ?? null })).toEqual(settings);
  });

  it("searches mappings by SKU, model or marketplace in any letter case, Polish and German ones included; blanks show all", async () => {
    const model = await insertModel(user, "Uchwyt PLA");
    await execute("INSERT INTO sku_mappings (id, user_id, marketplace, external_sku, model_id) VALUES (?, ?, 'etsy', 'X-1', ?), (?, ?, 'allegro', 'pla-roll', NULL), (?, ?, 'amazon', 'Z-9', NULL)",
      [uuidv4(), user, model, uuidv4(), user, uuidv4(), user]);
    const skus = async (search: string) => (await pageSkuMappings(user, search, 1, 50)).rows.map((r) => r.external_sku);
    expect(await skus("   ")).toEqual(["pla-roll", "Z-9", "X-1"]);
    expect(await skus("PLA")).toEqual(["pla-roll", "X-1"]);
    expect(await skus("AMAZ")).toEqual(["Z-9"]);
    expect(await skus("%")).toEqual([]);
    await insertModel(user, "Stojak łódź Ärger").then((other) =>
      execute("INSERT INTO sku_mappings (id, user_id, marketplace, external_sku, model_id) VALUES (?, ?, 'etsy', 'ŻÓŁW-2', ?)", [uuidv4(), user, other]));
    expect(await skus("ŁÓDŹ")).toEqual(["ŻÓŁW-2"]);
    expect(await skus("ärg")).toEqual(["ŻÓŁW-2"]);
    expect(await skus("żółw")).toEqual(["ŻÓŁW-2"]);
  });

  it("resolves a SKU for the account's own items of that marketplace only, replacing its earlier mapping", async () => {
    const other = await insertUser(`co${Math.random().toString(36).slice(2, 10)}`);
    const [mine, theirs] = [await insertModel(user, "Smok"), await insertModel(other, "Cudzy")];
    const item = async (owner: string, marketplace: string) => {
      const order = uuidv4();
      await execute("INSERT INTO orders (id, user_id, customer_name, marketplace, external_id) VALUES (?, ?, 'J', ?, ?)", [order, owner, marketplace, uuidv4()]);
      const id = uuidv4();
      await execute("INSERT INTO order_items (id, order_id, sku) VALUES (?, ?, 'A-7')", [id, order]);
      return id;
    };
    const [a, b, etsy, foreign] = [await item(user, "allegro"), await item(user, "allegro"), await item(user, "etsy"), await item(other, "allegro")];
    await execute("INSERT INTO sku_mappings (id, user_id, marketplace, external_sku, model_id) VALUES (?, ?, 'allegro', 'A-7', NULL)", [uuidv4(), user]);
    expect(await countUnmappedItems(user)).toBe(3);
    await expect(resolveUnmapped(user, { sku: "A-7", marketplace: "allegro" }, theirs)).rejects.toThrow("Model not found");
    await resolveUnmapped(user, { sku: "A-7", marketplace: "allegro" }, mine);
    const modelOf = async (id: string) => (await query("SELECT model_id FROM order_items WHERE id = ?", [id]))[0].model_id;
    expect([await modelOf(a), await modelOf(b), await modelOf(etsy), await modelOf(foreign)]).toEqual([mine, mine, null, null]);
    expect(await query("SELECT model_id FROM sku_mappings WHERE user_id = ? AND marketplace = 'allegro'", [user])).toEqual([{ model_id: mine }]);
  });
});
