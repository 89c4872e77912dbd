// The portal page's writes on a real database: one branding row per account, the
// instant-quote settings of an account without a settings row, the order request
// as one change, and the account's level on the portal.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { defaultPortalBranding, loadPortalQuoteConfig, savePortalBranding, savePortalQuoteConfig } from "./portalSettings";
import { priceInstantQuote, requestPortalOrder, searchStockedFilaments } from "./instantQuote";
import type { StlAnalysis } from "../stlAnalysis";

const texts = { customerName: "Portal customer", notesPrefix: "Instant quote" };
const cube: StlAnalysis = {
  volumeCm3: 8, surfaceAreaCm2: 24, triangleCount: 12, complexityScore: 10, supportRatio: 0.1,
  boundingBox: { x: 20, y: 20, z: 20, minX: 0, minY: 0, minZ: 0, maxX: 20, maxY: 20, maxZ: 20 },
};

describe.skipIf(!hostAvailable())(`portal page writes (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  }, 60_000);
  afterAll(async () => host?.stop());

  it("keeps one branding row per account with the same id", async () => {
    const u = await insertUser("portal-branding");
    await savePortalBranding(u, { ...defaultPortalBranding(), companyName: "A" });
    const [first] = await query("SELECT id FROM portal_branding WHERE user_id = ?", [u]);
    await savePortalBranding(u, { ...defaultPortalBranding(), companyName: "B", contactPhone: null });
    expect(await query("SELECT id, company_name, contact_phone FROM portal_branding WHERE user_id = ?", [u]))
      .toEqual([{ id: first.id, company_name: "B", contact_phone: null }]);
  });

  it("stores the instant-quote settings of an account without a settings row, and refuses values out of bounds", async () => {
    const u = await insertUser("portal-config");
    await savePortalQuoteConfig(u, { enabled: false, markupPct: 20, maxFileSizeMb: 100, rateLimitPerHour: 5 });
    expect(await loadPortalQuoteConfig(u)).toEqual({ enabled: false, markupPct: 20, maxFileSizeMb: 100, rateLimitPerHour: 5 });
    await expect(savePortalQuoteConfig(u, { enabled: true, markupPct: 20, maxFileSizeMb: 0, rateLimitPerHour: 5 })).rejects.toThrow("customerPortal.errors.configRange");
    expect((await loadPortalQuoteConfig(u))?.maxFileSizeMb).toBe(100);
  });

  it("leaves no order when its line fails", async () => {
    const u = await insertUser("portal-order");
    await execute("CREATE TEMP TRIGGER refuse_portal_lines BEFORE INSERT ON order_items BEGIN SELECT RAISE(ABORT, 'line refused'); END");
    try {
      await expect(requestPortalOrder(u, "part.stl", 12.5, texts)).rejects.toThrow(/line refused/);
    } finally {
      await execute("DROP TRIGGER refuse_portal_lines");
    }
    expect(await query("SELECT 1 FROM orders WHERE user_id = ?", [u])).toEqual([]);
    const id = await requestPortalOrder(u, "part.stl", 12.5, texts);
    expect(await query("SELECT status, total_amount, notes FROM orders WHERE id = ?", [id])).toEqual([{ status: "quote_requested", total_amount: 12.5, notes: "Instant quote: part.stl" }]);
    expect(await query("SELECT quantity, unit_price, line_total, position FROM order_items WHERE order_id = ?", [id])).toEqual([{ quantity: 1, unit_price: 12.5, line_total: 12.5, position: 1 }]);
  });

  it("reads only the account's filament and its first active printer by name", async () => {
    const u = await insertUser("portal-price");
    const other = await insertUser("portal-price-other");
    await execute("INSERT INTO filaments (id, user_id, name, material, purchase_price, weight_initial_g, weight_current_g) VALUES ('f-other', ?, 'Theirs', 'PLA', 900, 1000, 500)", [other]);
    await execute("INSERT INTO printers (id, user_id, name, power_w, status) VALUES ('p-z', ?, 'Zeta', 1000, 'idle'), ('p-a', ?, 'Alpha', 100, 'retired'), ('p-b', ?, 'Beta', 100, 'idle')", [u, u, u]);
    // another account's filament id prices like no filament: 89 per kg
    const foreign = await priceInstantQuote(u, cube, "standard", "f-other", 0);
    const none = await priceInstantQuote(u, cube, "standard", null, 0);
    expect(foreign.result.filament_cost).toBe(none.result.filament_cost);
    // Beta (100 W) and not the retired Alpha or Zeta at 1000 W
    expect(none.result.electricity_cost).toBeCloseTo((100 / 1000) * (none.minutes / 60) * 1, 1);
    expect(await searchStockedFilaments(u, "")).toEqual([]);
  });

  it("offers the stocked filaments by material and name, searched in any letter case", async () => {
    const owner = await insertUser(`portal-stock-${Date.now()}`);
    await execute(`INSERT INTO filaments (id, user_id, name, material, color, weight_current_g) VALUES
      ('ps-1', ?, 'Śnieżny', 'PLA', 'biały', 500), ('ps-2', ?, 'Gray', 'ABS', NULL, 10), ('ps-3', ?, 'Empty', 'PLA', NULL, 0)`, [owner, owner, owner]);
    expect(await searchStockedFilaments(owner, "")).toEqual([{ id: "ps-2", name: "ABS — Gray" }, { id: "ps-1", name: "PLA — Śnieżny (biały)" }]);
    expect(await searchStockedFilaments(owner, "ŚNIEŻ")).toEqual([{ id: "ps-1", name: "PLA — Śnieżny (biały)" }]);
    expect(await searchStockedFilaments(owner, "empty")).toEqual([]);
    expect(await searchStockedFilaments(owner, "", 1)).toEqual([{ id: "ps-2", name: "ABS — Gray" }]);
  });

  it("refuses a view-level account's portal writes", async () => {
    const u = await insertUser("portal-viewer", "viewer");
    await expect(savePortalBranding(u, defaultPortalBranding())).rejects.toThrow("common.notAllowed");
    await expect(requestPortalOrder(u, "x.stl", 1, texts)).rejects.toThrow("common.notAllowed");
    expect(await query("SELECT 1 FROM portal_branding WHERE user_id = ?", [u])).toEqual([]);
  });
});
