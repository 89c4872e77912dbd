// The quality check of a finished job: visual and dimensional result, surface stars, defects.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { readQcRecord } from "../printJobRules";
import { recordQualityCheck, type PrintJobRow, type QcDecision } from "../printJobs";

export function QualityCheckDialog({ accountId, job, inspector, onClose, onDone }: {
  accountId: string; job: PrintJobRow; inspector: string; onClose(): void; onDone(): void;
}) {
  const { t } = useTranslation();
  const toast = useToast();
  const old = readQcRecord(job.notes);
  const [d, setD] = useState<QcDecision>({
    visual: old?.visual ?? "pass", dimensional: old?.dimensional ?? "pass", surface: old?.surface ?? 4, defects: old?.defects ?? "", notes: old?.notes ?? "",
  });
  const [busy, setBusy] = useState(false);
  const decide = async (passed: boolean) => {
    setBusy(true);
    try {
      await recordQualityCheck(accountId, job.id, d, passed, inspector);
      if (passed && job.model_id) toast.success(t("printJobs.pwGenerated"));
      toast.success(t(passed ? "printJobs.qcPassed" : "printJobs.qcFailed"));
      onDone();
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setBusy(false);
    }
  };
  const passFail = (key: "visual" | "dimensional") => (
    <fieldset className="prod-field">
      <legend>{t(`jobsPage.qc.${key}`)}</legend>
      <div className="prod-row">
        {(["pass", "fail"] as const).map((v) => (
          <label key={v} className="prod-check">
            <input type="radio" name={key} checked={d[key] === v} onChange={() => setD({ ...d, [key]: v })} /> {v === "pass" ? "✓ OK" : "✗ NOK"}
          </label>
        ))}
      </div>
    </fieldset>
  );
  return (
    <Modal open title={t("printJobs.qcCheck")} onClose={onClose} footer={(
      <>
        <button type="button" className="btn" onClick={onClose}>{t("common.cancel")}</button>
        <button type="button" className="btn btn-danger" disabled={busy} onClick={() => decide(false)}>{t("jobsPage.qc.fail")}</button>
        <button type="button" className="btn btn-primary" disabled={busy} onClick={() => decide(true)}>{t("jobsPage.qc.pass")}</button>
      </>
    )}>
      <p><span translate="no">{job.model_name ?? "—"}</span> × {job.quantity}</p>
      <div className="prod-form">
        {passFail("visual")}
        {passFail("dimensional")}
        <div className="prod-field wide">
          {t("jobsPage.qc.surface")}
          <div className="stars" role="group" aria-label={t("jobsPage.qc.surface")}>
            {[1, 2, 3, 4, 5].map((n) => (
              <button key={n} type="button" className={n <= d.surface ? "is-on" : ""} aria-label={t("jobsPage.qc.stars", { count: n })} aria-pressed={n <= d.surface} onClick={() => setD({ ...d, surface: n })}>★</button>
            ))}
            <span className="prod-note">{d.surface}/5</span>
          </div>
        </div>
        <label className="prod-field wide">
          {t("jobsPage.qc.defects")}
          <textarea name="defects" placeholder={t("jobsPage.qc.defectsPlaceholder")} value={d.defects} onChange={(e) => setD({ ...d, defects: e.target.value })} />
        </label>
        <label className="prod-field wide">
          {t("common.notes")}
          <textarea name="qcNotes" value={d.notes} onChange={(e) => setD({ ...d, notes: e.target.value })} />
        </label>
      </div>
    </Modal>
  );
}

export function MoveToStockDialog({ job, onClose, onConfirm }: { job: PrintJobRow; onClose(): void; onConfirm(location: string): Promise<void> }) {
  const { t } = useTranslation();
  const [location, setLocation] = useState("");
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    setBusy(true);
    try {
      await onConfirm(location);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal open title={t("jobsPage.moveToStock")} onClose={onClose} footer={(
      <>
        <button type="button" className="btn" onClick={onClose}>{t("common.cancel")}</button>
        <button type="button" className="btn btn-primary" disabled={busy} onClick={confirm}>{t("common.confirm")}</button>
      </>
    )}>
      <p><span translate="no">{job.model_name ?? "—"}</span> × {job.quantity}</p>
      <label className="prod-field">
        {t("jobsPage.shelfLocation")}
        <input type="text" name="shelf_location" placeholder={t("jobsPage.shelfPlaceholder")} value={location} onChange={(e) => setLocation(e.target.value)} />
      </label>
    </Modal>
  );
}
