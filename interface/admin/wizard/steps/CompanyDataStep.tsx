import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../../shell/auth";
import { loadCompanyStep, saveCompanyStep, type CompanyStepData } from "../wizardQueries";
import type { StepProps } from "../wizardTypes";
import { Field, StepFrame } from "./StepFrame";
import { useStepAction } from "./useStepAction";

const FIELDS: Array<{ key: keyof CompanyStepData; label: string; placeholder?: string }> = [
  { key: "company_name", label: "wizard.fields.companyName" },
  { key: "nip", label: "NIP", placeholder: "1234567890" },
  { key: "street", label: "wizard.fields.address" },
  { key: "postal_code", label: "wizard.fields.postalCode" },
  { key: "city", label: "wizard.fields.city" },
  { key: "email", label: "E-mail" },
  { key: "phone", label: "wizard.fields.phone" },
];

export default function CompanyDataStep(props: StepProps) {
  const { t } = useTranslation();
  const { user } = useAuth();
  const [data, setData] = useState<CompanyStepData | null>(null);
  const { busy, error, run } = useStepAction(props.onNext);

  useEffect(() => {
    void loadCompanyStep(user?.id ?? "").then(setData);
  }, [user?.id]);

  // The fields show once the stored values are in, so nothing typed is overwritten.
  if (!data) return <p className="muted">{t("common.loading")}</p>;
  const form = data;
  const next = () => run(() => saveCompanyStep(user?.id ?? null, form));

  return (
    <StepFrame {...props} title={t("wizard.steps.company_data")} error={error} busy={busy} onNextClick={() => void next()}>
      <div className="settings-form">
        {FIELDS.map((f) => (
          <Field key={f.key} label={f.label.startsWith("wizard.") ? t(f.label) : f.label}>
            <input name={f.key} value={form[f.key]} placeholder={f.placeholder} onChange={(e) => setData({ ...form, [f.key]: e.target.value })} />
          </Field>
        ))}
      </div>
    </StepFrame>
  );
}
