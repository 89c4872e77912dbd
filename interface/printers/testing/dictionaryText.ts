// A key's text in one language of the merged dictionaries, for tests that check
// that stored or computed words reach the screen as words.
import { dictionaries } from "../../shell/i18n/allDictionaries";
import type { DictionaryTree } from "../../shell/i18n/mergeDictionaries";

export type TestLanguage = keyof typeof dictionaries;
export const LANGUAGES = Object.keys(dictionaries) as TestLanguage[];

/** The text of `key` (dot-separated) in `language`, or undefined when there is none. */
export function dictionaryText(language: TestLanguage, key: string): string | undefined {
  let node: string | DictionaryTree | undefined = dictionaries[language];
  for (const part of key.split(".")) node = typeof node === "object" ? node[part] : undefined;
  return typeof node === "string" ? node : undefined;
}
