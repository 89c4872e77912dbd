// Production orders against a real database: the stored forms of dates and costs,
// account scoping, paging with the search over all rows, and when auto-scheduling applies.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { countRows, insertRow, insertUser } from "../shell/testing/testDb";
import { sortRows } from "../shell/table/sortRows";
import { planOf, statementsOf, withAndWithoutStatistics } from "../shell/testing/queryPlans";
import {
  deleteProductionOrder, emptyProductionOrderForm, externalCostOf, isoToLocalInput, loadProductionOrders, localInputToIso,
  orderChoice, saveProductionOrder, searchOrderChoices, shouldAutoSchedule,
} from "./productionOrders";
import { searchModelChoices } from "./modelChoices";
import { storeAutoSchedule } from "./autoScheduledOrder";

describe("production order rules", () => {
  it.each([["12.5", 12.5], ["abc", 0], ["", 0], [7, 7], ["1,5", 1.5], ["Infinity", 0]])("external cost %j is stored as %d", (v, n) => {
    expect(externalCostOf(v)).toBe(n);
  });
  it("a local date and time round-trips through its instant; an empty field is null; nonsense is refused", () => {
    expect(isoToLocalInput(localInputToIso("2026-03-29T02:30"))).toBe(isoToLocalInput(new Date(2026, 2, 29, 2, 30).toISOString()));
    expect(isoToLocalInput(localInputToIso("2026-11-05T08:15"))).toBe("2026-11-05T08:15");
    expect(localInputToIso("  ")).toBeNull();
    expect(() => localInputToIso("2026-02-31T10:00")).toThrow(/Not a date/);
  });
  it.each([
    [true, "", "planned", true, true],
    [true, "p1", "planned", true, false],
    [true, "", "in_progress", true, false],
    [false, "", "planned", true, false],
    [true, "", "planned", false, false],
  ])("new %s, printer %j, status %s, switch %s: scheduled %s", (isNew, printer, status, enabled, yes) => {
    expect(shouldAutoSchedule(isNew, { printer_id: printer, status }, enabled)).toBe(yes);
  });
});

