export { initI18n, setLanguage, getLanguage, storedLanguage, t, LANGUAGES, LANG_STORAGE_KEY, dictionaries } from "./i18n";
export type { Language } from "./i18n";
