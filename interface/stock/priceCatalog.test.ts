import { beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute } from "../shell/data/db";
import { insertUser } from "../shell/testing/testDb";
import { useSuiteHost } from "../sales/testing/salesRows";
import { catalogCategoryNames, catalogCurrency, listCatalog, listCatalogPage, priceListHtml, priceListSheetRows, shownPrice, type CatalogRow } from "./priceCatalog";
import { sortRows } from "../shell/table/sortRows";
import { listPriceHistory, priceChangeText, priceDirection } from "./priceHistory";

const row = (patch: Partial<CatalogRow>): CatalogRow => ({
  id: "m1", name: "Vase", sku: null, category: null, default_price: 40, min_price: 0, catalog_price: 0, stock_qty: 0, ...patch,
});
const now = new Date("2026-06-10T12:00:00Z");
const pln = { code: "PLN", rate: 1, rateDate: null, missingRate: false };

describe("printed price list and sheet", () => {
  it("prints names literally, falls back to the default price, and marks stock", () => {
    const html = priceListHtml([row({ name: "<b>Bold</b> & 'co'", sku: "SK<1>", stock_qty: 3 }), row({ id: "m2", name: "Cup", catalog_price: 12.5, min_price: 10 })], "pl", pln, now);
    expect(html).toContain("<strong>&lt;b&gt;Bold&lt;/b&gt; &amp; &#39;co&#39;</strong>");
    expect(html).not.toContain("<b>Bold");
    expect(html).toContain("SK&lt;1&gt;");
    expect(html).toMatch(/<td><strong>40,00\s*zł<\/strong><\/td><td>✓ 3<\/td>/);
    expect(html).toMatch(/<td>10,00\s*zł<\/td><td><strong>12,50\s*zł<\/strong><\/td><td>—<\/td>/);
    expect(html).toContain("Cennik produktów");
    expect(html).toContain("| 2 pozycji");
  });

  it.each([
    ["pl", "Cennik produktów", "CENNIK PRODUKTÓW — Quorvane", "Nazwa"],
    ["de", "Product Price List", "PRODUCT PRICE LIST — Quorvane", "Name"],
    ["en", "Product Price List", "PRODUCT PRICE LIST — Quorvane", "Name"],
  ])("in %s the list and sheet use their texts", (language, heading, sheetTitle, firstColumn) => {
    expect(priceListHtml([row({})], language, pln, now)).toContain(`<h1>${heading}</h1>`);
    const sheet = priceListSheetRows([row({})], language, now);
    expect(sheet[0]).toEqual([sheetTitle]);
    expect(sheet[2]).toEqual([]);
    expect(sheet[3][0]).toBe(firstColumn);
  });

  it("the sheet leaves a missing catalogue price empty while the table shows the default one", () => {
    const r = row({ min_price: 0, catalog_price: 0, default_price: 40, stock_qty: 2 });
    expect(priceListSheetRows([r], "en", now)[4]).toEqual(["Vase", "", "", "", "", 40, 2]);
    expect(shownPrice(r)).toBe(40);
  });

  it("amounts in EUR are the PLN prices at the stored rate", () => {
    const html = priceListHtml([row({ default_price: 42.7 })], "en", { code: "EUR", rate: 4.27, rateDate: "2026-06-09", missingRate: false }, now);
    expect(html).toContain("€10.00");
  });
});

describe("price history figures", () => {
  it.each([
    [80, 100, "up", "+25,0 %"],
    [100, 80, "down", "-20,0 %"],
    [null, 50, "flat", null],
    [0, 50, "up", null],
    [30, 30, "flat", "0,0 %"],
  ])("from %o to %o", (oldValue, newValue, direction, text) => {
    expect(priceDirection({ old_value: oldValue, new_value: newValue })).toBe(direction);
    expect(priceChangeText({ old_value: oldValue, new_value: newValue }, "pl")).toBe(text);
  });
});