describe.skipIf(!hostAvailable())(`production orders in the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let me: string;
  let other: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    me = await insertUser("po-me");
    other = await insertUser("po-other");
    await insertRow("models", { id: "po-m1", user_id: me, name: "Kubek" });
    await insertRow("models", { id: "po-m2", user_id: me, name: "Doniczka" });
    await insertRow("models", { id: "po-theirs", user_id: other, name: "Cudzy" });
    await insertRow("orders", { id: "po-o1", user_id: me, order_number: null, customer_name: "Jan" });
  }, 60_000);
  afterAll(async () => host?.stop());

  it("stores a cleared start as null, a text cost as 0, an empty currency as PLN", async () => {
    const id = await saveProductionOrder(me, null, { ...emptyProductionOrderForm(), model_id: "po-m1", scheduled_start: "", external_cost: "dużo", external_cost_currency: " ", order_id: "po-o1" });
    const [row] = await query("SELECT scheduled_start, external_cost, external_cost_currency, order_id FROM production_orders WHERE id = ?", [id]);
    expect(row).toEqual({ scheduled_start: null, external_cost: 0, external_cost_currency: "PLN", order_id: "po-o1" });
    const [listed] = (await loadProductionOrders(me, { search: "kubek" })).rows;
    expect(listed.order_number).toBeNull();
  });

  it.each([
    [{ quantity: "trzy" }, /quantity/],
    [{ model_id: "po-theirs" }, /Unknown reference/],
    [{ scheduled_start: "2026-05-02T10:00", scheduled_end: "2026-05-01T10:00" }, /endBeforeStart/],
    [{ status: "done" }, /Unknown status/],
  ])("refuses %j and stores nothing", async (over, reason) => {
    const before = await countRows("production_orders", "user_id = ?", [me]);
    await expect(saveProductionOrder(me, null, { ...emptyProductionOrderForm(), ...over })).rejects.toThrow(reason);
    expect(await countRows("production_orders", "user_id = ?", [me])).toBe(before);
  });

  it("pages newest first and searches every row of the account, not only the page", async () => {
    for (let i = 0; i < 7; i++) await saveProductionOrder(me, null, { ...emptyProductionOrderForm(), model_id: i === 0 ? "po-m2" : "po-m1" });
    await saveProductionOrder(other, null, { ...emptyProductionOrderForm() });
    const total = await countRows("production_orders", "user_id = ?", [me]);
    const first = await loadProductionOrders(me, { page: 1, pageSize: 3 });
    expect([first.rows.length, first.total]).toEqual([3, total]);
    const found = await loadProductionOrders(me, { page: 1, pageSize: 3, search: "DONICZ" });
    expect(found.rows.map((r) => r.model_name)).toEqual(["Doniczka"]);
    expect(found.total).toBe(1);
  });

  it("finds exactly the orders the page's rule keeps: the query in the model, printer or order named, in any letter case", async () => {
    const owner = await insertUser("po-rule");
    const models = ["Größe Tasse", "ŁÓDŹ", "żółw"];
    const printers = ["Übungsdrucker", "MK3S"];
    const orders = ["ZAM/ÄÖ/1", "ZAM/ŚĆ/2", null];
    for (const [i, name] of models.entries()) await insertRow("models", { id: `por-m${i}`, user_id: owner, name });
    for (const [i, name] of printers.entries()) await insertRow("printers", { id: `por-p${i}`, user_id: owner, name });
    for (const [i, order_number] of orders.entries()) await insertRow("orders", { id: `por-o${i}`, user_id: owner, order_number, customer_name: "Klient" });
    for (let i = 0; i < 20; i++) {
      await insertRow("production_orders", {
        id: `por-${i}`, user_id: owner, model_id: i % 4 === 3 ? null : `por-m${i % 4}`, printer_id: i % 3 === 2 ? null : `por-p${i % 3}`,
        order_id: `por-o${i % 3}`, quantity: 1 + (i % 4), created_at: `2022-01-01T00:00:${String(i).padStart(2, "0")}Z`,
      });
    }
    const all = (await loadProductionOrders(owner, { pageSize: 100 })).rows;
    const byRule = (text: string) => all
      .filter((o) => [o.model_name, o.printer_name, o.order_number].some((t) => t?.toLocaleLowerCase().includes(text.trim().toLocaleLowerCase())))
      .map((o) => o.id);
    for (const text of ["größe", "GRÖSSE", "łódź", "ŻÓŁ", "übung", "zam/äö", "śĆ", " mk3s", "e", "nic"]) {
      const page = await loadProductionOrders(owner, { pageSize: 100, search: text });
      expect({ text, ids: page.rows.map((r) => r.id), total: page.total }).toEqual({ text, ids: byRule(text), total: byRule(text).length });
    }
    const sorted = [];
    for (let page = 1; page <= 3; page++) sorted.push(...(await loadProductionOrders(owner, { page, pageSize: 8, sort: { key: "quantity", direction: "asc" } })).rows.map((r) => r.id));
    expect(sorted).toEqual(sortRows(all, (r) => r.quantity, "asc").map((r) => r.id));
    // a sorted page's orders are read by their keys, never every order of the account on an index of it
    await withAndWithoutStatistics(async (statistics) => {
      const sent = await statementsOf(() => loadProductionOrders(owner, { page: 2, pageSize: 8, sort: { key: "quantity", direction: "asc" } }));
      const [sql, params] = sent[sent.length - 1];
      const plan = await planOf(sql, params);
      const what = `statistics: ${statistics}\n${plan.join("\n")}`;
      expect(plan.filter((d) => /^(SCAN o\b|SEARCH o USING (COVERING )?INDEX \S+ \(user_id=\?\)$)/.test(d)), what).toEqual([]);
      expect(plan.some((d) => /^SEARCH o USING INDEX sqlite_autoindex_production_orders_1 \(id=\?\)$/.test(d)), what).toBe(true);
    });
  });

  it("the dialog's choices search the account's models and orders as the user types, in any letter case", async () => {
    await insertRow("models", { id: "po-m3", user_id: me, name: "ŻYRAFA duża" });
    await insertRow("orders", { id: "po-o2", user_id: me, order_number: "ZAM/ŁDZ/7", customer_name: "Ola", created_at: "2030-01-01T00:00:00Z" });
    await insertRow("orders", { id: "po-o3", user_id: other, order_number: "ZAM/ŁDZ/8", customer_name: "Obcy" });
    const names = async (found: Promise<{ name: string }[]>) => (await found).map((c) => c.name);
    expect(await names(searchModelChoices(me, "żyraf"))).toEqual(["ŻYRAFA duża"]);
    expect(await names(searchModelChoices(me, ""))).toEqual(["Doniczka", "Kubek", "ŻYRAFA duża"]);
    expect(await names(searchModelChoices(me, "cudzy"))).toEqual([]);
    expect(await names(searchOrderChoices(me, "łdz"))).toEqual(["ZAM/ŁDZ/7"]);
    // An order without a number is named and found by its customer.
    expect(await names(searchOrderChoices(me, "jan"))).toEqual(["Jan"]);
    expect(await names(searchOrderChoices(me, ""))).toEqual(["ZAM/ŁDZ/7", "Jan"]);
    expect(await orderChoice(me, "po-o3")).toBeNull();
    expect(await orderChoice(me, "po-o1")).toEqual({ id: "po-o1", name: "Jan" });
  });

  it("edits and deletes only the account's rows", async () => {
    const [mine] = (await loadProductionOrders(me)).rows;
    await expect(saveProductionOrder(other, mine.id, emptyProductionOrderForm())).rejects.toThrow(/notFound/);
    await expect(deleteProductionOrder(other, mine.id)).rejects.toThrow(/notFound/);
    await saveProductionOrder(me, mine.id, { ...emptyProductionOrderForm(), priority: "urgent", scheduled_start: "2026-06-01T09:30" });
    const [row] = await query<{ priority: string; scheduled_start: string }>("SELECT priority, scheduled_start FROM production_orders WHERE id = ?", [mine.id]);
    expect(row.priority).toBe("urgent");
    expect(isoToLocalInput(row.scheduled_start)).toBe("2026-06-01T09:30");
    await deleteProductionOrder(me, mine.id);
    expect(await countRows("production_orders", "id = ?", [mine.id])).toBe(0);
  });

  it("an auto-schedule proposal is stored only for the new order and only with the account's printer", async () => {
    await insertRow("printers", { id: "po-p1", user_id: me, name: "MK4" });
    await insertRow("printers", { id: "po-p-theirs", user_id: other, name: "Cudza" });
    const id = await saveProductionOrder(me, null, { ...emptyProductionOrderForm(), model_id: "po-m1" });
    const proposal = (jobId: string, printerId: string) => ({
      message: "", assignments: [{ jobId, printerId, batchId: "b", scheduledStart: "2026-07-01T08:00:00.000Z", scheduledEnd: "2026-07-01T09:00:00.000Z", estimatedCost: 0,
        changeover: { needed: false, type: "none" as const, durationMinutes: 0 } }],
    });
    const stored = () => query("SELECT printer_id, scheduled_start, scheduled_end FROM production_orders WHERE id = ?", [id]);
    const nothing = [{ printer_id: null, scheduled_start: null, scheduled_end: null }];
    expect(await storeAutoSchedule(me, id, null)).toBeNull();
    expect(await storeAutoSchedule(me, id, proposal("some-other-order", "po-p1"))).toBeNull();
    await expect(storeAutoSchedule(me, id, proposal(id, "po-p-theirs"))).rejects.toThrow(/Printer not found/);
    await expect(storeAutoSchedule(other, id, proposal(id, "po-p1"))).rejects.toThrow(/not found/);
    expect(await stored()).toEqual(nothing);
    expect(await storeAutoSchedule(me, id, proposal(id, "po-p1"))).toBe("po-p1");
    expect(await stored()).toEqual([{ printer_id: "po-p1", scheduled_start: "2026-07-01T08:00:00.000Z", scheduled_end: "2026-07-01T09:00:00.000Z" }]);
  });
});
