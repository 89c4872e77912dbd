// Lists newest first by the instant a row names, whichever of the two stored forms holds it; the
// jobs and the production plan read a page on the account's index of that instant.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertRow, insertUser } from "../shell/testing/testDb";
import { planOf, statementsOf, withAndWithoutStatistics } from "../shell/testing/queryPlans";
import { alternatingStamps, NEWEST_INSTANT_FIRST as NEWEST_FIRST, SAME_DAY_STAMPS as STAMPS } from "../shell/testing/storedTimes";
import { loadPrintJobs } from "./printJobs";
import { loadProductionOrders } from "./productionOrders";
import { loadBatches } from "./postproduction";
import { listMaintenance } from "../printers/maintenance/maintenanceLog";
import { loadJpkHistory } from "../finance/jpkFile";
import { loadFailedExports } from "../finance/accountingSync";

const LISTS = [
  {
    name: "print jobs", table: "print_jobs", alias: "j", index: "idx_print_jobs_user_instant",
    ids: async (user: string, page = 1, size = 50) => (await loadPrintJobs(user, page, size)).rows.map((r) => r.id),
  },
  {
    name: "production orders", table: "production_orders", alias: "o", index: "idx_production_orders_user_instant",
    ids: async (user: string, page = 1, size = 50) => (await loadProductionOrders(user, { page, pageSize: size })).rows.map((r) => r.id),
  },
];

describe.skipIf(!hostAvailable())(`lists newest first by instant (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  }, 30_000);
  afterAll(async () => host?.stop());

  it.each(LISTS)("$name: both stored forms compared as instants", async ({ table, ids }) => {
    const user = await insertUser(`newest-${table}`);
    for (const [id, at] of STAMPS) await insertRow(table, { id: `${table}-${id}`, user_id: user, created_at: at });
    expect(await ids(user)).toEqual(NEWEST_FIRST.map((id) => `${table}-${id}`));
  });

  it.each([
    { table: "postproduction", column: "created_at", ids: async (user: string) => (await loadBatches(user)).map((r) => r.id) },
    { table: "maintenance_log", column: "performed_at", ids: async (user: string) => (await listMaintenance(user)).map((r) => r.id) },
    { table: "jpk_exports", column: "created_at", index: "idx_jpk_exports_user_instant", ids: async (user: string) => (await loadJpkHistory(user)).map((r) => r.id) },
    { table: "accounting_exports", column: "created_at", index: "idx_accounting_exports_failed_instant", ids: async (user: string) => (await loadFailedExports(user)).map((r) => r.id) },
  ] as { table: string; column: string; index?: string; ids: (user: string) => Promise<string[]> }[])("$table, newest $column first, compares instants too", async ({ table, column, index, ids }) => {
    const user = await insertUser(`newest-${table}`);
    if (table === "maintenance_log") await insertRow("printers", { id: `${user}-p`, user_id: user, name: "MK4" });
    const extra: Record<string, string | number> = {
      maintenance_log: { printer_id: `${user}-p`, title: "Przegląd", type: "inspection" },
      jpk_exports: { export_type: "JPK_V7M", period_year: 2026, period_month: 11 },
      accounting_exports: { platform: "fakturownia", invoice_id: `${user}-fv`, status: "failed" },
    }[table] ?? {};
    for (const [id, at] of STAMPS) await insertRow(table, { id: `${table}-${id}`, user_id: user, [column]: at, ...extra });
    expect(await ids(user)).toEqual(NEWEST_FIRST.map((id) => `${table}-${id}`));
    // The newest few on the account's index of the instant, no sort of the rows.
    if (index) {
      const steps = (await Promise.all((await statementsOf(() => ids(user))).map(([sql, params]) => planOf(sql, params)))).flat();
      expect(steps.some((s) => s.includes(`USING INDEX ${index} `)) && !steps.some((s) => s.includes("TEMP B-TREE")), steps.join("\n")).toBe(true);
    }
  });

  it.each(LISTS)("$name: a page is read on the account's instant index, with no sort of every row", async ({ table, alias, index, ids }) => {
    const big = await insertUser(`newest-plan-${table}`);
    for (const [i, at] of alternatingStamps(300).entries()) await insertRow(table, { id: `${table}-plan-${i}`, user_id: big, created_at: at });
    await withAndWithoutStatistics(async (statistics) => {
      const sent = await statementsOf(() => ids(big, 2, 20));
      const steps = (await Promise.all(sent.map(([sql, params]) => planOf(sql, params)))).flat();
      const what = `${table}, statistics: ${statistics}\n${steps.join("\n")}`;
      expect(steps.filter((s) => new RegExp(`^SCAN ${alias}\\b|TEMP B-TREE`).test(s)), what).toEqual([]);
      expect(steps.some((s) => s.startsWith(`SEARCH ${alias} USING INDEX ${index} `)), what).toBe(true);
    });
  });
});
