export { initI18n, setLanguage, getLanguage, storedLanguage, t, loadTexts, textSubsystems, LANGUAGES, LANG_STORAGE_KEY } from "./i18n";
export type { Language } from "./i18n";
