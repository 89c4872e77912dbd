import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { countRows, insertUser } from "../../shell/testing/testDb";
import { execute, query } from "../../shell/data/db";
import { calculateJobCost } from "../../production/costModel";
import { DEMO_COST_SETTINGS } from "./demoFarm";
import { demoRows, seedDemoData } from "./demoSeed";
import { loadPrintJobs } from "../../production/printJobs";
import { loadProductionOrders } from "../../production/productionOrders";

let host: HeadlessHost;
let first: string;
let second: string;
beforeAll(async () => {
  host = await startHeadlessHost();
  first = await insertUser("farmer", "admin");
  second = await insertUser("neighbour", "admin");
}, 30_000);
afterAll(async () => host?.stop());

const DEMO_TABLES = [...new Set(demoRows("x", new Date()).map((r) => r.table))];

/** Row counts per table of the account's sample rows (links counted through their batch). */
async function demoCounts(userId: string): Promise<Record<string, number>> {
  const counts: Record<string, number> = {};
  for (const table of DEMO_TABLES) {
    if (table === "document_items") {
      counts[table] = await countRows(table, "document_id IN (SELECT id FROM documents WHERE user_id = ?)", [userId]);
    } else if (table.startsWith("batch_print_")) {
      counts[table] = await countRows(table, "batch_id IN (SELECT id FROM batch_prints WHERE user_id = ?)", [userId]);
    } else {
      counts[table] = await countRows(table, "user_id = ? AND id GLOB 'demo_*'", [userId]);
    }
  }
  return counts;
}

const SUMMARY = {
  printers: 15, filaments: 10, models: 8, printJobs: 16, productionOrders: 4, orders: 6, stockItems: 8, sales: 6,
  warehouses: 4, contacts: 8, documents: 5, marketplaceListings: 5, maintenanceLogs: 4, queueItems: 4,
};

describe("seeding the sample farm", () => {
  it("writes the whole set, and a second seed replaces it rather than doubling it", async () => {
    expect(await seedDemoData(first)).toEqual(SUMMARY);
    const once = await demoCounts(first);
    expect(once).toMatchObject({ printers: 15, print_jobs: 16, document_items: 5, batch_print_jobs: 3, customer_scores: 8, payments: 2 });
    expect(await seedDemoData(first)).toEqual(SUMMARY);
    expect(await demoCounts(first)).toEqual(once);
  });

  it("a job or production order added after seeding lists first, newest first among the sample rows", async () => {
    // Seeded two days ago: every sample job and order was made before now, whatever the hour.
    await seedDemoData(first, new Date(Date.now() - 2 * 86_400_000));
    await execute("INSERT INTO print_jobs (id, user_id) VALUES ('own-job', ?)", [first]);
    await execute("INSERT INTO production_orders (id, user_id) VALUES ('own-plan', ?)", [first]);
    expect((await loadPrintJobs(first, 1, 50)).rows[0].id).toBe("own-job");
    expect((await loadProductionOrders(first)).rows[0].id).toBe("own-plan");
  });

  it("leaves the account's own rows, settings and company data alone", async () => {
    await execute("INSERT INTO printers (id, user_id, name) VALUES ('own-printer', ?, 'Mine')", [first]);
    await execute("INSERT INTO orders (id, user_id, customer_name) VALUES ('own-order', ?, 'Kowalski')", [first]);
    await execute("INSERT INTO documents (id, user_id, doc_type, doc_number) VALUES ('own-doc', ?, 'FV', 'FV/1')", [first]);
    await execute("INSERT OR REPLACE INTO settings (user_id, labor_rate_per_hour) VALUES (?, 77)", [first]);
    await seedDemoData(first);
    expect(await countRows("printers", "id = 'own-printer'")).toBe(1);
    expect(await countRows("orders", "id = 'own-order'")).toBe(1);
    expect(await countRows("documents", "id = 'own-doc'")).toBe(1);
    const [settings] = await query<{ labor_rate_per_hour: number }>("SELECT labor_rate_per_hour FROM settings WHERE user_id = ?", [first]);
    expect(settings.labor_rate_per_hour).toBe(77);
  });

  it("refuses a second account while the first holds the set, changing neither, and works once the first is gone", async () => {
    const before = await demoCounts(first);
    await expect(seedDemoData(second)).rejects.toThrow(/UNIQUE|constraint/i);
    expect(await demoCounts(first)).toEqual(before);
    expect(Object.values(await demoCounts(second)).every((n) => n === 0)).toBe(true);

    await execute("DELETE FROM users WHERE id = ?", [first]);
    expect(await seedDemoData(second)).toEqual(SUMMARY);
  });

  it("costs a sample job with the cost model: 18 pieces, 512 g at 0.119, 630 min on 310 W, depreciation 7200/6500", async () => {
    const [job] = await query<Record<string, number>>("SELECT * FROM print_jobs WHERE id = 'demo_job_013'");
    // hours 10.5: material 512 × 0.119 = 60.928; energy 0.31 kW × 10.5 × 1.18 = 3.8409; labour 10.5 × 58 = 609;
    // depreciation 10.5 × 7200 / 6500 = 11.6308; production + setup 6 + extra 1.5 + nozzle 0.35 + plate 0.25
    // + drying 0.8 = 694.2997; per piece 18 × (3.5 + 1.75 + 2.4) = 137.7; total 831.9997.
    expect(job).toMatchObject({
      filament_cost: 60.93, electricity_cost: 3.84, labor_cost: 609, depreciation_cost: 11.63, setup_cost: 6, extra_cost: 1.5,
      postprocessing_cost: 63, qc_cost: 31.5, packaging_cost: 43.2, total_cost: 832, unit_cost: 46.22, actual_revenue: 538.2,
    });
    const model = calculateJobCost(
      { filamentUsedG: 512, filamentPricePerGram: 0.119, durationMinutes: 630, printerPowerW: 310, quantity: 18,
        printerDepreciationPerHour: 7200 / 6500, nozzleWearCost: 0.35, dryingCost: 0.8, marketplaceFeePct: 12 },
      DEMO_COST_SETTINGS,
    );
    expect([job.min_price, job.catalog_price]).toEqual([model.min_unit_price, model.catalog_unit_price]);
  });
});

