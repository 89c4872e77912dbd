import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../../shell/auth";
import { saveWarehouseStep } from "../wizardQueries";
import type { StepProps } from "../wizardTypes";
import { Field, StepFrame } from "./StepFrame";
import { useStepAction } from "./useStepAction";

export default function WarehouseStep(props: StepProps) {
  const { t } = useTranslation();
  const { user } = useAuth();
  const [name, setName] = useState(() => t("wizard.warehouse.defaultName"));
  const [location, setLocation] = useState("");
  const { busy, error, run } = useStepAction(props.onNext);

  const next = () => run(async () => void (await saveWarehouseStep(user?.id ?? null, name, location)));

  return (
    <StepFrame {...props} title={t("wizard.steps.warehouse")} error={error} busy={busy} onNextClick={() => void next()}>
      <div className="settings-form">
        <Field label={t("wizard.fields.warehouseName")}>
          <input name="warehouseName" value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        <Field label={t("wizard.fields.location")}>
          <input name="location" value={location} placeholder={t("wizard.warehouse.locationPlaceholder")} onChange={(e) => setLocation(e.target.value)} />
        </Field>
      </div>
    </StepFrame>
  );
}
