// One description per language, one tab each; typing changes only the active language's text.
import { useTranslation } from "react-i18next";
import { DESCRIPTION_LANGUAGES, type DescriptionLanguage, type Descriptions } from "./descriptionLanguages";

export interface DescriptionEditorProps {
  values: Descriptions;
  onChange(values: Descriptions): void;
  activeLanguage: DescriptionLanguage;
  onActiveLanguageChange(language: DescriptionLanguage): void;
}

export function DescriptionEditor({ values, onChange, activeLanguage, onActiveLanguageChange }: DescriptionEditorProps) {
  const { t } = useTranslation();
  return (
    <div className="mp-description">
      <div className="mp-description-tabs" role="tablist">
        {DESCRIPTION_LANGUAGES.map((language) => (
          <button key={language.code} type="button" role="tab" aria-selected={language.code === activeLanguage}
            className={language.code === activeLanguage ? "active" : undefined} onClick={() => onActiveLanguageChange(language.code)}>
            <span aria-hidden="true">{language.flag}</span> <span translate="no">{language.label}</span>
          </button>
        ))}
      </div>
      <textarea rows={8} aria-label={t(`marketplaces.description.${activeLanguage}`)} placeholder={t(`marketplaces.description.${activeLanguage}`)}
        value={values[activeLanguage] ?? ""} onChange={(e) => onChange({ ...values, [activeLanguage]: e.target.value })} />
    </div>
  );
}
