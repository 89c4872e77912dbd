// The proposals of automatic assignment, each changeable before they are applied.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import type { Proposal } from "../printJobRules";
import type { JobPrinter, PrintJobRow } from "../printJobs";
import { statusLook } from "../../printers/register/printerRules";

export function QuorAssignDialog({ proposals, jobs, printers, onClose, onApply }: {
  proposals: Proposal[]; jobs: PrintJobRow[]; printers: JobPrinter[]; onClose(): void; onApply(chosen: Proposal[], full: boolean): Promise<void>;
}) {
  const { t } = useTranslation();
  const { confirm } = useConfirm();
  const [rows, setRows] = useState(proposals);
  const [full, setFull] = useState(false);
  const apply = async () => {
    if (full && !(await confirm({ title: t("jobsPage.assign.fullTitle"), message: t("jobsPage.assign.fullMessage"), confirmText: t("jobsPage.assign.fullConfirm"), danger: true }))) return;
    await onApply(rows, full);
  };
  return (
    <Modal open size="lg" title={t("jobsPage.assign.title")} onClose={onClose} footer={(
      <>
        <button type="button" className="btn" onClick={onClose}>{t("common.cancel")}</button>
        <button type="button" className="btn btn-primary" onClick={apply}>{t("jobsPage.assign.apply")}</button>
      </>
    )}>
      <p>{t("jobsPage.assign.intro")}</p>
      <table className="data-table">
        <thead><tr><th>{t("jobsPage.model")}</th><th>{t("jobsPage.assign.material")}</th><th>{t("jobsPage.assign.printer")}</th><th>{t("jobsPage.assign.bed")}</th></tr></thead>
        <tbody>
          {rows.map((p, i) => (
            <tr key={p.jobId} data-testid="assign-row">
              <td translate="no">{jobs.find((j) => j.id === p.jobId)?.model_name ?? "—"}</td>
              <td translate="no">{p.material}</td>
              <td>
                <select aria-label={t("jobsPage.assign.printer")} value={p.printerId ?? ""} onChange={(e) => setRows(rows.map((r, k) => (k === i ? { ...r, printerId: e.target.value || null } : r)))}>
                  <option value="">{t("jobsPage.assign.none")}</option>
                  {printers.map((pr) => (
                    <option key={pr.id} value={pr.id} translate="no">{pr.name}{pr.status && pr.status !== "free" ? ` (${t(`printers.statusWord.${statusLook(pr.status)}`)})` : ""}</option>
                  ))}
                </select>
              </td>
              {/* No bed check is made here, so none is claimed. */}
              <td>—</td>
            </tr>
          ))}
        </tbody>
      </table>
      <label className="prod-check">
        <input type="checkbox" checked={full} onChange={(e) => setFull(e.target.checked)} /> {t("jobsPage.assign.fullAutomation")}
      </label>
      {full && <p className="field-error">{t("jobsPage.assign.fullWarning")}</p>}
    </Modal>
  );
}
