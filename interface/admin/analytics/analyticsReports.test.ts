import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { accountPointingAtForeignNames, FOREIGN_NAME } from "../testing/foreignNames";
import { readProductionReport, readSalesReport, readStockReport } from "./analyticsQueries";

let host: HeadlessHost;
beforeAll(async () => {
  host = await startHeadlessHost();
}, 30_000);
afterAll(async () => host?.stop());

describe("analytics reports", () => {
  it("never name another account's model or printer, though the account's rows point at them", async () => {
    const { me } = await accountPointingAtForeignNames(new Date());
    const [sales, stock, production] = [await readSalesReport(me, null), await readStockReport(me), await readProductionReport(me, null)];
    expect([sales.length, stock.length, production.length]).toEqual([1, 1, 1]);
    expect(JSON.stringify([sales, stock, production])).not.toContain(FOREIGN_NAME);
  });
});
