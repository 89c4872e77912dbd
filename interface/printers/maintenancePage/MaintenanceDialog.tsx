// The form of one service-book entry.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useFieldErrors } from "../../shell/components/useFieldErrors";
import { useToast } from "../../shell/notices/ToastProvider";
import {
  maintenanceChoices, maintenanceFormOf, maintenanceStatusKey, maintenanceTypeKey, newMaintenanceForm, saveMaintenance,
  type MaintenanceEntry, type MaintenanceForm,
} from "../maintenance/maintenanceLog";
import { failureText } from "../fleetErrors";

export interface MaintenanceDialogProps {
  open: boolean;
  accountId: string;
  editing: MaintenanceEntry | null;
  printers: { id: string; name: string }[];
  onClose(): void;
  onSaved(): void;
}

export function MaintenanceDialog({ open, accountId, editing, printers, onClose, onSaved }: MaintenanceDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState<MaintenanceForm>(newMaintenanceForm());
  const [saving, setSaving] = useState(false);
  const fields = useFieldErrors(open);
  useEffect(() => {
    if (open) setForm(editing ? maintenanceFormOf(editing) : newMaintenanceForm());
  }, [open, editing]);

  const choices = maintenanceChoices(editing);
  const set = (key: keyof MaintenanceForm, value: string) => setForm((f) => ({ ...f, [key]: value }));
  const input = (key: keyof MaintenanceForm, label: string, extra: Record<string, unknown> = {}) => (
    <label className="fleet-field">{label}
      <input name={key} value={form[key]} onChange={(e) => set(key, e.target.value)} {...extra} {...fields.input(key)} />
      {fields.message(key)}
    </label>
  );
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    fields.clear();
    try {
      await saveMaintenance(accountId, editing, form);
      toast.success(t("common.success"));
      onSaved();
    } catch (error) {
      if (!fields.take(error)) toast.error(failureText(error, t));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal open={open} size="lg" title={t(editing ? "maintenance.edit" : "maintenance.add")} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="fleet-form">
        <label className="fleet-field">{`${t("maintenance.printer")} *`}
          <select name="printer_id" value={form.printer_id} onChange={(e) => set("printer_id", e.target.value)} {...fields.input("printer_id")}>
            <option value="">—</option>
            {printers.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
          </select>
          {fields.message("printer_id")}
        </label>
        <label className="fleet-field">{t("maintenance.type")}
          <select name="type" value={form.type} onChange={(e) => set("type", e.target.value)} {...fields.input("type")}>
            {choices.types.map((type) => <option key={type} value={type}>{t(maintenanceTypeKey(type), type)}</option>)}
          </select>
          {fields.message("type")}
        </label>
        <label className="fleet-field wide">{`${t("maintenance.entryTitle")} *`}
          <input name="title" autoFocus value={form.title} onChange={(e) => set("title", e.target.value)} {...fields.input("title")} />
          {fields.message("title")}
        </label>
        {input("performed_at", t("maintenance.performedAt"), { type: "date" })}
        {input("next_due_at", t("maintenance.nextDueAt"), { type: "date" })}
        {input("cost", t("maintenance.cost"), { type: "number", step: 0.01, min: 0 })}
        {input("duration_minutes", t("maintenance.duration"), { type: "number", step: 1, min: 0 })}
        {input("parts_used", t("maintenance.partsUsed"), { placeholder: t("maintenance.partsPlaceholder") })}
        <label className="fleet-field">{t("common.status")}
          <select name="status" value={form.status} onChange={(e) => set("status", e.target.value)} {...fields.input("status")}>
            {choices.statuses.map((s) => <option key={s} value={s}>{t(maintenanceStatusKey(s), s)}</option>)}
          </select>
          {fields.message("status")}
        </label>
        <label className="fleet-field wide">{t("common.notes")}
          <textarea name="description" value={form.description} onChange={(e) => set("description", e.target.value)} />
        </label>
      </div>
    </Modal>
  );
}
