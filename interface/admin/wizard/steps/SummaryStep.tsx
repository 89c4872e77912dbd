import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { CheckCircle2 } from "lucide-react";
import { appVersion } from "../../../shell/nav/moduleCatalog";
import { completeWizard, logWizardEvent, writeFirstRunMarker } from "../../firstRun";
import type { StepProps } from "../wizardTypes";
import { StepFrame } from "./StepFrame";

export const RELOAD_DELAY_MS = 100;
export const STILL_HERE_MS = 2_000;

export default function SummaryStep(props: StepProps) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  useEffect(() => () => timers.current.forEach(clearTimeout), []);

  const finish = async () => {
    setBusy(true);
    setError(null);
    await completeWizard().catch((e) => console.error("[Wizard] completeWizard failed:", e));
    await writeFirstRunMarker({ completedAt: new Date().toISOString(), version: appVersion, steps: [] }).catch((e) =>
      console.error("[Wizard] writeFirstRunMarker failed:", e),
    );
    await logWizardEvent("wizard.completed");
    window.location.hash = "#/";
    // Not cleared when the step unmounts: the new address unmounts it at once,
    // and the reload must still come.
    setTimeout(() => {
      try {
        window.location.reload();
      } catch {
        window.location.replace("#/");
      }
    }, RELOAD_DELAY_MS);
    timers.current.push(
      setTimeout(() => {
        setBusy(false);
        setError(t("wizard.summary.closeFailed"));
      }, STILL_HERE_MS),
    );
  };

  return (
    <StepFrame {...props} onSkip={undefined} title={t("wizard.completed")} subtitle={t("wizard.subtitle")} error={error} busy={busy} nextLabel={t("wizard.finish")} onNextClick={() => void finish()}>
      <CheckCircle2 size={64} color="var(--success)" aria-hidden="true" />
    </StepFrame>
  );
}
