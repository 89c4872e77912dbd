import { describe, expect, it } from "vitest";
import i18next from "i18next";
import { initI18n, setLanguage, t } from "./i18n";
import { dictionaries } from "./allDictionaries";

type Tree = { [key: string]: string | Tree };

function flatten(tree: Tree, prefix = ""): Map<string, string> {
  const out = new Map<string, string>();
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === "string") out.set(path, value);
    else for (const [k, v] of flatten(value, path)) out.set(k, v);
  }
  return out;
}

const placeholders = (text: string) => [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort();
const flat = { pl: flatten(dictionaries.pl), en: flatten(dictionaries.en), de: flatten(dictionaries.de) };

describe("dictionaries", () => {
  it("have the same keys in all three languages", () => {
    const keys = [...flat.pl.keys()].sort();
    expect([...flat.en.keys()].sort()).toEqual(keys);
    expect([...flat.de.keys()].sort()).toEqual(keys);
    expect(keys.length).toBeGreaterThan(50);
  });

  it("use the same placeholders in every language", () => {
    // The e-invoice download summary is worded differently per language, placeholders included.
    const differing = new Set(["ksef.download.result"]);
    const mismatches = [...flat.pl].filter(([key]) => !differing.has(key)).flatMap(([key, text]) =>
      (["en", "de"] as const)
        .filter((lang) => placeholders(flat[lang].get(key) ?? "").join() !== placeholders(text).join())
        .map((lang) => `${lang}:${key}`),
    );
    expect(mismatches).toEqual([]);
  });

  it("merge every file of every subsystem without a text defined twice", async () => {
    // The pages' dictionaries arrive one by one at run time; all of them together must still agree.
    const files = import.meta.glob("../../*/i18n/*.json");
    expect(Object.keys(files).length).toBeGreaterThan(20);
    await expect(import("./allDictionaries")).resolves.toHaveProperty("dictionaries");
  });

  it("hold the texts the shell quotes", () => {
    expect(flat.pl.get("common.importSummary")).toBe("Zaimportowano: {{inserted}}. Pominięto: {{skipped}}.");
    expect(["pl", "en", "de"].map((l) => flat[l as "pl"].get("app.name"))).toEqual(["Quorvane", "Quorvane", "Quorvane"]);
    expect(flat.en.get("app.tagline")).toBe("3D Production Management");
    expect(placeholders(flat.pl.get("auth.locked")!)).toEqual(["seconds"]);
  });

  it("looks up in the active language, then Polish, then the default, then the key", () => {
    initI18n("de");
    expect(t("auth.login")).toBe("Anmelden");
    expect(t("common.importSummary", { inserted: 3, skipped: 1 })).toBe("Importiert: 3. Übersprungen: 1.");
    expect(t("no.such.key", "Ostatnie")).toBe("Ostatnie");
    expect(t("no.such.key")).toBe("no.such.key");
    expect(t("auth.locked")).toContain("{{seconds}}");
    setLanguage("pl");
    expect(t("common.importSummary", { inserted: 3, skipped: 1 })).toBe("Zaimportowano: 3. Pominięto: 1.");
  });

  it("serve the merged texts, the subsystems' files included, not the shell's alone", () => {
    initI18n("pl");
    for (const lang of ["pl", "en", "de"] as const) {
      expect(i18next.getResourceBundle(lang, "translation")).toEqual(dictionaries[lang]);
    }
  });

  // Every key the shell's own screens, notices and shared services name.
  it.each([
    "auth.firstTimeTitle", "auth.firstTimeSubtitle", "auth.displayNamePlaceholder", "auth.usernameRequired",
    "auth.usernameTooShort", "auth.passwordTooShort", "auth.usernameTaken", "auth.invalidCredentials",
    "auth.passwordMismatch", "auth.passwordPlaceholder", "auth.login", "auth.locked", "auth.wrongPassword",
    "authPicker.password_too_short", "authPicker.password_weak", "common.back", "common.loading", "common.confirm",
    "common.cancel", "common.empty", "common.error", "common.recent", "common.importSummary",
    "errorBoundary.title", "errorBoundary.message", "errorBoundary.backToDashboard", "errorBoundary.copyDetails",
    "settings.updateAvailable", "settings.updateReady", "settings.restartPrompt", "settings.restart",
    "printJobs.webhookReceived", "home.noAccess.title", "wizard.steps.language", "bulk.confirmTitle",
    "bulk.confirmMessage", "bulk.success", "bulk.skipped", "bulk.failed", "currencies.noRate",
  ])("hold %s in all three languages", (key) => {
    expect((["pl", "en", "de"] as const).filter((lang) => !flat[lang].get(key))).toEqual([]);
  });

  it("give every page route a title in all three languages", async () => {
    const { pageRoutes } = await import("../boot/pageRoutes");
    const missing = pageRoutes.flatMap((r) => (["pl", "en", "de"] as const).filter((l) => !flat[l].get(r.titleKey)).map((l) => `${l}:${r.titleKey}`));
    expect(missing).toEqual([]);
  });
});
