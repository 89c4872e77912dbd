import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { backupInterval, loadBackupPreference, saveBackupPreference } from "../wizardQueries";
import type { StepProps } from "../wizardTypes";
import { Field, StepFrame } from "./StepFrame";

export default function BackupStep(props: StepProps) {
  const { t } = useTranslation();
  const [auto, setAuto] = useState(true);
  const [days, setDays] = useState("7");
  const [loaded, setLoaded] = useState(false);
  useEffect(() => {
    void loadBackupPreference().then((p) => {
      setAuto(p.autoBackup);
      setDays(String(p.intervalDays));
      setLoaded(true);
    });
  }, []);
  if (!loaded) return <p className="muted">{t("common.loading")}</p>;

  const next = async () => {
    await saveBackupPreference(auto, backupInterval(days));
    props.onNext();
  };

  return (
    <StepFrame {...props} title={t("wizard.steps.backup")} onNextClick={() => void next()}>
      <label className="row">
        <input type="checkbox" name="autoBackup" checked={auto} onChange={(e) => setAuto(e.target.checked)} /> {t("wizard.fields.autoBackup")}
      </label>
      {auto && (
        <Field label={t("wizard.fields.intervalDays")}>
          <input name="intervalDays" type="number" min={1} max={30} value={days} onChange={(e) => setDays(e.target.value)} />
        </Field>
      )}
      <p className="muted">{t("wizard.fields.backupInfo")}</p>
    </StepFrame>
  );
}
