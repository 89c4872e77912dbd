import { describe, expect, it } from "vitest";
import { mergeDictionaries } from "./mergeDictionaries";

describe("mergeDictionaries", () => {
  it("adds each file's texts under their sections without changing the base", () => {
    const base = { common: { save: "Zapisz" } };
    const merged = mergeDictionaries(base, [
      ["sales/i18n/pl.json", { orders: { title: "Zamówienia" }, common: { more: "Więcej" } }],
    ]);
    expect(merged).toEqual({ common: { save: "Zapisz", more: "Więcej" }, orders: { title: "Zamówienia" } });
    expect(base).toEqual({ common: { save: "Zapisz" } });
  });

  it.each([
    ["a text the base holds", { common: { save: "Speichern" } }, 'redefines "common.save"'],
    ["a section over a text", { common: { save: { x: "y" } } }, 'redefines "common.save"'],
    ["a text over a section", { common: "x" }, 'redefines "common"'],
  ])("refuses %s", (_name, file, message) => {
    expect(() => mergeDictionaries({ common: { save: "Zapisz" } }, [["x/i18n/pl.json", file]])).toThrow(message);
  });
});
