import { useTranslation } from "react-i18next";
import { getLanguage, setLanguage, type Language } from "../i18n/i18n";

const NEXT: Record<Language, Language> = { pl: "en", en: "de", de: "pl" };

/** The current language code and a switch to the next one (pl → en → de → pl). */
export function useLanguageCycle(): { code: Language; cycle: () => void } {
  useTranslation(); // redraw when the language changes
  const code = getLanguage();
  return { code, cycle: () => setLanguage(NEXT[code]) };
}