describe("sample dates", () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  // 05:00 UTC is already evening east of UTC (+14): its calendar day is the local one.
  it.each([
    { tz: "UTC", due: "2026-12-17", issued: "2026-12-14", startedAt: "2026-12-15T09:00:00.000Z" },
    { tz: "Pacific/Kiritimati", due: "2026-12-17", issued: "2026-12-14", startedAt: "2026-12-14T19:00:00.000Z" },
  ])("in $tz", ({ tz, due, issued, startedAt }) => {
    process.env.TZ = tz;
    const rows = demoRows("u", new Date("2026-12-15T05:00:00Z"));
    const row = (id: string) => rows.find((r) => r.values.id === id)!.values;
    expect(row("demo_order_003").due_date).toBe(due);
    expect(row("demo_doc_fv_001").issue_date).toBe(issued);
    expect(row("demo_job_001").started_at).toBe(startedAt);
    // Stamps of rows whose pages leave them to the column default take its form.
    expect(row("demo_job_001").created_at).toBe(`${startedAt.slice(0, 10)} ${startedAt.slice(11, 19)}`);
    expect([row("demo_prod_001").created_at, row("demo_order_001").updated_at]).toEqual(["2026-12-15 05:00:00", "2026-12-15 05:00:00"]);
  });
});

describe("sample documents", () => {
  it("a document made from a sale totals what the sale sold, and the payment that settles it settles it to the grosz", () => {
    const rows = demoRows("u", new Date("2026-12-15T05:00:00Z"));
    const of = (table: string) => rows.filter((r) => r.table === table).map((r) => r.values as Record<string, unknown>);
    const documents = of("documents").filter((d) => d.sale_id);
    expect(documents.map((d) => d.doc_number)).toEqual(["FV/2026/05/001", "FV/2026/05/002"]);
    for (const doc of documents) {
      const sale = of("sales").find((s) => s.id === doc.sale_id)!;
      const lines = of("document_items").filter((i) => i.document_id === doc.id);
      expect(lines.map((l) => [l.model_id, l.quantity, l.gross_amount])).toEqual([[sale.model_id, sale.quantity, sale.total_price]]);
      expect([doc.total_gross, doc.total_net, doc.total_vat]).toEqual([sale.total_price, sale.net_price, sale.vat_amount]);
    }
    // 16 x 39.00 = 624.00, paid 624.00: nothing left owed
    const paid = of("payments").filter((p) => p.invoice_id === "demo_doc_fv_002").reduce((sum, p) => sum + Number(p.amount), 0);
    expect(paid).toBe(documents[1].total_gross);
  });
});
