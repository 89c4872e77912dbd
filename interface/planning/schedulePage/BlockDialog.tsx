// A maintenance block on a printer: printer, start and end, all required.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import type { SchedulePrinter } from "../schedule/scheduleQueries";

export interface BlockDialogProps {
  open: boolean;
  printers: SchedulePrinter[];
  onClose: () => void;
  onSave: (printerId: string, start: Date, end: Date) => Promise<boolean>;
}

export function BlockDialog({ open, printers, onClose, onSave }: BlockDialogProps) {
  const { t } = useTranslation();
  const [printerId, setPrinterId] = useState("");
  const [start, setStart] = useState("");
  const [end, setEnd] = useState("");
  const [saving, setSaving] = useState(false);
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!printerId || !start || !end) return;
    setSaving(true);
    // datetime-local values are local times without a zone: Date reads them as local.
    const saved = await onSave(printerId, new Date(start), new Date(end));
    setSaving(false);
    if (saved) {
      setPrinterId("");
      setStart("");
      setEnd("");
    }
  };
  return (
    <Modal open={open} title={t("scheduler.addMaintenance")} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="sales-form">
        <label className="plan-field wide">
          {t("schedule.printer")}
          <select required value={printerId} onChange={(e) => setPrinterId(e.target.value)}>
            <option value="">—</option>
            {printers.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
          </select>
        </label>
        <label className="plan-field">
          {t("scheduler.blockStart")}
          <input type="datetime-local" required value={start} onChange={(e) => setStart(e.target.value)} />
        </label>
        <label className="plan-field">
          {t("scheduler.blockEnd")}
          <input type="datetime-local" required value={end} onChange={(e) => setEnd(e.target.value)} />
        </label>
      </div>
    </Modal>
  );
}
