// Every dictionary merged at once, for the checks that look at all texts together (the same keys
// in the three languages, no text defined twice). The interface itself loads a subsystem's
// dictionary with its pages; nothing in the interface imports this module.
import pl from "./pl.json";
import en from "./en.json";
import de from "./de.json";
import type { Language } from "./i18n";
import { mergeDictionaries, type DictionaryTree } from "./mergeDictionaries";

const subsystemFiles = import.meta.glob<DictionaryTree>("../../*/i18n/*.json", { eager: true, import: "default" });

function languageFiles(language: Language): Array<[string, DictionaryTree]> {
  // The glob also finds the shell's own files (as "./pl.json"): they are the base already.
  return Object.entries(subsystemFiles).filter(([path]) => !path.startsWith("./") && path.endsWith(`/${language}.json`));
}

/** Throws when a file repeats a text that another file defines. */
export const dictionaries = {
  pl: mergeDictionaries(pl, languageFiles("pl")),
  en: mergeDictionaries(en, languageFiles("en")),
  de: mergeDictionaries(de, languageFiles("de")),
} as const;
