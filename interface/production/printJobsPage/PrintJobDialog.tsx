// Adding or editing a print job: the form, its costs as they change, the
// progress strip and the job's timelapse recordings.
import { useMemo, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { PRINT_JOB_STATUSES, readQcRecord, type PrintJobForm } from "../printJobRules";
import { costOfForm, savePrintJob, type JobReferences } from "../printJobs";
import { CostBreakdownPanel } from "./CostBreakdownPanel";
import { TimelapseSection } from "./TimelapseSection";
import { WorkflowTracker } from "./WorkflowTracker";

export interface PrintJobDialogProps {
  accountId: string;
  jobId: string | null;
  initial: PrintJobForm;
  refs: JobReferences;
  onClose(): void;
  onSaved(): void;
}

const NUMBER_FIELDS = [
  ["quantity", "jobsPage.quantity"], ["filament_used_g", "printJobs.filamentUsed"], ["duration_minutes", "printJobs.duration"],
  ["extra_cost", "printJobs.extraCost"], ["setup_cost", "printJobs.setupCost"], ["postprocessing_cost", "printJobs.postprocessingCost"],
  ["qc_cost", "printJobs.qcCost"], ["packaging_cost", "printJobs.packagingCost"],
] as const;

export function PrintJobDialog({ accountId, jobId, initial, refs, onClose, onSaved }: PrintJobDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const { breakdown, errors } = useMemo(() => {
    try {
      return costOfForm(form, refs);
    } catch {
      return { breakdown: null, errors: [] as string[] };
    }
  }, [form, refs]);
  const set = <K extends keyof PrintJobForm>(key: K, value: PrintJobForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (errors.length > 0) return;
    if (!refs.settings) {
      toast.error(t("printJobs.errors.noSettings"));
      return;
    }
    setSaving(true);
    try {
      await savePrintJob(accountId, jobId, form, refs);
      toast.success(t("common.success"));
      onSaved();
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setSaving(false);
    }
  };
  const choice = (key: "model_id" | "printer_id" | "filament_id", label: string, list: Array<{ id: string; name: string }>) => (
    <label className="prod-field">
      {t(label)}
      <select name={key} value={form[key]} onChange={(e) => set(key, e.target.value)}>
        <option value="">—</option>
        {list.map((x) => <option key={x.id} value={x.id} translate="no">{x.name}</option>)}
      </select>
    </label>
  );
  return (
    <Modal open title={t(jobId ? "jobsPage.editJob" : "jobsPage.addJob")} size="xl" onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      {jobId && <WorkflowTracker status={initial.status} qc={readQcRecord(initial.notes)} />}
      <div className="prod-form">
        {choice("model_id", "jobsPage.model", refs.models)}
        {choice("printer_id", "jobsPage.printer", refs.printers)}
        {choice("filament_id", "jobsPage.filament", refs.filaments)}
        <label className="prod-field">
          {t("common.status")}
          <select name="status" value={form.status} onChange={(e) => set("status", e.target.value)}>
            {PRINT_JOB_STATUSES.map((s) => <option key={s} value={s}>{t(`printJobs.status${s[0].toUpperCase()}${s.slice(1)}`)}</option>)}
          </select>
        </label>
        {NUMBER_FIELDS.map(([key, label]) => (
          <label key={key} className="prod-field">
            {t(label)}
            <input type="text" inputMode="decimal" name={key} value={String(form[key])} aria-invalid={errors.includes(key)} onChange={(e) => set(key, e.target.value)} />
            {errors.includes(key) && <span className="field-error">{t(key === "quantity" ? "jobsPage.quantityInvalid" : "jobsPage.numberInvalid")}</span>}
          </label>
        ))}
        <label className="prod-check">
          <input type="checkbox" name="failed" checked={form.failed} onChange={(e) => set("failed", e.target.checked)} /> {t("jobsPage.failed")}
        </label>
        {form.failed && (
          <label className="prod-field">
            {t("jobsPage.failureReason")}
            <input type="text" name="failure_reason" value={form.failure_reason} onChange={(e) => set("failure_reason", e.target.value)} />
          </label>
        )}
        <label className="prod-field wide">
          {t("common.notes")}
          <textarea name="notes" value={form.notes} onChange={(e) => set("notes", e.target.value)} />
        </label>
      </div>
      {!refs.settings && <p className="field-error">{t("printJobs.errors.noSettings")}</p>}
      {breakdown && <CostBreakdownPanel breakdown={breakdown} />}
      {jobId && <TimelapseSection accountId={accountId} jobId={jobId} />}
    </Modal>
  );
}
