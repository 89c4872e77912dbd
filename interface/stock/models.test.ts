import { beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { insertUser } from "../shell/testing/testDb";
import { useSuiteHost } from "../sales/testing/salesRows";
import { getModelCategories } from "../marketplaces/autoCategorizer";
import { categoryChips } from "./categoryChips";
import { NEW_MODEL_FORM, deleteModel, listModelMappings, listModels, listModelsPage, listRdHours, logRdHours, saveModel, type ModelForm } from "./models";

describe("category chips", () => {
  const three = [
    { platform: "allegro", categoryExternalId: "1", categoryFullPath: "Dom i ogród > Dekoracje > Wazony" },
    { platform: "ebay", categoryExternalId: "ebay-42", categoryFullPath: null },
    { platform: "etsy", categoryExternalId: "7", categoryFullPath: "Home & Living > Home Decor > Vases and Flower Holders" },
  ];
  it("shows two chips and counts the third in the compact form", () => {
    const { chips, more } = categoryChips(three, true);
    expect(chips.map((c) => c.label)).toEqual(["Wazony", "ebay-42"]);
    expect(more).toBe(1);
  });
  it("cuts long labels in the compact form only", () => {
    expect(categoryChips([three[2]], true).chips[0].label).toBe("Vases and Flower…");
    expect(categoryChips([three[2]], false).chips[0].label).toBe("Vases and Flower Holders");
    expect(categoryChips([three[0]], false).chips[0]).toMatchObject({ icon: "🟠", full: "Dom i ogród > Dekoracje > Wazony" });
  });
});

describe("models over a real database", () => {
  useSuiteHost();
  let account: string;
  let other: string;
  beforeAll(async () => {
    account = await insertUser(`models-${uuidv4()}`);
    other = await insertUser(`models-other-${uuidv4()}`);
  });
  const form = (patch: Partial<ModelForm>): ModelForm => ({ ...NEW_MODEL_FORM, name: "Vase", ...patch });
  const byId = async (id: string) => (await listModels(account)).find((m) => m.id === id)!;

  it("writes price history only when the default price changes, together with the change", async () => {
    const id = await saveModel(account, null, form({ default_price: "40" }));
    await saveModel(account, await byId(id), form({ default_price: "40.00", notes: "same" }));
    await saveModel(account, await byId(id), form({ default_price: "45,5" }));
    expect(await query("SELECT field_name, old_value, new_value FROM price_history WHERE entity_id = ?", [id])).toEqual([
      { field_name: "default_price", old_value: 40, new_value: 45.5 },
    ]);
    await expect(saveModel(account, await byId(id), form({ default_price: "abc" }))).rejects.toThrow("models.errors.priceInvalid");
    await expect(saveModel(account, await byId(id), form({ name: " " }))).rejects.toThrow("models.errors.nameRequired");
  });

  it("a new model whose name matches a rule gets that category as automatic", async () => {
    await execute(
      `INSERT INTO category_rules (id, user_id, platform, keywords, category_external_id, category_full_path, priority)
       VALUES (?, ?, 'allegro', 'wazon', '123', 'Dom > Dekoracje > Wazony', 10)`,
      [uuidv4(), account],
    );
    const id = await saveModel(account, null, form({ name: "Wazon spiralny" }));
    const cats = await getModelCategories(account, id);
    expect(cats.map((c) => [c.platform, c.categoryExternalId, c.autoAssigned])).toEqual([["allegro", "123", true]]);
  });

  it("R&D hours of 0 or not a number are not stored; others are, newest work date first", async () => {
    const id = await saveModel(account, null, form({}));
    for (const hours of ["0", "-1", "abc", ""]) {
      await expect(logRdHours(account, id, { hours, workDate: "2026-05-01", description: "" })).rejects.toThrow("ipBox.errors.hoursInvalid");
    }
    await logRdHours(account, id, { hours: "1,5", workDate: "2026-05-01", description: "" });
    await logRdHours(account, id, { hours: "2", workDate: "2026-05-03", description: "Support design" });
    expect((await listRdHours(account, id)).map((r) => [r.hours, r.work_date, r.description])).toEqual([[2, "2026-05-03", "Support design"], [1.5, "2026-05-01", null]]);
    const theirs = await saveModel(other, null, form({}));
    await expect(logRdHours(account, theirs, { hours: "1", workDate: "2026-05-01", description: "" })).rejects.toThrow("models.errors.gone");
  });

  it("another account's model is neither changed nor deleted", async () => {
    const theirs = await saveModel(other, null, form({ default_price: "10" }));
    const row = (await listModels(other)).find((m) => m.id === theirs)!;
    await expect(saveModel(account, row, form({ default_price: "99" }))).rejects.toThrow("models.errors.gone");
    await expect(deleteModel(account, row)).rejects.toThrow("models.errors.gone");
    expect(await query("SELECT default_price FROM models WHERE id = ?", [theirs])).toEqual([{ default_price: 10 }]);
    expect(await query("SELECT id FROM price_history WHERE entity_id = ?", [theirs])).toEqual([]);
  });

  it("reads the library a page at a time by name, searching name, SKU and category among all models in any letter case", async () => {
    const owner = await insertUser(`models-page-${uuidv4()}`);
    for (let i = 0; i < 7; i++) await saveModel(owner, null, form({ name: `Model ${i}`, sku: i === 5 ? "SKU-ŻÓŁW" : "", category: i === 6 ? "Ozdoby ŚWIĄTECZNE" : "" }));
    await saveModel(owner, null, form({ name: "ąnioł" }));
    await saveModel(other, null, form({ name: "Model obcy", sku: "SKU-ŻÓŁW" }));
    const names = async (search: string, page = 1, pageSize = 3) => {
      const read = await listModelsPage(owner, { page, pageSize, search });
      return { total: read.total, names: read.rows.map((m) => m.name) };
    };
    expect(await names("")).toEqual({ total: 8, names: ["Model 0", "Model 1", "Model 2"] });
    expect(await names("", 3)).toEqual({ total: 8, names: ["Model 6", "ąnioł"] });
    expect(await names("żółw")).toEqual({ total: 1, names: ["Model 5"] });
    expect(await names("świąteczne")).toEqual({ total: 1, names: ["Model 6"] });
    expect(await names("ĄNIOŁ")).toEqual({ total: 1, names: ["ąnioł"] });
    expect(await names("obcy")).toEqual({ total: 0, names: [] });
    // The marketplace categories are read for the page's models only.
    const [first] = (await listModelsPage(owner, { pageSize: 1 })).rows;
    await execute("INSERT INTO model_category_mappings (id, user_id, model_id, platform, category_external_id) VALUES (?, ?, ?, 'allegro', '7')", [uuidv4(), owner, first.id]);
    expect([...(await listModelMappings(owner, [first.id])).keys()]).toEqual([first.id]);
    expect((await listModelMappings(owner, [])).size).toBe(0);
  });
});
