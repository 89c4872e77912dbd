// The day grid's orders read for the days shown only: the grid shows the same
// blocks as from every order, and still knows when there are orders elsewhere.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertRow, insertUser } from "../../shell/testing/testDb";
import { gridDays, ordersOnDay } from "./dayGrid";
import { hasGridOrders, loadGridOrders } from "./scheduleQueries";

describe.skipIf(!hostAvailable())(`the day grid's orders (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let u: string;
  const today = new Date(2026, 2, 10, 15, 0);
  const local = (day: number, hour: number) => new Date(2026, 2, day, hour, 0).toISOString();
  beforeAll(async () => {
    host = await startHeadlessHost();
    u = await insertUser("day-grid");
    await insertRow("printers", { id: "dg-p", user_id: u, name: "MK4" });
    await insertRow("printers", { id: "dg-q", user_id: u, name: "X1C" });
    const orders: [string, string | null, string | null, string][] = [
      ["before", local(1, 10), local(2, 10), "planned"],
      ["ends-first-day", local(8, 10), local(10, 0), "planned"],
      ["inside", local(11, 23), null, "in_progress"],
      ["late-evening-last-day", local(16, 23), local(17, 1), "planned"],
      ["after", local(18, 0), local(19, 0), "planned"],
      ["done", local(11, 10), local(11, 12), "finished"],
      ["no-start", null, null, "planned"],
      ["long", local(1, 8), local(12, 8), "in_progress"],
      ["ends-before", local(1, 8), local(8, 23), "planned"],
    ];
    for (const [id, start, end, status] of orders) {
      await insertRow("production_orders", { id: `dg-${id}`, user_id: u, printer_id: "dg-p", quantity: 1, status, scheduled_start: start, scheduled_end: end });
    }
    await insertRow("production_orders", { id: "dg-other-printer", user_id: u, printer_id: "dg-q", quantity: 1, status: "planned", scheduled_start: local(11, 9) });
  }, 60_000);
  afterAll(async () => host?.stop());

  it("reads the days shown and places the same blocks as from every order", async () => {
    const days = gridDays(today, 7);
    const until = new Date(days[6].getFullYear(), days[6].getMonth(), days[6].getDate() + 1);
    const near = await loadGridOrders(u, { from: days[0], until });
    const all = await loadGridOrders(u);
    expect(near.length).toBeLessThan(all.length);
    for (const day of days) expect(ordersOnDay(near, "dg-p", day).map((o) => o.id)).toEqual(ordersOnDay(all, "dg-p", day).map((o) => o.id));
    expect(days.flatMap((d) => ordersOnDay(near, "dg-p", d).map((o) => o.id))).toEqual(
      ["dg-long", "dg-ends-first-day", "dg-long", "dg-inside", "dg-long", "dg-late-evening-last-day"]);
    // Read for some printers only: theirs, the same blocks as from every order, none of the others'.
    for (const printers of [["dg-p"], ["dg-q"], ["dg-p", "dg-q"], []]) {
      const some = await loadGridOrders(u, { from: days[0], until }, printers);
      expect(new Set(some.map((o) => o.printer_id)).size).toBeLessThanOrEqual(printers.length);
      for (const printer of printers) {
        for (const day of days) expect(ordersOnDay(some, printer, day).map((o) => o.id)).toEqual(ordersOnDay(all, printer, day).map((o) => o.id));
      }
    }
    expect(await hasGridOrders(u)).toBe(true);
    expect(await hasGridOrders(await insertUser("day-grid-empty"))).toBe(false);
  });
});
