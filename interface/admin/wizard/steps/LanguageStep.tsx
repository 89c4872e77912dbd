import { useTranslation } from "react-i18next";
import { getLanguage, setLanguage, type Language } from "../../../shell/i18n";
import type { StepProps } from "../wizardTypes";
import { StepFrame } from "./StepFrame";

// Each language by its code and its own name; flags would need a colour emoji font to show.
const TILES: Array<{ code: Language; label: string }> = [
  { code: "pl", label: "Polski" },
  { code: "en", label: "English" },
  { code: "de", label: "Deutsch" },
];

export default function LanguageStep(props: StepProps) {
  const { t } = useTranslation();
  const active = getLanguage();
  return (
    <StepFrame {...props} title={t("wizard.steps.language")} subtitle={t("wizard.subtitle")} onNextClick={props.onNext}>
      <div className="wizard-tiles">
        {TILES.map((tile) => (
          <button key={tile.code} type="button" className="wizard-tile" aria-pressed={active === tile.code} onClick={() => setLanguage(tile.code)}>
            <span className="wizard-tile-code" aria-hidden="true">{tile.code.toUpperCase()}</span> {tile.label}
          </button>
        ))}
      </div>
    </StepFrame>
  );
}
