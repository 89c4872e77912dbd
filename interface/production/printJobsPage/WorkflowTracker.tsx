// The job's progress strip: order, production, quality, post-production, stock, sale.
import { Fragment } from "react";
import { useTranslation } from "react-i18next";
import { Check, CircleDot, Minus, X } from "lucide-react";
import { WORKFLOW_STEPS, workflowSteps, type QcRecord, type StepState } from "../printJobRules";

const ICONS: Record<Exclude<StepState, "pending">, typeof Check> = { completed: Check, active: CircleDot, failed: X, skipped: Minus };

export function WorkflowTracker({ status, qc }: { status: string; qc: QcRecord | null }) {
  const { t } = useTranslation();
  const steps = workflowSteps(status, qc);
  return (
    <div className="workflow-strip" data-testid="workflow-tracker">
      {WORKFLOW_STEPS.map((step, i) => {
        const state = steps[step];
        const Icon = state === "pending" ? null : ICONS[state];
        return (
          <Fragment key={step}>
            {i > 0 && <span className={`workflow-link${steps[WORKFLOW_STEPS[i - 1]] === "completed" ? " is-done" : ""}`} aria-hidden="true" />}
            <span className={`workflow-step is-${state}`} data-state={state}>
              {Icon ? <Icon size={14} aria-hidden="true" /> : <span>{i + 1}</span>} {t(`workflow.${step}`)}
            </span>
          </Fragment>
        );
      })}
    </div>
  );
}
