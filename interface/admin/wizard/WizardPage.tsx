import { useEffect, useState, type ComponentType, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { usePermissions } from "../../shell/permissions";
import { useAuth } from "../../shell/auth";
import { lazyComponent } from "../../shell/components/lazyComponent";
import { openingStep, saveStepCompletion, shownStepNumber, skipStep, WIZARD_STEP_COUNT } from "../firstRun";
import { accountStepMode, administratorExists } from "./wizardQueries";
import type { StepProps } from "./wizardTypes";
import "./wizard.css";

interface StepEntry {
  id: string;
  optional: boolean;
  component: ComponentType<StepProps>;
}

function StepLoading() {
  const { t } = useTranslation();
  return <p className="muted">{t("common.loading")}</p>;
}

const lazy = (load: () => Promise<{ default: ComponentType<StepProps> }>) => lazyComponent(load, <StepLoading />);

// Each step's module loads on its first display.
const STEPS: StepEntry[] = [
  { id: "language", optional: false, component: lazy(() => import("./steps/LanguageStep")) },
  { id: "admin_account", optional: false, component: lazy(() => import("./steps/AdminAccountStep")) },
  { id: "company_data", optional: true, component: lazy(() => import("./steps/CompanyDataStep")) },
  { id: "slicer_detection", optional: true, component: lazy(() => import("./steps/SlicerDetectionStep")) },
  { id: "first_printer", optional: true, component: lazy(() => import("./steps/FirstPrinterStep")) },
  { id: "account_linking", optional: true, component: lazy(() => import("./steps/AccountLinkingStep")) },
  { id: "cost_defaults", optional: true, component: lazy(() => import("./steps/CostDefaultsStep")) },
  { id: "warehouse", optional: true, component: lazy(() => import("./steps/WarehouseStep")) },
  { id: "backup", optional: true, component: lazy(() => import("./steps/BackupStep")) },
  { id: "summary", optional: false, component: lazy(() => import("./steps/SummaryStep")) },
];

/** Enter in a field does what the step's next button does; text areas, buttons and choices keep their own Enter. */
export function enterGoesNext(event: KeyboardEvent<HTMLElement>) {
  if (event.key !== "Enter" || event.shiftKey) return;
  const target = event.target as HTMLElement;
  if (["TEXTAREA", "BUTTON", "SELECT"].includes(target.tagName)) return;
  const next = event.currentTarget.querySelector<HTMLButtonElement>("[data-wizard-next]");
  event.preventDefault();
  if (next && !next.disabled) next.click();
}

export default function WizardPage() {
  const { t } = useTranslation();
  const { canAccess, isAdmin, permissionsReady } = usePermissions();
  const { user } = useAuth();
  const [index, setIndex] = useState<number | null>(null);
  const [adminExists, setAdminExists] = useState(true);

  useEffect(() => {
    void openingStep().then(setIndex);
    administratorExists().then(setAdminExists, () => setAdminExists(true));
  }, []);

  if (!isAdmin && permissionsReady && !canAccess("wizard", "view")) return <p className="page-section">{t("common.noPermission")}</p>;
  if (index === null) return <p className="page-section muted">{t("common.loading")}</p>;

  const step = STEPS[index];
  const go = (to: number) => setIndex(Math.max(0, Math.min(WIZARD_STEP_COUNT - 1, to)));
  const onNext = () => {
    void saveStepCompletion(index).catch((e) => console.error("[Wizard] saveStepCompletion failed:", e));
    if (index < WIZARD_STEP_COUNT - 1) go(index + 1);
  };
  const onSkip = () => {
    void skipStep(index).catch((e) => console.error("[Wizard] skipStep failed:", e));
    go(index + 1);
  };
  const Step = step.component;
  const shown = shownStepNumber(index, accountStepMode(user?.role ?? null, adminExists) !== "form");
  return (
    <div className="page wizard-page" onKeyDown={enterGoesNext} data-testid="wizard">
      <header className="wizard-header">
        <h1>{t("wizard.title")}</h1>
        <span className="muted" data-testid="wizard-step">
          {t("wizard.step", shown)}
        </span>
        <div className="wizard-progress" role="progressbar" aria-valuemin={1} aria-valuemax={shown.total} aria-valuenow={shown.current} aria-label={t("wizard.title")}>
          <div style={{ width: `${(shown.current / shown.total) * 100}%` }} />
        </div>
      </header>
      <Step
          key={step.id}
          stepIndex={index}
          totalSteps={WIZARD_STEP_COUNT}
          onNext={onNext}
          onBack={() => index > 0 && go(index - 1)}
          onSkip={step.optional ? onSkip : undefined}
        />
    </div>
  );
}
