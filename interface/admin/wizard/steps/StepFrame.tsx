import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import type { StepProps } from "../wizardTypes";

interface FrameProps extends Pick<StepProps, "onBack" | "onSkip" | "stepIndex"> {
  title: ReactNode;
  subtitle?: ReactNode;
  children?: ReactNode;
  error?: string | null;
  /** The step's own next action: its checks and saving. */
  onNextClick?: () => void;
  nextLabel?: ReactNode;
  busy?: boolean;
  nextDisabled?: boolean;
  hideNext?: boolean;
}

/** The common frame of a step: title, content, error line and the back / skip / next buttons. */
export function StepFrame(p: FrameProps) {
  const { t } = useTranslation();
  return (
    <div className="wizard-step">
      <h2 className="wizard-step-title">{p.title}</h2>
      {p.subtitle && <p className="muted">{p.subtitle}</p>}
      <div className="wizard-step-body">{p.children}</div>
      {p.error && (
        <p className="wizard-error" role="alert">
          {p.error}
        </p>
      )}
      <div className="wizard-buttons">
        {p.stepIndex > 0 && (
          <button type="button" className="btn" onClick={p.onBack}>
            {t("common.back")}
          </button>
        )}
        <span className="wizard-spacer" />
        {p.onSkip && (
          <button type="button" className="btn" onClick={p.onSkip}>
            {t("wizard.skip")}
          </button>
        )}
        {!p.hideNext && (
          <button type="button" className="btn btn-primary" data-wizard-next disabled={p.busy || p.nextDisabled} onClick={p.onNextClick}>
            {p.busy ? t("common.loading") : (p.nextLabel ?? t("wizard.next"))}
          </button>
        )}
      </div>
    </div>
  );
}

export function Field({ label, children }: { label: ReactNode; children: ReactNode }) {
  return (
    <label className="wizard-field">
      {label}
      {children}
    </label>
  );
}
