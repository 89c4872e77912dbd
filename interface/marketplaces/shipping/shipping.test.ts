// Shipping on a real database through the core's placeholder label command:
// the rules' tables, a label and a batch, and the cost report of the account.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { auditSettled } from "../../shell/audit";
import { execute, query } from "../../shell/data/db";
import { PermissionDeniedError } from "../../shell/permissions/permissions";
import { hostAvailable, quorvaneBinary } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { SORTED_TEXTS, createdAt, expectPagesAsOrderBy } from "../../shell/testing/headerSortCases";
import { planOf, statementsOf, withAndWithoutStatistics } from "../../shell/testing/queryPlans";
import { freshAccountPerTest } from "../testing/freshAccount";
import { createBatchShippingLabels, createShippingLabel, getShippingCostReport, searchParcelLockers } from "./shipping";
import { SHIPPING_ORDER, addressOf, pageShippingOrders, searchShippingCustomers, type ShippingOrderRow } from "./shippingQueries";
import { buildTrackingUrl, summarizeShippingCosts, validateShippingAddress } from "./shippingRules";
import { NEW_CONTACT_FORM, saveContact } from "../../sales/contacts";

describe("shipping rules", () => {
  it.each([
    ["complete", { name: "Jan", street: "Długa 1", postalCode: "00-001", city: "Gdańsk" }, []],
    ["a street of blanks", { name: "Jan", street: "   ", postalCode: "00-001", city: "Gdańsk" }, ["street"]],
    ["nothing but a name", { name: "Jan" }, ["street", "postalCode", "city"]],
    ["a name that is no text", { name: 7, street: "a", postalCode: "b", city: "c" }, ["name"]],
  ])("an address %s", (_name, address, missing) => {
    expect(validateShippingAddress(address)).toEqual({ valid: missing.length === 0, missingFields: missing });
  });

  it("takes a contact without a country as Polska, and checks it never", () => {
    const row = { customer_name: "Jan", contact_street: null, contact_city: "Gdańsk", contact_postal_code: "80-001", contact_phone: null, contact_country: null } as ShippingOrderRow;
    expect(addressOf(row)).toEqual({ name: "Jan", street: "", city: "Gdańsk", postalCode: "80-001", country: "Polska" });
    expect(validateShippingAddress(addressOf(row)).missingFields).toEqual(["street"]);
  });

  it.each([
    ["dpd", "STUB-4f1c2a9b", "https://tracktrace.dpd.com.pl/parcelDetails?p1=STUB-4f1c2a9b"],
    ["inpost", "A&B#1 2", "https://inpost.pl/sledzenie-przesylek?number=A%26B%231%202"],
    ["poczta_polska", "x?y=z", "https://emonitoring.poczta-polska.pl/?numer=x%3Fy%3Dz"],
  ] as const)("the %s page for %s", (carrier, number, url) => {
    const built = buildTrackingUrl(carrier, number);
    expect(built).toBe(url);
    expect([...new URL(built).searchParams.values()]).toEqual([number]);
  });

  it.each([
    ["half cents round up on the decimal value", [{ carrier: "inpost", cost: 1.005 }], [["inpost", 1, 1.01]], 1.01],
    ["float sums stay on the cent", [{ carrier: "dpd", cost: 0.1 }, { carrier: "dpd", cost: 0.2 }, { carrier: "dhl", cost: 0.7 }], [["dpd", 2, 0.3], ["dhl", 1, 0.7]], 1],
    ["NULL costs count 0", [{ carrier: "dhl", cost: null }, { carrier: "dhl", cost: null }], [["dhl", 2, 0]], 0],
    ["no labels", [], [], 0],
  ])("%s", (_name, rows, carriers, total) => {
    const summary = summarizeShippingCosts(rows);
    expect(summary.byCarrier.map((c) => [c.carrier, c.count, c.totalCost])).toEqual(carriers);
    expect(summary).toMatchObject({ totalCost: total, labelCount: rows.length });
  });
});

