import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../../shell/auth";
import { loadCostDefaults, saveCostDefaults, type CostDefaults } from "../wizardQueries";
import type { StepProps } from "../wizardTypes";
import { Field, StepFrame } from "./StepFrame";
import { useStepAction } from "./useStepAction";

const FIELDS: Array<{ key: keyof CostDefaults; label: string; step: string }> = [
  { key: "electricity_cost_kwh", label: "wizard.fields.electricity", step: "0.01" },
  { key: "labor_cost_hour", label: "wizard.fields.labor", step: "0.01" },
  { key: "default_margin_pct", label: "wizard.fields.margin", step: "0.1" },
  { key: "default_vat_rate", label: "VAT (%)", step: "0.1" },
];

export default function CostDefaultsStep(props: StepProps) {
  const { t } = useTranslation();
  const { user } = useAuth();
  const [values, setValues] = useState<CostDefaults | null>(null);
  const { busy, error, run } = useStepAction(props.onNext);
  useEffect(() => void loadCostDefaults().then(setValues), []);

  // The fields show once the stored values are in, so nothing typed is overwritten.
  if (!values) return <p className="muted">{t("common.loading")}</p>;
  // The defaults become the signed-in account's cost rates; a refusal names its reason in words.
  const next = () =>
    run(async () => {
      if (!user) return t("wizard.errors.noUser");
      const problem = await saveCostDefaults(user.id, values);
      return problem && t(`wizard.errors.${problem}`, { defaultValue: problem });
    });

  return (
    <StepFrame {...props} title={t("wizard.steps.cost_defaults")} error={error} busy={busy} onNextClick={() => void next()}>
      <div className="settings-form">
        {FIELDS.map((f) => (
          <Field key={f.key} label={f.label.startsWith("wizard.") ? t(f.label) : f.label}>
            <input name={f.key} type="number" step={f.step} value={values[f.key]} onChange={(e) => setValues({ ...values, [f.key]: e.target.value })} />
          </Field>
        ))}
      </div>
    </StepFrame>
  );
}
