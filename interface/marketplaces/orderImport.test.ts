// The order import on a real database: a scripted source for each of the
// import's cases, the real sync_marketplace once, the connection test's
// readings, and the sync log's 90 days.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { eventBus, type BusEvent } from "../shell/notices/eventBus";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { insertModel } from "./testing/modelFixture";
import { importMarketplaceOrders, loadSyncLog, testMarketplaceConnection, type OrderSource } from "./orderImport";

const item = (sku: string, fields: Record<string, unknown> = {}) => ({ sku, name: `Item ${sku}`, quantity: 2, unitPrice: 12.5, ...fields });
const order = (externalId: unknown, fields: Record<string, unknown> = {}) => ({
  externalId, marketplace: "allegro", customerName: "Jan Kowalski", total: 25, items: [item("A-7")], ...fields,
});
const scripted = (answer: unknown): OrderSource => async () => answer;
const logRow = async (userId: string) => (await query("SELECT * FROM marketplace_sync_log WHERE user_id = ? ORDER BY rowid DESC LIMIT 1", [userId]))[0];

describe.skipIf(!hostAvailable())(`marketplace order import (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let user: string;
  const events: BusEvent[] = [];
  beforeAll(async () => {
    host = await startHeadlessHost();
    eventBus.on("marketplace_order_imported", (e) => events.push(e));
  }, 60_000);
  afterAll(() => host?.stop());
  beforeEach(async () => {
    user = await insertUser(`im${Math.random().toString(36).slice(2, 10)}`);
    events.length = 0;
  });

  it("imports the new order, skips a known one, reports one without an id, and closes the log row", async () => {
    await execute("INSERT INTO orders (id, user_id, customer_name, external_id, marketplace) VALUES (?, ?, 'Old', 'E-1', 'allegro')", [uuidv4(), user]);
    const result = await importMarketplaceOrders("allegro", user, scripted([order(undefined), order("E-1"), order("E-2", { customerEmail: "jan@example.com", shippingAddress: { city: "Kraków" } })]));
    expect(result).toEqual({ imported: 1, skipped: 1, errors: [{ orderId: "unknown", message: "Missing external ID" }] });
    expect(await logRow(user)).toMatchObject({ status: "completed", direction: "import", items_synced: 1, items_skipped: 1, errors_count: 1, error_details: '[{"orderId":"unknown","message":"Missing external ID"}]' });
    const [written] = await query("SELECT * FROM orders WHERE user_id = ? AND external_id = 'E-2'", [user]);
    expect(written).toMatchObject({ marketplace: "allegro", customer_name: "Jan Kowalski", customer_email: "jan@example.com", total_amount: 25, status: "new", shipping_address: '{"city":"Kraków"}', has_unmapped_products: 1 });
    expect(await query("SELECT sku, description, quantity, unit_price, line_total, model_id FROM order_items WHERE order_id = ?", [String(written.id)])).toEqual([
      { sku: "A-7", description: "Item A-7", quantity: 2, unit_price: 12.5, line_total: 25, model_id: null },
    ]);
    expect(events).toEqual([{ type: "marketplace_order_imported", orderId: written.id, marketplace: "allegro" }]);
  });

  it.each([
    ["no customer name", order("E-3", { customerName: "" }), "Missing customer name"],
    ["no marketplace", order("E-3", { marketplace: null }), "Missing marketplace type"],
    ["no items", order("E-3", { items: [] }), "No line items"],
  ])("an order with %s is reported under its id and writes nothing", async (_name, bad, message) => {
    expect(await importMarketplaceOrders("allegro", user, scripted([bad]))).toEqual({ imported: 0, skipped: 0, errors: [{ orderId: "E-3", message }] });
    expect(await query("SELECT id FROM orders WHERE user_id = ?", [user])).toEqual([]);
  });

  it("maps SKUs of the account and marketplace; a mapping without a model leaves the item unmapped", async () => {
    const model = await insertModel(user, "Smok");
    const other = await insertUser(`ot${Math.random().toString(36).slice(2, 10)}`);
    await execute("INSERT INTO sku_mappings (id, user_id, marketplace, external_sku, model_id) VALUES (?, ?, 'allegro', 'A-7', ?), (?, ?, 'allegro', 'N-1', NULL), (?, ?, 'allegro', 'B-2', ?)",
      [uuidv4(), user, model, uuidv4(), user, uuidv4(), other, await insertModel(other, "Cudzy")]);
    await importMarketplaceOrders("allegro", user, scripted([order("M-1"), order("M-2", { items: [item("N-1")] }), order("M-3", { items: [item("A-7"), item("B-2")] })]));
    const rows = await query(
      "SELECT o.external_id, o.has_unmapped_products AS unmapped, i.sku, i.model_id FROM orders o JOIN order_items i ON i.order_id = o.id WHERE o.user_id = ? ORDER BY o.external_id, i.position",
      [user],
    );
    expect(rows).toEqual([
      { external_id: "M-1", unmapped: 0, sku: "A-7", model_id: model },
      { external_id: "M-2", unmapped: 1, sku: "N-1", model_id: null },
      { external_id: "M-3", unmapped: 1, sku: "A-7", model_id: model },
      { external_id: "M-3", unmapped: 1, sku: "B-2", model_id: null },
    ]);
  });

  it("takes an id once per answer, and an order whose item cannot be written leaves no rows", async () => {
    const result = await importMarketplaceOrders("allegro", user, scripted([order("D-1"), order("D-1"), order("D-2", { items: [item("X", { quantity: "not a number" }), { sku: null }] })]));
    expect(result.imported).toBe(2);
    expect(result.skipped).toBe(1);
    const broken = await importMarketplaceOrders("etsy", user, scripted([order("T-1", { items: [item("Z")] })]));
    expect(broken.imported).toBe(1);
    // A mapping to a model that no longer exists fails the item's foreign key.
    await execute("INSERT INTO sku_mappings (id, user_id, marketplace, external_sku, model_id) VALUES (?, ?, 'etsy', 'GONE', 'no-such-model')", [uuidv4(), user]);
    const failed = await importMarketplaceOrders("etsy", user, scripted([order("T-2", { items: [item("Z"), item("GONE")] })]));
    expect(failed.imported).toBe(0);
    expect(failed.errors).toEqual([{ orderId: "T-2", message: "Failed to insert order" }]);
    expect(await query("SELECT id FROM orders WHERE user_id = ? AND external_id = 'T-2'", [user])).toEqual([]);
    expect(await logRow(user)).toMatchObject({ status: "completed", items_synced: 0, errors_count: 1 });
  });

  it.each([
    ["a rejected call", (async () => { throw "bare text"; }) as OrderSource, "Import failed"],
    ["an answer that is no list", scripted({ orders: [] }), "The marketplace's answer is not a list of orders"],
  ])("%s ends as one failed batch", async (_name, source, message) => {
    expect(await importMarketplaceOrders("allegro", user, source)).toEqual({ imported: 0, skipped: 0, errors: [{ orderId: "batch", message }] });
    expect(await logRow(user)).toMatchObject({ status: "failed", errors_count: 1, items_synced: 0, items_skipped: 0, error_details: JSON.stringify([{ orderId: "batch", message }]) });
  });

  it("through the real sync_marketplace every import is a failed batch and the test reads unreachable", async () => {
    expect(await importMarketplaceOrders("allegro", user)).toEqual({ imported: 0, skipped: 0, errors: [{ orderId: "batch", message: "Import failed" }] });
    expect(await testMarketplaceConnection("allegro", { clientId: "x" })).toBe("unreachable");
  });

  it.each([
    [{ status: "ok" }, "connected"], [{ status: "connected" }, "connected"], [{ status: "auth_error" }, "authentication_failed"],
    [{ status: "authentication_failed" }, "authentication_failed"], [{ errors: 0, platform: "allegro", synced: 0 }, "unreachable"], [null, "unreachable"],
  ])("a test answer %j reads %s", async (answer, outcome) => {
    expect(await testMarketplaceConnection("etsy", {}, scripted(answer))).toBe(outcome);
  });

  it("lists the account's runs of the marketplace from the last 90 days, newest first", async () => {
    const other = await insertUser(`lg${Math.random().toString(36).slice(2, 10)}`);
    const add = (owner: string, marketplace: string, startedAt: string) =>
      execute("INSERT INTO marketplace_sync_log (id, user_id, marketplace, direction, started_at, status) VALUES (?, ?, ?, 'import', " + startedAt + ", 'completed')", [uuidv4(), owner, marketplace]);
    await add(user, "allegro", "datetime('now', '-91 days')");
    await add(user, "allegro", "datetime('now', '-89 days')");
    await add(user, "allegro", "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-1 hours')");
    await add(user, "etsy", "datetime('now')");
    await add(other, "allegro", "datetime('now')");
    const log = await loadSyncLog(user, "allegro");
    expect(log).toHaveLength(2);
    expect(log[0].startedAt.getTime()).toBeGreaterThan(log[1].startedAt.getTime());
    expect(Date.now() - log[1].startedAt.getTime()).toBeGreaterThan(88 * 86_400_000);
  });
});
