// The new-listing form's rules without a screen: the tree and its search
// over cached nodes, what choosing a model fills in, and the refusals of Save.
import { describe, expect, it } from "vitest";
import type { CategoryNode } from "../types";
import { buildCategoryTree, hasExpander, searchCategoryNodes, SEARCH_LIMIT } from "./categoryTree";
import { listingFormError, listingInputOf, newListingForm, withModel } from "./listingForm";

const node = (externalId: string, parentId: string | null, name: string, level: number, isLeaf = false): CategoryNode => ({
  externalId, parentId, name, fullPath: parentId ? `Parent > ${name}` : name, level, isLeaf,
});

describe("category tree", () => {
  const nodes = [node("1", null, "Dom", 0), node("2", null, "Hobby", 0), node("3", "1", "Dekoracje", 1), node("4", "9", "Sierota", 1, true), node("5", "3", "Wazony", 2, true)];

  it("hangs children under read parents in read order; a node without a read parent is a root", () => {
    const { roots } = buildCategoryTree(nodes);
    expect(roots.map((r) => r.externalId)).toEqual(["1", "2", "4"]);
    expect(roots[0].children.map((c) => c.externalId)).toEqual(["3"]);
    expect(roots[0].children[0].children.map((c) => c.externalId)).toEqual(["5"]);
  });

  it.each([
    ["a node with children", "1", [], true],
    ["a non-leaf never loaded", "2", [], true],
    ["a non-leaf loaded once without children (Etsy)", "2", ["2"], false],
    ["a leaf", "4", [], false],
  ])("the expander of %s: %s", (_name, id, loaded, shown) => {
    const { byId } = buildCategoryTree(nodes);
    expect(hasExpander(byId.get(id)!, new Set(loaded))).toBe(shown);
  });

  it.each([
    ["blank text shows the tree", "   ", null],
    ["a name, any case", "wAZ", ["5"]],
    ["a path", "parent > dek", ["3"]],
    ["nothing", "xyz", []],
  ])("search: %s", (_name, text, ids) => {
    const found = searchCategoryNodes(nodes, text);
    expect(found === null ? null : found.map((n) => n.externalId)).toEqual(ids);
  });

  it("gives the first 50 matches in read order", () => {
    const many = Array.from({ length: 120 }, (_, i) => node(String(i), null, `Figurka ${String(i).padStart(3, "0")}`, 0));
    const found = searchCategoryNodes(many, "figurka")!;
    expect(found).toHaveLength(SEARCH_LIMIT);
    expect(found[49].externalId).toBe("49");
  });
});

describe("listing form", () => {
  const vase = { id: "m1", name: "Vase", default_price: 49.9, description: "Spiral vase" };
  const cup = { id: "m2", name: "Cup", default_price: null, description: "A cup" };

  it("a second model replaces title and price but keeps a typed Polish text; English stays", () => {
    let form = withModel(newListingForm("ebay"), vase);
    expect(form).toMatchObject({ modelId: "m1", title: "Vase", price: "49.9", currency: "EUR", descriptions: { pl: "Spiral vase" } });
    form = { ...form, descriptions: { pl: "Mój opis", en: "Mine" } };
    form = withModel(form, cup);
    expect(form).toMatchObject({ modelId: "m2", title: "Cup", price: "0", descriptions: { pl: "Mój opis", en: "Mine" } });
  });

  it.each([
    ["no model", {}, "marketplaces.errors.selectModel"],
    ["a title of spaces", { modelId: "m1", title: "   " }, "marketplaces.errors.titleRequired"],
    ["no category", { modelId: "m1", title: "Vase" }, "marketplaces.errors.categoryRequired"],
    ["all there", { modelId: "m1", title: "Vase", categoryId: "7" }, null],
  ])("Save with %s", (_name, fields, error) => {
    expect(listingFormError({ ...newListingForm("allegro"), ...fields })).toBe(error);
  });

  it("hands over trimmed text, numbers (text that is no number as 0), and no untyped descriptions", () => {
    const form = { ...newListingForm("allegro"), modelId: "m1", title: " Vase ", categoryId: "7", price: "abc", quantity: "3", descriptions: { de: "Vase" } };
    expect(listingInputOf(form)).toEqual({
      modelId: "m1", title: "Vase", descriptionPl: undefined, descriptionEn: undefined, descriptionDe: "Vase", activeLanguage: "pl",
      categoryId: "7", price: 0, currency: "PLN", quantity: 3, condition: "NEW", attributes: {}, imageUrls: [],
    });
  });
});
