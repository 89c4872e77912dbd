// The on-demand dictionaries against a translation instance of their own (the test set-up
// has loaded every dictionary into the interface's instance already).
import { createInstance, type i18n as I18n } from "i18next";
import { beforeEach, describe, expect, it } from "vitest";
import pl from "./pl.json";
import en from "./en.json";
import de from "./de.json";
import { cloneDictionary, type DictionaryTree } from "./mergeDictionaries";
import { createTextLoader, subsystemsOf, type DictionaryFiles } from "./textLoader";

const realFiles = import.meta.glob<DictionaryTree>("../../*/i18n/*.json", { import: "default" });
const base = { pl, en, de };

async function freshI18n(): Promise<I18n> {
  const i18n = createInstance();
  // The framework merges added texts into the trees it is given: never the imported files themselves.
  const resources = Object.fromEntries(Object.entries(base).map(([lng, tree]) => [lng, { translation: cloneDictionary(tree) }]));
  await i18n.init({ resources, lng: "pl", fallbackLng: "pl", initAsync: false });
  return i18n;
}

let i18n: I18n;
beforeEach(async () => {
  i18n = await freshI18n();
});

describe("createTextLoader", () => {
  it("adds a subsystem's texts in all three languages, and nothing before it is asked", async () => {
    const loader = createTextLoader(i18n, base, realFiles);
    expect(i18n.t("orders.statusNew")).toBe("orders.statusNew");
    await loader.load(["sales"]);
    const texts = ["pl", "en", "de"].map((lng) => i18n.t("orders.statusNew", { lng }));
    expect(texts).toEqual(["Nowe", "New", "Neu"]);
    // Another subsystem's texts are still not there, the shell's are.
    expect(i18n.t("printers.title")).toBe("printers.title");
    expect(i18n.t("common.save")).toBe("Zapisz");
  });

  it("switches the loaded texts with the language at once, without a fetch", async () => {
    let fetches = 0;
    const counted: DictionaryFiles = Object.fromEntries(
      Object.entries(realFiles).map(([path, load]) => [path, () => (fetches++, load())]),
    );
    const loader = createTextLoader(i18n, base, counted);
    await Promise.all([loader.load(["sales", "printers"]), loader.load(["sales"])]);
    expect(fetches).toBe(6);
    void i18n.changeLanguage("de");
    expect([i18n.t("orders.statusNew"), i18n.t("printers.title")]).toEqual(["Neu", i18n.t("printers.title", { lng: "de" })]);
    expect(i18n.t("printers.title")).not.toBe("printers.title");
    await loader.load(["printers"]);
    expect(fetches).toBe(6);
  });

  it("tells the framework once per load that texts were added, and not at all when none were", async () => {
    const loader = createTextLoader(i18n, base, realFiles);
    const added: string[] = [];
    i18n.store.on("added", (lng: string) => added.push(lng));
    await loader.load(["sales", "printers", "finance"]);
    expect(added).toEqual(["pl"]);
    expect(i18n.t("orders.statusNew", { lng: "de" })).toBe("Neu");
    await Promise.all([loader.load(["sales"]), loader.load(["printers", "stock"])]);
    expect(added).toEqual(["pl", "pl"]);
    await loader.load(["sales", "stock"]);
    expect(added).toEqual(["pl", "pl"]);
  });

  it.each([
    ["repeats a shell text", { common: { save: "Speichern" } }, 'redefines "common.save"'],
    ["turns a shell text into a group", { common: { save: { x: "y" } } }, 'redefines "common.save"'],
  ])("refuses a file that %s and adds none of its languages", async (_what, tree, message) => {
    const files: DictionaryFiles = {
      "x/faulty/i18n/pl.json": async () => ({ faulty: { own: "własny" } }),
      "x/faulty/i18n/en.json": async () => ({ faulty: { own: "own" } }),
      "x/faulty/i18n/de.json": async () => ({ faulty: { own: "eigen" }, ...tree }),
    };
    const loader = createTextLoader(i18n, base, files);
    await expect(loader.load(["faulty"])).rejects.toThrow(message);
    expect(["pl", "en"].map((lng) => i18n.t("faulty.own", { lng }))).toEqual(["faulty.own", "faulty.own"]);
    expect(i18n.t("common.save", { lng: "de" })).toBe(de.common.save);
  });

  it("refuses a text that another subsystem's loaded file defines", async () => {
    const files: DictionaryFiles = {
      ...realFiles,
      "x/copy/i18n/pl.json": async () => ({ orders: { statusNew: "Nowe" } }),
      "x/copy/i18n/en.json": async () => ({}),
      "x/copy/i18n/de.json": async () => ({}),
    };
    const loader = createTextLoader(i18n, base, files);
    await loader.load(["sales"]);
    await expect(loader.load(["copy"])).rejects.toThrow('copy/i18n/pl.json redefines "orders.statusNew"');
  });

  it("names a subsystem without a dictionary, and fetches a failed file again when asked again", async () => {
    let failures = 1;
    const files: DictionaryFiles = {
      "x/flaky/i18n/pl.json": async () => {
        if (failures-- > 0) throw new Error("fetch failed");
        return { flaky: { t: "tekst" } };
      },
      "x/flaky/i18n/en.json": async () => ({ flaky: { t: "text" } }),
      "x/flaky/i18n/de.json": async () => ({ flaky: { t: "Text" } }),
    };
    const loader = createTextLoader(i18n, base, files);
    await expect(loader.load(["missing"])).rejects.toThrow("No dictionary missing/i18n/pl.json");
    await expect(loader.load(["flaky"])).rejects.toThrow("fetch failed");
    await loader.load(["flaky"]);
    expect(i18n.t("flaky.t", { lng: "en" })).toBe("text");
  });

  it("hands texts loaded before the framework starts to its start", async () => {
    const later = createInstance();
    const loader = createTextLoader(later, base, realFiles);
    await loader.load(["sales"]);
    await later.init({ resources: { en: { translation: loader.texts("en") } }, lng: "en", initAsync: false });
    expect(later.t("orders.statusNew")).toBe("New");
    expect(later.t("common.save")).toBe(en.common.save);
  });
});

describe("subsystemsOf", () => {
  it("lists each subsystem folder once, without the one left out", () => {
    const names = subsystemsOf(realFiles, "shell");
    expect(names).toEqual(expect.arrayContaining(["sales", "printers", "admin"]));
    expect(names).not.toContain("shell");
    expect(new Set(names).size).toBe(names.length);
  });
});
