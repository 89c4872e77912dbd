// Interface languages: three dictionaries with the same keys, Polish as the
// default and the fallback; the device's choice lives under "quorvane:lang".
import i18next, { type TOptions } from "i18next";
import { initReactI18next } from "react-i18next";
import pl from "./pl.json";
import en from "./en.json";
import de from "./de.json";
import type { DictionaryTree } from "./mergeDictionaries";
import { createTextLoader, subsystemsOf } from "./textLoader";
import { recentTextsProcessor } from "./recentTexts";

export const LANGUAGES = ["pl", "en", "de"] as const;
export type Language = (typeof LANGUAGES)[number];
export const LANG_STORAGE_KEY = "quorvane:lang";

// Each subsystem keeps its pages' texts beside them in <subsystem>/i18n/<lang>.json, so that pages
// of different subsystems never edit one file. The shell's own texts load with the shell; a
// subsystem's are fetched with the first page that needs them (`loadTexts`), before it renders.
const subsystemFiles = import.meta.glob<DictionaryTree>("../../*/i18n/*.json", { import: "default" });
const loader = createTextLoader(i18next, { pl, en, de }, subsystemFiles);

/** The subsystems that have dictionaries of their own. */
export const textSubsystems: readonly string[] = subsystemsOf(subsystemFiles, "shell");

/**
 * Fetches the dictionaries of `subsystems` in all three languages (once each), so that a page
 * shows its texts from its first frame and a language switch changes them at once.
 */
export function loadTexts(subsystems: readonly string[]): Promise<void> {
  return loader.load(subsystems);
}

function isLanguage(value: unknown): value is Language {
  return typeof value === "string" && (LANGUAGES as readonly string[]).includes(value);
}

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The stored language when it is one of the three, else "pl". */
export function storedLanguage(): Language {
  const value = storage()?.getItem(LANG_STORAGE_KEY);
  return isLanguage(value) ? value : "pl";
}

let initialised = false;

/** Initialises the translation framework before anything renders. */
export function initI18n(language: Language = storedLanguage()) {
  if (!initialised) {
    initialised = true;
    void i18next.use(initReactI18next).use(recentTextsProcessor).init({
      resources: Object.fromEntries(LANGUAGES.map((l) => [l, { translation: loader.texts(l) }])),
      lng: language,
      fallbackLng: "pl",
      supportedLngs: [...LANGUAGES],
      initAsync: false,
      returnNull: false,
      returnEmptyString: true,
      // Notices remember what they were made of, to follow a change of language while they show.
      postProcess: [recentTextsProcessor.name],
      interpolation: {
        // The component toolkit escapes text itself; a placeholder without a value stays as written.
        escapeValue: false,
      },
      // Texts that arrive with a page redraw whatever already shows them.
      react: { bindI18nStore: "added" },
    });
    // The document speaks the interface's language, so that screen readers and hyphenation follow it.
    const markDocument = (lng: string) => {
      if (typeof document !== "undefined") document.documentElement.lang = lng;
    };
    markDocument(language);
    i18next.on("languageChanged", markDocument);
  } else if (i18next.language !== language) {
    void i18next.changeLanguage(language);
  }
  return i18next;
}

export function setLanguage(code: Language): void {
  if (!isLanguage(code)) return;
  void i18next.changeLanguage(code);
  storage()?.setItem(LANG_STORAGE_KEY, code);
}

export function getLanguage(): Language {
  return isLanguage(i18next.language) ? i18next.language : "pl";
}

export function t(key: string, options?: string | (TOptions & Record<string, unknown>)): string {
  if (typeof options === "string") return i18next.t(key, { defaultValue: options });
  return i18next.t(key, options ?? {}) as string;
}
