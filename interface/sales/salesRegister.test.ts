import { describe, expect, it } from "vitest";
import { execute, query } from "../shell/data";
import { hostAvailable, quorvaneBinary } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { sortRows } from "../shell/table/sortRows";
import { deleteSale, listSales, saleFigures, saleMargin, saveSale, type SaleRow } from "./salesRegister";
import { matchesSearch } from "../shell/input";
import { auditRows, insertModel, useSuiteHost } from "./testing/salesRows";

describe("sale figures", () => {
  it.each([
    ["3 × 25.00 at cost 30.00, VAT 23", [3, 25, 30, 23], { total_price: 75, profit: 45, net_price: 60.98, vat_amount: 14.02, gross_price: 75, margin_percent: 60 }],
    ["VAT 8 and a loss", [2, 10.1, 30, 8], { total_price: 20.2, profit: -9.8, net_price: 18.7, vat_amount: 1.5, gross_price: 20.2, margin_percent: -48.51 }],
    ["free of charge", [4, 0, 12, 23], { total_price: 0, profit: -12, net_price: 0, vat_amount: 0, gross_price: 0, margin_percent: 0 }],
    ["no float noise in the total", [3, 25.1, 0, 0], { total_price: 75.3, profit: 75.3, net_price: 75.3, vat_amount: 0, gross_price: 75.3, margin_percent: 100 }],
  ] as const)("%s", (_name, [q, price, cost, vat], expected) => {
    expect(saleFigures(q, price, cost, vat)).toEqual(expected);
  });
});