describe("catalogue over a real database", () => {
  useSuiteHost();
  let account: string;
  let other: string;
  beforeAll(async () => {
    account = await insertUser(`cat-${uuidv4()}`);
    other = await insertUser(`cat-other-${uuidv4()}`);
  });

  it("counts only the account's own stock rows and keeps categories in order", async () => {
    const model = uuidv4();
    await execute("INSERT INTO models (id, user_id, name, category) VALUES (?, ?, 'Lamp', 'Light'), (?, ?, 'Axe', NULL)", [model, account, uuidv4(), account]);
    await execute("INSERT INTO stock (id, user_id, model_id, quantity) VALUES (?, ?, ?, 4)", [uuidv4(), account, model]);
    // A row of another account naming the same model must not count.
    await execute("INSERT INTO stock (id, user_id, model_id, quantity) VALUES (?, ?, ?, 9)", [uuidv4(), other, model]);
    const rows = await listCatalog(account);
    expect(rows.map((r) => [r.name, r.stock_qty])).toEqual([["Lamp", 4], ["Axe", 0]]);
  });

  it("filters by exact category, then by name or SKU, over every model, a page at a time", async () => {
    const owner = await insertUser(`cat-filter-${uuidv4()}`);
    for (const [name, sku, category] of [["Vase", null, "Home"], ["Hook", "VAS-2", "Homeware"], ["vase mini", null, "Home"], ["Łódka", null, "Zabawki"]]) {
      await execute("INSERT INTO models (id, user_id, name, sku, category) VALUES (?, ?, ?, ?, ?)", [uuidv4(), owner, name, sku, category]);
    }
    const names = async (category: string, search: string) => (await listCatalog(owner, { category, search })).map((r) => r.name);
    expect(await names("Home", "VASE")).toEqual(["Vase", "vase mini"]);
    expect(await names("", "vas")).toEqual(["Vase", "vase mini", "Hook"]);
    expect(await names("", "ŁÓD")).toEqual(["Łódka"]);
    const first = await listCatalogPage(owner, {}, 1, 3);
    expect([first.total, first.rows.map((r) => r.name)]).toEqual([4, ["Vase", "vase mini", "Hook"]]);
    expect((await listCatalogPage(owner, {}, 2, 3)).rows.map((r) => r.name)).toEqual(["Łódka"]);
    expect((await listCatalogPage(owner, { search: "vas" }, 1, 2)).total).toBe(3);
    expect(await catalogCategoryNames(owner)).toEqual(["Home", "Homeware", "Zabawki"]);
  });

  it("sorts every model by the price shown (the catalogue's, else the default) and by stock, a page at a time", async () => {
    const owner = await insertUser(`cat-sort-${uuidv4()}`);
    const prices = [[10, 0, 0], [5, 30, 2], [20, 0, 7], [1, 15, 0], [8, 0, 2]];
    for (const [i, [fallback, catalogue, stock]] of prices.entries()) {
      const id = uuidv4();
      await execute("INSERT INTO models (id, user_id, name, default_price, catalog_price) VALUES (?, ?, ?, ?, ?)", [id, owner, `M${i}`, fallback, catalogue]);
      if (stock) await execute("INSERT INTO stock (id, user_id, model_id, quantity) VALUES (?, ?, ?, ?)", [uuidv4(), owner, id, stock]);
    }
    const all = await listCatalog(owner);
    for (const [key, value] of [["catalog_price", shownPrice], ["stock_qty", (r: CatalogRow) => r.stock_qty]] as const) {
      const names = [];
      for (let page = 1; page <= 3; page++) names.push(...(await listCatalogPage(owner, {}, page, 2, { key, direction: "desc" })).rows.map((r) => r.name));
      expect(names).toEqual(sortRows(all, value, "desc").map((r) => r.name));
    }
  });

  it("converts at the newest stored rate, and keeps PLN and says so without one", async () => {
    await execute("INSERT INTO fx_rates (id, table_code, currency_code, rate_date, rate_mid) VALUES (?, 'A', 'EUR', '2026-06-09', 4.25)", [uuidv4()]);
    expect(await catalogCurrency("EUR", now)).toEqual({ code: "EUR", rate: 4.25, rateDate: "2026-06-09", missingRate: false });
    expect(await catalogCurrency("CHF", now)).toEqual({ code: "PLN", rate: 1, rateDate: null, missingRate: true });
  });

  it("lists the account's history with current names, newest first", async () => {
    const filament = uuidv4();
    await execute("INSERT INTO filaments (id, user_id, name) VALUES (?, ?, 'PLA Black')", [filament, account]);
    await execute("INSERT INTO price_history (id, user_id, entity_type, entity_id, field_name, old_value, new_value, changed_at) VALUES (?, ?, 'filament', ?, 'purchase_price', 80, 100, '2026-05-01 10:00:00')", [uuidv4(), account, filament]);
    await execute("INSERT INTO price_history (id, user_id, entity_type, entity_id, field_name, old_value, new_value, changed_at) VALUES (?, ?, 'model', 'gone-model', 'default_price', 10, 12, '2026-05-02T09:00:00Z')", [uuidv4(), account]);
    await execute("INSERT INTO price_history (id, user_id, entity_type, entity_id, field_name, old_value, new_value) VALUES (?, ?, 'filament', ?, 'purchase_price', 1, 2)", [uuidv4(), other, filament]);
    const all = await listPriceHistory(account);
    expect(all.map((h) => [h.entity_name, h.new_value])).toEqual([[null, 12], ["PLA Black", 100]]);
    expect((await listPriceHistory(account, { entityType: "filament" })).map((h) => h.entity_id)).toEqual([filament]);
  });
});
