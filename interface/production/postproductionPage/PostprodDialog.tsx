// Adding or editing a post-production batch with its step checklist.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Plus, X } from "lucide-react";
import { Modal } from "../../shell/components/Modal";
import { SearchableSelect, type Choice } from "../../shell/components/SearchableSelect";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { checkPostprodForm, saveBatch, type PostprodForm, type PostprodStep } from "../postproduction";
import { searchModelChoices } from "../modelChoices";

/** `model`: the batch's model as the list names it (a model the search has not found yet still shows). */
export function PostprodDialog({ accountId, id, initial, model, onClose, onSaved }: {
  accountId: string; id: string | null; initial: PostprodForm; model: Choice | null; onClose(): void; onSaved(): void;
}) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const { errors } = checkPostprodForm(form);
  const set = <K extends keyof PostprodForm>(k: K, v: PostprodForm[K]) => setForm((f) => ({ ...f, [k]: v }));
  const setStep = (i: number, step: Partial<PostprodStep>) => set("steps", form.steps.map((s, k) => (k === i ? { ...s, ...step } : s)));
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (errors.length) return;
    setSaving(true);
    try {
      await saveBatch(accountId, id, form);
      toast.success(t("common.success"));
      onSaved();
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setSaving(false);
    }
  };
  const field = (key: "quantity" | "extra_cost" | "quality_rating" | "defects_count", label: string) => (
    <label className="prod-field">
      {label}
      <input type="text" inputMode="decimal" name={key} value={String(form[key])} aria-invalid={errors.includes(key)} onChange={(e) => set(key, e.target.value)} />
      {errors.includes(key) && <span className="field-error">{t("postproduction.invalid")}</span>}
    </label>
  );
  return (
    <Modal open size="lg" title={t(id ? "postproduction.edit" : "postproduction.add")} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="prod-form">
        <SearchableSelect className="prod-field" name="model_id" label={t("jobsPage.model")} value={form.model_id} current={model}
          search={(text) => searchModelChoices(accountId, text)} onChange={(v) => set("model_id", v)} />
        {field("quantity", t("jobsPage.quantity"))}
        <label className="prod-field">
          {t("postproduction.assignee")}
          <input type="text" name="assigned_to" placeholder={t("postproduction.assigneePlaceholder")} value={form.assigned_to} onChange={(e) => set("assigned_to", e.target.value)} />
        </label>
        {field("extra_cost", t("postproduction.extraCost"))}
        {field("quality_rating", `${t("postproduction.rating")} (1-5)`)}
        {field("defects_count", t("postproduction.defects"))}
        <div className="prod-field wide">
          {t("postproduction.steps")}
          <ul className="prod-list" data-testid="steps">
            {form.steps.map((s, i) => (
              <li key={i} className="prod-row">
                <input type="checkbox" aria-label={t("postproduction.stepDone", { step: s.name || i + 1 })} checked={s.done} onChange={(e) => setStep(i, { done: e.target.checked })} />
                <input type="text" aria-label={t("postproduction.stepName")} placeholder={t("postproduction.stepName")} value={s.name} style={{ flex: 1, textDecoration: s.done ? "line-through" : undefined, opacity: s.done ? 0.6 : 1 }} onChange={(e) => setStep(i, { name: e.target.value })} />
                <input type="number" min={0} aria-label={t("postproduction.minutes")} placeholder="min" style={{ width: 80 }} value={s.time_minutes ?? ""} onChange={(e) => setStep(i, { time_minutes: e.target.value === "" ? undefined : Number(e.target.value) })} />
                {form.steps.length > 1 && (
                  <button type="button" className="prod-icon-btn danger" aria-label={t("postproduction.removeStep")} title={t("postproduction.removeStep")} onClick={() => set("steps", form.steps.filter((_, k) => k !== i))}><X size={14} aria-hidden="true" /></button>
                )}
              </li>
            ))}
          </ul>
          <button type="button" className="btn" onClick={() => set("steps", [...form.steps, { name: "", done: false }])}><Plus size={14} aria-hidden="true" /> {t("postproduction.addStep")}</button>
        </div>
        <label className="prod-field wide">
          {t("common.notes")}
          <textarea name="notes" value={form.notes} onChange={(e) => set("notes", e.target.value)} />
        </label>
      </div>
    </Modal>
  );
}