describe.skipIf(!hostAvailable())(`shipping labels (needs ${quorvaneBinary()})`, () => {
  const accountOf = freshAccountPerTest("sh");
  let user: string;
  beforeEach(() => {
    user = accountOf();
  });
  // The audit entries of the labels are written before the host stops.
  afterEach(() => auditSettled());
  const addOrder = async (owner: string, fields: { id?: string; customer?: string; createdAt?: string } = {}) => {
    const id = fields.id ?? uuidv4();
    await execute("INSERT INTO orders (id, user_id, customer_name, created_at) VALUES (?, ?, ?, ?)", [id, owner, fields.customer ?? "Jan", fields.createdAt ?? "2026-05-01 10:00:00"]);
    return id;
  };
  const addLabel = (owner: string, order: string, carrier: string, cost: number | null, createdAt: string, status: string | null = "created") =>
    execute("INSERT INTO shipping_labels (id, user_id, order_id, carrier, cost, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)", [uuidv4(), owner, order, carrier, cost, status, createdAt]);

  it("makes a label from the order id with no location, and lists the order once with its newest label", async () => {
    const order = await addOrder(user, { id: "4f1c2a9b-1111-4222-8333-444455556666" });
    const label = await createShippingLabel(user, order, "dpd");
    expect(label).toMatchObject({ orderId: order, carrier: "dpd", trackingNumber: "STUB-4f1c2a9b", labelPdfPath: null, cost: null });
    expect(await query("SELECT tracking_number, label_pdf_path, cost, status, paczkomat_id FROM shipping_labels WHERE order_id = ?", [order])).toEqual([
      { tracking_number: "STUB-4f1c2a9b", label_pdf_path: null, cost: null, status: "created", paczkomat_id: null },
    ]);
    await createShippingLabel(user, order, "inpost", { paczkomatId: "KRA01M" });
    await addLabel(user, order, "dhl", 1, "2099-01-01 00:00:00", "error");
    const { rows, total } = await pageShippingOrders(user, "", 1, 50);
    expect(total).toBe(1);
    expect(rows[0]).toMatchObject({ id: order, carrier: "inpost", tracking_number: "STUB-4f1c2a9b", label_created: 1 });
    expect((await pageShippingOrders(user, "stub-4F1C", 1, 50)).total).toBe(1);
    expect((await pageShippingOrders(user, "other", 1, 50)).total).toBe(0);
  });

  it("searches every order of the account in any letter case, sorts them all, and names customers as the user types", async () => {
    const other = await insertUser(`sq${Math.random().toString(36).slice(2, 10)}`);
    const oldest = await addOrder(user, { customer: "ŁUKASZ Żak", createdAt: "2020-01-01 00:00:00" });
    for (let i = 0; i < 55; i++) await addOrder(user, { customer: `Sklep ${i}`, createdAt: `2026-05-01T10:00:${String(i).padStart(2, "0")}.000Z` });
    await addOrder(other, { customer: "Łukasz Obcy" });
    const first = await pageShippingOrders(user, "", 1, 50);
    expect([first.total, first.rows.some((r) => r.id === oldest)]).toEqual([56, false]);
    const found = await pageShippingOrders(user, "łukasz", 1, 50);
    expect([found.total, found.rows.map((r) => r.id)]).toEqual([1, [oldest]]);
    expect((await pageShippingOrders(user, "SKLEP", 2, 50)).rows.map((r) => r.customer_name)).toEqual(["Sklep 4", "Sklep 3", "Sklep 2", "Sklep 1", "Sklep 0"]);
    // Ł before S, as Polish orders them (by code point it would follow every S).
    expect((await pageShippingOrders(user, "", 1, 1, { key: "customer_name", direction: "asc", language: "pl" })).rows[0].id).toBe(oldest);
    expect((await pageShippingOrders(user, "", 1, 1, { key: "created_at", direction: "asc" })).rows[0].id).toBe(oldest);
    expect(await searchShippingCustomers(user, "żak")).toEqual(["ŁUKASZ Żak"]);
    expect(await searchShippingCustomers(user, "")).toHaveLength(50);
    expect((await searchShippingCustomers(user, "sklep 5")).sort()).toEqual(["Sklep 5", "Sklep 50", "Sklep 51", "Sklep 52", "Sklep 53", "Sklep 54"]);
  });

  it("sorts by number and customer in the order of the one ORDER BY, along the account's index of each in the language's collation", async () => {
    const other = await insertUser(`sq${Math.random().toString(36).slice(2, 10)}`);
    for (const i of SORTED_TEXTS.keys()) {
      // an order without a number shows (and sorts by) the start of its id
      const number = SORTED_TEXTS[(i + 5) % SORTED_TEXTS.length];
      await execute("INSERT INTO orders (id, user_id, order_number, customer_name, created_at) VALUES (?, ?, ?, ?, ?)",
        [`${"ŁSZ".charAt(i % 3)}${i}-${uuidv4()}`, user, number, SORTED_TEXTS[i] ?? "", createdAt(i)]);
    }
    await addOrder(other, { customer: "Ąbc obcy" });
    const keys = ["order_number", "customer_name"];
    await expectPagesAsOrderBy(keys, SHIPPING_ORDER, "SELECT o.id FROM orders o WHERE o.user_id = ?", [user],
      async (sort, page, size) => (await pageShippingOrders(user, "", page, size, sort)).rows.map((r) => r.id));

    // The orders along the account's index of the column, in either direction; no sort of them all
    // (each order's newest label is looked up among its own few).
    const indexes: Record<string, string> = { order_number: "number", customer_name: "customer" };
    await withAndWithoutStatistics(async (statistics) => {
      for (const key of keys) {
        for (const [language, direction] of [["pl", "asc"], ["en", "desc"]] as const) {
          const sent = await statementsOf(() => pageShippingOrders(user, "", 2, 50, { key, direction, language }));
          const steps = (await Promise.all(sent.map(([sql, params]) => planOf(sql, params)))).flat();
          const what = `${key} ${language} ${direction}, statistics: ${statistics}\n${steps.join("\n")}`;
          expect(steps.filter((d) => /^SCAN o\b/.test(d)), what).toEqual([]);
          expect(steps.filter((d) => d === "USE TEMP B-TREE FOR ORDER BY").length, what).toBe(steps.filter((d) => d.startsWith("CORRELATED SCALAR SUBQUERY")).length);
          expect(steps.some((d) => d.startsWith(`SEARCH o USING INDEX idx_orders_user_${indexes[key]}_${language} `)), what).toBe(true);
        }
      }
    });
  });

  it("finds complete the address of a contact made in the contact form", async () => {
    const contact = await saveContact(user, null, { ...NEW_CONTACT_FORM, company_name: "Pracownia", street: "Długa 1", postal_code: "80-001", city: "Gdańsk" });
    const order = await addOrder(user, { customer: "Pracownia" });
    await execute("UPDATE orders SET contact_id = ? WHERE id = ?", [contact, order]);
    const [row] = (await pageShippingOrders(user, "", 1, 50)).rows.filter((r) => r.id === order);
    expect(validateShippingAddress(addressOf(row))).toEqual({ valid: true, missingFields: [] });
  });

  it("refuses an order of another account, and a viewer, before the command", async () => {
    const other = await insertUser(`so${Math.random().toString(36).slice(2, 10)}`, "viewer");
    const theirs = await addOrder(other);
    await expect(createShippingLabel(user, theirs, "dpd")).rejects.toThrow("Order not found");
    await expect(createShippingLabel(other, theirs, "dpd")).rejects.toBeInstanceOf(PermissionDeniedError);
    await expect(createShippingLabel(user, await addOrder(user), "ups")).rejects.toThrow("Unknown carrier: ups");
    expect(await query("SELECT id FROM shipping_labels WHERE order_id = ?", [theirs])).toEqual([]);
  });

  it("labels the first 100 of 150 selected, recording a failure and going on", async () => {
    const ids: string[] = [];
    for (let i = 0; i < 150; i++) ids.push(await addOrder(user));
    ids[3] = "no-such-order";
    const batch = await createBatchShippingLabels(user, ids, "inpost");
    expect(batch).toMatchObject({ total: 100, successful: 99, failed: 1 });
    expect(batch.results[3]).toEqual({ orderId: "no-such-order", success: false, error: "Order not found" });
    expect(await query("SELECT COUNT(*) AS n FROM shipping_labels WHERE user_id = ?", [user])).toEqual([{ n: 99 }]);
  });

  it("reports the account's labels by carrier, customer and dates with the last day whole, errors left out", async () => {
    const other = await insertUser(`sr${Math.random().toString(36).slice(2, 10)}`);
    const anna = await addOrder(user, { customer: "Anna Nowak" });
    const jan = await addOrder(user, { customer: "Jan Kowalski" });
    await addLabel(user, anna, "inpost", 10.5, "2026-05-01 00:00:00");
    await addLabel(user, anna, "inpost", 4.25, "2026-05-31T23:59:59.000Z");
    await addLabel(user, jan, "inpost", 3, "2026-06-01 00:00:00");
    await addLabel(user, jan, "inpost", 99, "2026-05-10 00:00:00", "error");
    await addLabel(user, jan, "dpd", null, "2026-05-10 00:00:00");
    await addLabel(other, await addOrder(other), "inpost", 50, "2026-05-10 00:00:00");
    const may = await getShippingCostReport(user, { carrier: "inpost", dateFrom: "2026-05-01", dateTo: "2026-05-31" });
    expect(may).toEqual({ totalCost: 14.75, byCarrier: [{ carrier: "inpost", count: 2, totalCost: 14.75 }], labelCount: 2 });
    expect(await getShippingCostReport(user, { customerName: "Kowal" })).toEqual({
      totalCost: 3, byCarrier: [{ carrier: "dpd", count: 1, totalCost: 0 }, { carrier: "inpost", count: 1, totalCost: 3 }], labelCount: 2,
    });
  });

  it("finds no parcel lockers: the core has no search", async () => {
    expect(await searchParcelLockers("Kraków")).toEqual([]);
  });
});
