import { useTranslation } from "react-i18next";
import { getLanguage, setLanguage, type Language } from "../../../shell/i18n";
import type { StepProps } from "../wizardTypes";
import { StepFrame } from "./StepFrame";

const TILES: Array<{ code: Language; flag: string; label: string }> = [
  { code: "pl", flag: "🇵🇱", label: "Polski" },
  { code: "en", flag: "🇬🇧", label: "English" },
  { code: "de", flag: "🇩🇪", label: "Deutsch" },
];

export default function LanguageStep(props: StepProps) {
  const { t } = useTranslation();
  const active = getLanguage();
  return (
    <StepFrame {...props} title={t("wizard.steps.language")} subtitle={t("wizard.subtitle")} onNextClick={props.onNext}>
      <div className="wizard-tiles">
        {TILES.map((tile) => (
          <button key={tile.code} type="button" className="wizard-tile" aria-pressed={active === tile.code} onClick={() => setLanguage(tile.code)}>
            <span aria-hidden="true">{tile.flag}</span> {tile.label}
          </button>
        ))}
      </div>
    </StepFrame>
  );
}
