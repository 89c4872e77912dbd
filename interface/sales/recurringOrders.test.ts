import { beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data";
import { hostAvailable, quorvaneBinary } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { initI18n } from "../shell/i18n";
import {
  cancelRecurringOrder, computeNextDueDate, createRecurringOrder, forecastRecurringRevenue, generateDueOrders, generateFromRecurring,
  getRecurringHistory, getRecurringOrder, getUpcomingRecurring, listRecurringOrders, pauseRecurringOrder, resumeRecurringOrder,
  type NewRecurringOrder,
} from "./recurringOrders";
import { auditRows, insertContact, insertModel, useSuiteHost } from "./testing/salesRows";

const now = new Date(2026, 4, 27, 12, 0, 0); // local 27 May 2026
const ITEMS = [{ model_id: null, quantity: 2, unit_price: 25.5 }, { model_id: null, quantity: 1, unit_price: 10 }];
const template = (over: Partial<NewRecurringOrder> = {}): NewRecurringOrder => ({
  contactId: null, items: ITEMS, frequency: "monthly", startDate: "2026-05-20", autoInvoice: false, ...over,
});
const count = async (sql: string, params: (string | number)[]) => Number((await query(sql, params))[0].n);

describe.skipIf(!hostAvailable())(`recurring orders in the database (needs ${quorvaneBinary()})`, () => {
  beforeAll(() => {
    initI18n("pl");
  });
  useSuiteHost();

  it("creates a template with its contact name, the items marker and 3 days of notice, and refuses bad input", async () => {
    const account = await insertUser("rec-create");
    const contact = await insertContact(account, { company_name: "Hurtownia Nowak", contact_name: "Anna" });
    const made = await createRecurringOrder(account, template({ contactId: contact, notes: "co miesiąc" }), now);
    expect(made).toMatchObject({
      user_id: account, contact_id: contact, contact_name: "Hurtownia Nowak", status: "active", total_generated: 0,
      next_due_date: "2026-05-20", notify_days_before: 3, max_occurrences: null, order_id: null, auto_invoice: 0,
      notes: `co miesiąc\n<!--ITEMS:${JSON.stringify(ITEMS)}-->`,
    });
    expect((await auditRows(account, "recurring_orders")).map((r) => [r.record_id, r.operation])).toEqual([[made.id, "create"]]);

    const stranger = await insertContact(await insertUser("rec-stranger"));
    const bad: [Partial<NewRecurringOrder>, string][] = [
      [{ frequency: "daily" }, "orders.errors.frequencyInvalid"],
      [{ startDate: "2026-02-31" }, "Invalid date"],
      [{ notifyDaysBefore: 31 }, "orders.errors.notifyInvalid"],
      [{ maxOccurrences: 0 }, "orders.errors.maxInvalid"],
      [{ items: [{ model_id: null, quantity: 0, unit_price: 1 }] }, "orders.errors.itemQuantityInvalid"],
      [{ items: [{ model_id: null, quantity: 1, unit_price: Number.NaN }] }, "orders.errors.itemPriceInvalid"],
      [{ contactId: stranger }, "orders.errors.contactUnknown"],
      [{ items: [{ model_id: "no-such-model", quantity: 1, unit_price: 1 }] }, "orders.errors.modelUnknown"],
    ];
    for (const [over, message] of bad) await expect(createRecurringOrder(account, template(over), now)).rejects.toThrow(message);
    expect(await count("SELECT COUNT(*) AS n FROM recurring_orders WHERE user_id = ?", [account])).toBe(1);
    await expect(createRecurringOrder(await insertUser("rec-viewer", "viewer"), template(), now)).rejects.toThrow("common.notAllowed");
  });

  it("generates an order with its lines, advances the template and audits it as a generation", async () => {
    const account = await insertUser("rec-gen");
    const model = await insertModel(account, "Uchwyt");
    const items = [{ model_id: model, quantity: 2, unit_price: 25.5 }, { model_id: null, quantity: 1, unit_price: 10 }];
    const made = await createRecurringOrder(account, template({ items, startDate: "2026-01-31" }), now);
    const first = await generateFromRecurring(made.id, account, now);
    const second = await generateFromRecurring(made.id, account, now);
    const [order] = await query("SELECT user_id, order_number, customer_name, status, priority, total_amount, currency, notes FROM orders WHERE id = ?", [first]);
    expect(order).toEqual({
      user_id: account, order_number: "ZAM/001/2026", customer_name: "Klient cykliczny", status: "new", priority: "normal", total_amount: 61,
      currency: "PLN", notes: `Auto-generated from recurring order ${made.id}`,
    });
    // Generated orders draw from the counter an order typed in draws from.
    expect(await query("SELECT order_number FROM orders WHERE id = ?", [second])).toEqual([{ order_number: "ZAM/002/2026" }]);
    const named = await createRecurringOrder(account, template({ contactId: await insertContact(account, { contact_name: "Ewa Nowak" }) }), now);
    const namedOrder = await generateFromRecurring(named.id, account, now);
    expect(await query("SELECT customer_name, contact_id FROM orders WHERE id = ?", [namedOrder])).toEqual([{ customer_name: "Ewa Nowak", contact_id: named.contact_id }]);
    expect(await query("SELECT model_id, quantity, unit_price, position FROM order_items WHERE order_id = ? ORDER BY position", [first])).toEqual([
      { model_id: model, quantity: 2, unit_price: 25.5, position: 1 },
      { model_id: null, quantity: 1, unit_price: 10, position: 2 },
    ]);
    const after = await getRecurringOrder(made.id, account);
    expect(after).toMatchObject({ next_due_date: "2026-03-28", total_generated: 2, order_id: second, last_generated_at: now.toISOString() });
    expect((await getRecurringHistory(made.id, account)).map((h) => h.id).sort()).toEqual([first, second].sort());
    const audit = (await auditRows(account, "recurring_orders")).filter((r) => r.record_id === made.id && r.operation !== "create");
    expect(audit.map((r) => r.operation)).toEqual(["generate_next", "generate_next"]);
    expect(JSON.parse(audit.find((r) => r.changed_fields!.includes(first))!.changed_fields!)).toEqual([
      { field: "order_id", oldValue: null, newValue: first },
      { field: "next_due_date", oldValue: "2026-01-31", newValue: "2026-02-28" },
    ]);
  });

  it("stops at the maximum, refuses a paused template and leaves nothing behind when a line fails", async () => {
    const account = await insertUser("rec-stop");
    const limited = await createRecurringOrder(account, template({ maxOccurrences: 2 }), now);
    await generateFromRecurring(limited.id, account, now);
    await generateFromRecurring(limited.id, account, now);
    await expect(generateFromRecurring(limited.id, account, now)).rejects.toThrow(`Recurring order ${limited.id} reached max occurrences`);
    expect((await getRecurringOrder(limited.id, account))?.status).toBe("completed");
    expect(await count("SELECT COUNT(*) AS n FROM orders WHERE user_id = ?", [account])).toBe(2);

    const paused = await createRecurringOrder(account, template(), now);
    await pauseRecurringOrder(paused.id, account, now);
    await expect(generateFromRecurring(paused.id, account, now)).rejects.toThrow('Cannot generate from recurring order in "paused" status');
    await expect(pauseRecurringOrder(paused.id, account, now)).rejects.toThrow('Cannot pause recurring order in "paused" status.');
    await resumeRecurringOrder(paused.id, account, now);
    await expect(resumeRecurringOrder(paused.id, account, now)).rejects.toThrow('Cannot resume recurring order in "active" status.');
    await cancelRecurringOrder(paused.id, account, now);
    await cancelRecurringOrder(paused.id, account, now);
    expect((await getRecurringOrder(paused.id, account))?.status).toBe("cancelled");

    // a line whose model is gone fails its foreign key: no order, no line, template unchanged
    const broken = await createRecurringOrder(account, template(), now);
    await execute("UPDATE recurring_orders SET notes = ? WHERE id = ?", [
      '<!--ITEMS:[{"model_id":null,"quantity":1,"unit_price":5},{"model_id":"gone","quantity":1,"unit_price":5}]-->', broken.id,
    ]);
    const ordersBefore = await count("SELECT COUNT(*) AS n FROM orders WHERE user_id = ?", [account]);
    await expect(generateFromRecurring(broken.id, account, now)).rejects.toThrow(/FOREIGN KEY/i);
    expect(await count("SELECT COUNT(*) AS n FROM orders WHERE user_id = ?", [account])).toBe(ordersBefore);
    expect(await query("SELECT last_number FROM document_sequences WHERE user_id = ? AND doc_type = 'ORDER'", [account])).toEqual([{ last_number: ordersBefore }]);
    expect(await count("SELECT COUNT(*) AS n FROM order_items i JOIN orders o ON o.id = i.order_id WHERE o.user_id = ?", [account])).toBe(ordersBefore * 2);
    expect(await getRecurringOrder(broken.id, account)).toMatchObject({ total_generated: 0, next_due_date: "2026-05-20", order_id: null });
  });

  it.each<[string, number | null]>([["with a maximum of 1", 1], ["without a maximum", null]])(
    "makes one order per period of eight generations started together, %s",
    async (_label, maxOccurrences) => {
      const account = await insertUser(`rec-race-${maxOccurrences ?? "open"}`);
      const made = await createRecurringOrder(account, template({ maxOccurrences, startDate: "2026-05-20" }), now);
      // seven clicks and the daily run at once
      const results = await Promise.allSettled([
        ...Array.from({ length: 7 }, () => generateFromRecurring(made.id, account, now)),
        generateDueOrders(account, now),
      ]);
      const orders = (await query<{ id: string }>("SELECT id FROM orders WHERE user_id = ?", [account])).map((o) => o.id);
      const after = await getRecurringOrder(made.id, account);
      // every order moved the due date by one period, and each call that made one says so
      let due = "2026-05-20";
      for (let i = 0; i < orders.length; i++) due = computeNextDueDate(due, "monthly");
      expect(after).toMatchObject({ total_generated: orders.length, next_due_date: due });
      const reported = results.flatMap((r) => (r.status !== "fulfilled" ? [] : typeof r.value === "string" ? [r.value] : r.value.map((e) => e.order_id)));
      expect(reported.sort()).toEqual([...orders].sort());
      for (const r of results) {
        if (r.status === "rejected") expect(String(r.reason)).toMatch(/was generated or changed meanwhile; no order was generated|reached max occurrences/);
      }
      if (maxOccurrences === 1) expect(orders).toHaveLength(1);
    },
  );

  it("treats another account's template as not found everywhere", async () => {
    const owner = await insertUser("rec-owner");
    const theirs = await createRecurringOrder(owner, template(), now);
    await generateFromRecurring(theirs.id, owner, now);
    const intruder = await insertUser("rec-intruder");
    expect(await getRecurringOrder(theirs.id, intruder)).toBeNull();
    for (const call of [generateFromRecurring, pauseRecurringOrder, resumeRecurringOrder, cancelRecurringOrder]) {
      await expect(call(theirs.id, intruder, now)).rejects.toThrow(`Recurring order ${theirs.id} not found`);
    }
    expect(await getRecurringHistory(theirs.id, intruder)).toEqual([]);
    // the id is matched as text: wildcards of a pattern match nothing
    for (const pattern of ["%", "_", "%recurring%"]) expect(await getRecurringHistory(pattern, owner)).toEqual([]);
    expect(await getRecurringHistory(theirs.id, owner)).toHaveLength(1);
    expect(await listRecurringOrders(intruder)).toEqual([]);
    expect(await getRecurringOrder(theirs.id, owner)).toMatchObject({ status: "active", total_generated: 1 });
  });

  it("generates each due template with items once, skipping empty, future and paused ones", async () => {
    const account = await insertUser("rec-due");
    const due = await createRecurringOrder(account, template({ startDate: "2026-05-01", frequency: "weekly" }), now);
    const today = await createRecurringOrder(account, template({ startDate: "2026-05-27" }), now);
    await createRecurringOrder(account, template({ startDate: "2026-05-01", items: [] }), now);
    await createRecurringOrder(account, template({ startDate: "2026-05-28" }), now);
    const paused = await createRecurringOrder(account, template({ startDate: "2026-05-01" }), now);
    await pauseRecurringOrder(paused.id, account, now);
    const entries = await generateDueOrders(account, now);
    expect(entries.map((e) => [e.recurring_order_id, e.items_count, e.total_value])).toEqual([[due.id, 2, 61], [today.id, 2, 61]]);
    expect((await getRecurringOrder(due.id, account))?.next_due_date).toBe("2026-05-08");
    // the daily run audits each generation as the button does
    const generated = (await auditRows(account, "recurring_orders")).filter((r) => r.record_id === due.id || r.record_id === today.id);
    expect(generated.filter((r) => r.operation !== "create").map((r) => [r.record_id, r.operation, JSON.parse(r.changed_fields!)[1]])).toEqual(
      [[due.id, "generate_next", { field: "next_due_date", oldValue: "2026-05-01", newValue: "2026-05-08" }],
        [today.id, "generate_next", { field: "next_due_date", oldValue: "2026-05-27", newValue: "2026-06-27" }]].sort((a, b) => (String(a[0]) < String(b[0]) ? -1 : 1)),
    );
  });

  it("lists upcoming templates with overdue ones and forecasts the flat monthly revenue", async () => {
    const account = await insertUser("rec-forecast");
    const overdue = await createRecurringOrder(account, template({ frequency: "weekly", startDate: "2026-04-01" }), now);
    const soon = await createRecurringOrder(account, template({ frequency: "biweekly", startDate: "2026-06-03" }), now);
    await createRecurringOrder(account, template({ frequency: "quarterly", startDate: "2026-06-04" }), now);
    await createRecurringOrder(account, template({ frequency: "custom", intervalDays: 45, startDate: "2026-07-01" }), now);
    expect((await getUpcomingRecurring(7, account, now)).map((r) => r.id)).toEqual([overdue.id, soon.id]);

    const months = await forecastRecurringRevenue(account, 6, now);
    // weekly 244.00 + biweekly 122.00 + quarterly 20.33 + every 45 days 40.67
    expect(months).toEqual(["2026-05", "2026-06", "2026-07", "2026-08", "2026-09", "2026-10"].map((month) => ({ month, revenue: 427 })));
    // a custom template without an interval is generated every 30 days: once a month, 61.00
    const single: [string, number | null, number][] = [
      ["weekly", null, 244], ["biweekly", null, 122], ["quarterly", null, 20.33], ["custom", 45, 40.67], ["custom", null, 61],
    ];
    for (const [frequency, intervalDays, revenue] of single) {
      const one = await insertUser(`rec-f-${frequency}-${intervalDays ?? "none"}`);
      await createRecurringOrder(one, template({ frequency, intervalDays }), now);
      expect((await forecastRecurringRevenue(one, 1, now))[0].revenue).toBe(revenue);
    }
  });

  it("counts today by the local calendar date, not the UTC one", async () => {
    const zone = process.env.TZ;
    process.env.TZ = "Pacific/Kiritimati"; // UTC+14: 12:00 UTC on 27 May is 02:00 on 28 May there
    try {
      const instant = new Date("2026-05-27T12:00:00Z");
      expect(instant.getDate()).toBe(28);
      const account = await insertUser("rec-zone");
      const local = await createRecurringOrder(account, template({ startDate: "2026-05-28" }), instant);
      expect((await generateDueOrders(account, instant)).map((e) => e.recurring_order_id)).toEqual([local.id]);
      expect((await getUpcomingRecurring(0, account, instant)).map((r) => r.id)).toEqual([]);
      expect((await forecastRecurringRevenue(account, 1, new Date("2026-05-31T12:00:00Z")))[0].month).toBe("2026-06");
    } finally {
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    }
  });
});
