import { useTranslation } from "react-i18next";
import { Info } from "lucide-react";
import type { StepProps } from "../wizardTypes";
import { StepFrame } from "./StepFrame";

// Linking printer-cloud accounts needs the fleet's cloud sign-in module; until it
// is part of the build the step says where accounts are linked later and moves on.
export default function AccountLinkingStep(props: StepProps) {
  const { t } = useTranslation();
  return (
    <StepFrame {...props} title={t("wizard.steps.account_linking")} onNextClick={props.onNext}>
      <p className="row">
        <Info size={16} aria-hidden="true" /> {t("wizard.fields.optional")} — możesz pominąć i skonfigurować później w Połączenia.
      </p>
    </StepFrame>
  );
}
