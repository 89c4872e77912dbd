// Adding or editing a print job: the form, its costs as they change, the
// progress strip and the job's timelapse recordings.
import { useEffect, useMemo, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { SearchableSelect, type Choice } from "../../shell/components/SearchableSelect";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { PRINT_JOB_STATUSES, readQcRecord, type PrintJobForm } from "../printJobRules";
import { costOfForm, getJobFilament, savePrintJob, searchJobFilaments, searchJobModels, type JobFilament, type JobReferences } from "../printJobs";
import { CostBreakdownPanel } from "./CostBreakdownPanel";
import { TimelapseSection } from "./TimelapseSection";
import { WorkflowTracker } from "./WorkflowTracker";

export interface PrintJobDialogProps {
  accountId: string;
  jobId: string | null;
  initial: PrintJobForm;
  /** The printers and settings; the model and filament are searched here and fetched when chosen. */
  refs: JobReferences;
  /** The names of the job's model and filament, when it has them. */
  named?: { model?: Choice | null; filament?: Choice | null };
  onClose(): void;
  onSaved(): void;
}

const NUMBER_FIELDS = [
  ["quantity", "jobsPage.quantity"], ["filament_used_g", "printJobs.filamentUsed"], ["duration_minutes", "printJobs.duration"],
  ["extra_cost", "printJobs.extraCost"], ["setup_cost", "printJobs.setupCost"], ["postprocessing_cost", "printJobs.postprocessingCost"],
  ["qc_cost", "printJobs.qcCost"], ["packaging_cost", "printJobs.packagingCost"],
] as const;

export function PrintJobDialog({ accountId, jobId, initial, refs: pageRefs, named, onClose, onSaved }: PrintJobDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const [model, setModel] = useState<Choice | null>(named?.model ?? null);
  const [filament, setFilament] = useState<JobFilament | null>(null);
  const [modelMissing, setModelMissing] = useState(false);
  // The costs read the chosen filament's price and weight: fetched whenever another is chosen.
  useEffect(() => {
    let live = true;
    getJobFilament(accountId, form.filament_id).then((f) => live && setFilament(f), () => live && setFilament(null));
    return () => {
      live = false;
    };
  }, [accountId, form.filament_id]);
  const refs = useMemo<JobReferences>(() => ({
    ...pageRefs,
    models: model && model.id === form.model_id ? [{ ...model }] : [],
    filaments: filament && filament.id === form.filament_id ? [filament] : [],
  }), [pageRefs, model, filament, form.model_id, form.filament_id]);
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
    if (!jobId && !form.model_id) {
      setModelMissing(true);
      return;
    }
    // The costs wait for the chosen filament's price.
    if (errors.length > 0 || (form.filament_id && filament?.id !== form.filament_id)) return;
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
  const choice = (key: "printer_id", label: string, list: Array<{ id: string; name: string }>) => (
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
        <SearchableSelect className="prod-field" name="model_id" label={t("jobsPage.model")} value={form.model_id} current={named?.model}
          search={(text) => searchJobModels(accountId, text)} error={modelMissing && !form.model_id ? t("printJobs.errors.modelRequired") : null}
          onChange={(id, chosen) => { setModel(chosen); set("model_id", id); }} />
        {choice("printer_id", "jobsPage.printer", refs.printers)}
        <SearchableSelect className="prod-field" name="filament_id" label={t("jobsPage.filament")} value={form.filament_id}
          current={filament ? { id: filament.id, name: filament.name } : named?.filament}
          search={(text) => searchJobFilaments(accountId, text)} onChange={(id) => set("filament_id", id)} />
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