describe.skipIf(!hostAvailable())(`sales register in the database (needs ${quorvaneBinary()})`, () => {
  useSuiteHost();

  async function sale(account: string, id: string, fields: Record<string, string | number | null>): Promise<void> {
    const keys = Object.keys(fields);
    await execute(`INSERT INTO sales (id, user_id, ${keys.join(", ")}) VALUES (?, ?, ${keys.map(() => "?").join(", ")})`, [id, account, ...Object.values(fields)]);
  }

  it("recomputes the figures of an edited sale with its VAT rate and audits the change", async () => {
    const account = await insertUser("sale-edit");
    await sale(account, "sale-1", {
      quantity: 3, unit_price: 20, total_price: 60, unit_cost: 10, total_cost: 30, profit: 30, vat_rate: 23, net_price: 48.78,
      vat_amount: 11.22, gross_price: 60, margin_percent: 50, customer_name: "Stary", channel: "Allegro", sold_at: "2026-05-01T10:00:00.000Z",
    });
    await saveSale(account, "sale-1", { customer_name: "Nowy", channel: "", unit_price: "25,00", notes: "korekta", currency: "EUR" });
    const [row] = await query<SaleRow>("SELECT * FROM sales WHERE id = 'sale-1'");
    expect(row).toMatchObject({
      customer_name: "Nowy", channel: null, unit_price: 25, total_price: 75, profit: 45, net_price: 60.98, vat_amount: 14.02, gross_price: 75,
      margin_percent: 60, notes: "korekta", currency: "EUR", quantity: 3, total_cost: 30, unit_cost: 10, vat_rate: 23, sold_at: "2026-05-01T10:00:00.000Z",
    });
    expect(saleMargin(row)).toBe(60);
    const [audit] = await auditRows(account, "sales");
    expect([audit.record_id, audit.operation, JSON.parse(audit.changed_fields!)]).toEqual(["sale-1", "update", [
      { field: "unit_price", oldValue: "20", newValue: "25" },
      { field: "customer_name", oldValue: "Stary", newValue: "Nowy" },
      { field: "currency", oldValue: "PLN", newValue: "EUR" },
    ]]);

    for (const price of ["abc", "", "-1"]) {
      await expect(saveSale(account, "sale-1", { customer_name: "X", channel: "", unit_price: price, notes: "", currency: "PLN" })).rejects.toThrow("sales.errors.unitPriceInvalid");
    }
    const intruder = await insertUser("sale-intruder");
    await expect(saveSale(intruder, "sale-1", { customer_name: "X", channel: "", unit_price: 1, notes: "", currency: "PLN" })).rejects.toThrow("sales.errors.notFound");
    await expect(deleteSale(intruder, "sale-1")).rejects.toThrow("sales.errors.notFound");
    expect((await query("SELECT unit_price FROM sales WHERE id = 'sale-1'"))[0].unit_price).toBe(25);
  });

  it("pages newest sale first across both stored time forms, with the model's name, and deletes with an audit entry", async () => {
    const account = await insertUser("sale-list");
    const model = await insertModel(account, "Wazon");
    await sale(account, "s-old", { sold_at: "2026-05-02 09:00:00", model_id: model, customer_name: "A", total_price: 0, profit: 0 });
    await sale(account, "s-new", { sold_at: "2026-05-02T10:00:00.000Z", customer_name: "B", channel: "B2B" });
    await sale(account, "s-newest", { sold_at: "2026-05-02 11:00:00", customer_name: "C" });
    const first = await listSales(account, 1, 2);
    expect([first.total, first.rows.map((r) => r.id)]).toEqual([3, ["s-newest", "s-new"]]);
    const second = await listSales(account, 2, 2);
    expect(second.rows.map((r) => [r.id, r.model_name])).toEqual([["s-old", "Wazon"]]);
    expect(saleMargin(second.rows[0])).toBeNull();
    expect((await listSales(account, 1, 2, { search: "b2b" })).rows.map((r) => r.id)).toEqual(["s-new"]);
    expect((await listSales(account, 1, 2, { search: "wazon" })).rows.map((r) => r.id)).toEqual(["s-old"]);

    await deleteSale(account, "s-old");
    expect((await listSales(account, 1, 50)).total).toBe(2);
    expect((await auditRows(account, "sales")).map((r) => [r.record_id, r.operation])).toEqual([["s-old", "delete"]]);
    await expect(deleteSale(await insertUser("sale-viewer", "viewer"), "s-new")).rejects.toThrow("common.notAllowed");
  });

  it("searches every sale of the account, not the page, finding exactly what the page's rule keeps, and sorts the whole list", async () => {
    const account = await insertUser("sale-search");
    const others = await insertUser("sale-search-other");
    const models = [await insertModel(account, "Größe Tasse"), await insertModel(account, "ŁÓDŹ wazon"), null];
    const customers = ["Łódź Sp. z o.o.", "STRASSE GmbH", "żółw", null];
    const channels = ["Allegro", "B2B", null];
    for (let i = 0; i < 24; i++) {
      await sale(account, `ss-${i}`, {
        sold_at: `2026-04-${String(1 + i).padStart(2, "0")}${i % 2 ? " 08:00:00" : "T08:00:00.000Z"}`, model_id: models[i % 3],
        customer_name: customers[i % 4], channel: channels[i % 3], quantity: 1 + ((i * 7) % 5), total_price: i % 5 ? 10 + i : 0, profit: i - 8,
      });
    }
    await sale(others, "ss-foreign", { customer_name: "Łódź", sold_at: "2026-04-30 08:00:00" });
    const all = (await listSales(account, 1, 100)).rows;
    expect(all.map((r) => r.id)).toEqual(Array.from({ length: 24 }, (_, i) => `ss-${23 - i}`));
    const byRule = (text: string) => all.filter((r) => matchesSearch([r.model_name, r.customer_name, r.channel], text)).map((r) => r.id);
    for (const text of ["łódź", "ŁÓDŹ", "Größe", "GRÖSSE", "größe tasse", "strasse", "ŻÓŁ", " b2b ", "allegro", "z o.o", "e", "%", "nic", "   "]) {
      const found = await listSales(account, 1, 100, { search: text });
      expect({ text, ids: found.rows.map((r) => r.id), total: found.total }).toEqual({ text, ids: byRule(text), total: byRule(text).length });
    }
    // The oldest sale matching lies beyond the first page of the list and of the search.
    expect((await listSales(account, 1, 5)).rows.map((r) => r.id)).not.toContain("ss-0");
    const far = await listSales(account, 2, 5, { search: "łÓdŹ sp" });
    expect([far.total, far.rows.map((r) => r.id)]).toEqual([6, ["ss-0"]]);

    const sorted = async (key: string, direction: "asc" | "desc") => {
      const ids = [];
      for (let page = 1; page <= 3; page++) ids.push(...(await listSales(account, page, 10, { sort: { key, direction } })).rows.map((r) => r.id));
      return ids;
    };
    for (const [key, value] of [
      ["quantity", (r: (typeof all)[number]) => r.quantity], ["sold_at", (r: (typeof all)[number]) => r.sold_at.slice(0, 10)],
      ["margin", (r: (typeof all)[number]) => saleMargin(r)],
    ] as const) {
      for (const direction of ["asc", "desc"] as const) expect({ key, direction, ids: await sorted(key, direction) }).toEqual({ key, direction, ids: sortRows(all, value, direction).map((r) => r.id) });
    }

    // A sale that points at another account's model shows no model, and is not found by that model's name.
    await sale(account, "ss-alien-model", { model_id: await insertModel(others, "Obcy model"), sold_at: "2026-04-30 09:00:00" });
    expect((await listSales(account, 1, 1)).rows.map((r) => [r.id, r.model_name])).toEqual([["ss-alien-model", null]]);
    expect((await listSales(account, 1, 10, { search: "obcy" })).total).toBe(0);
  });
});
