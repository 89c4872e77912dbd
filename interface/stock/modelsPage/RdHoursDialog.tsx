// Logs research-and-development hours on a model, with its latest entries.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { formatDate, formatNumber } from "../../shell/format";
import { localDate } from "../calendarDates";
import { listRdHours, logRdHours, type ModelRow, type RdHoursRow } from "../models";
import { useDialogSave } from "../useDialogSave";

export interface RdHoursDialogProps {
  accountId: string;
  model: ModelRow | null;
  onClose(): void;
}

export function RdHoursDialog({ accountId, model, onClose }: RdHoursDialogProps) {
  const { t, i18n } = useTranslation();
  const [entry, setEntry] = useState({ hours: "", workDate: localDate(new Date()), description: "" });
  const [entries, setEntries] = useState<RdHoursRow[]>([]);
  const { saving, error, setError, submit } = useDialogSave(async () => {
    if (!model) return;
    await logRdHours(accountId, model.id, entry);
    return "ipBox.logged";
  }, onClose);
  useEffect(() => {
    setEntry({ hours: "", workDate: localDate(new Date()), description: "" });
    setError(null);
    setEntries([]);
    if (model) listRdHours(accountId, model.id).then(setEntries, () => setEntries([]));
  }, [model, accountId]); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <Modal open={!!model} title={`🧪 ${t("ipBox.logTime")}`} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      {model && (
        <div className="stock-form">
          <p className="stock-dialog-lead stock-wide" translate="no">{model.name}</p>
          <label className="stock-field">{t("ipBox.hours")}
            <input name="hours" inputMode="decimal" autoFocus value={entry.hours} onChange={(e) => { const value = e.target.value; setEntry((x) => ({ ...x, hours: value })); }} />
          </label>
          <label className="stock-field">{t("ipBox.workDate")}
            <input name="work_date" type="date" value={entry.workDate} onChange={(e) => { const value = e.target.value; setEntry((x) => ({ ...x, workDate: value })); }} />
          </label>
          <label className="stock-field stock-wide">{t("ipBox.description")}
            <input name="description" value={entry.description} onChange={(e) => { const value = e.target.value; setEntry((x) => ({ ...x, description: value })); }} />
          </label>
          {error && <p className="field-error stock-wide" role="alert">{error}</p>}
          <section className="stock-wide" aria-label={t("ipBox.monthlySummary")}>
            <h3 className="stock-subtitle">{t("ipBox.monthlySummary")}</h3>
            {entries.length === 0 ? <p className="muted">—</p> : (
              <ul className="stock-history">
                {entries.map((r) => (
                  <li key={r.id}><span>{formatNumber(r.hours, 1, i18n.language)} h — <span translate="no">{r.description ?? "—"}</span></span><span>{formatDate(r.work_date, i18n.language)}</span></li>
                ))}
              </ul>
            )}
          </section>
        </div>
      )}
    </Modal>
  );
}
