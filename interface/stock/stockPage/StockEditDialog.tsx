// Changes a stock row's selling price and location.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useDialogSave } from "../useDialogSave";
import { updateStockRow, type StockEdit, type StockRow } from "../stockRows";

export interface StockEditDialogProps {
  accountId: string;
  row: StockRow | null;
  onClose(): void;
  onSaved(): void;
}

export function StockEditDialog({ accountId, row, onClose, onSaved }: StockEditDialogProps) {
  const { t } = useTranslation();
  const [form, setForm] = useState<StockEdit>({ unit_price: "", location: "" });
  const { saving, error, setError, submit } = useDialogSave(async () => {
    if (row) await updateStockRow(accountId, row, form);
  }, onSaved);
  useEffect(() => {
    if (row) setForm({ unit_price: String(row.unit_price), location: row.location ?? "" });
    setError(null);
  }, [row]); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <Modal open={!!row} title={t("stock.edit")} onClose={onClose} onSubmit={submit} size="sm" footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="stock-form">
        <label className="stock-field">{t("stock.unitPrice")}
          <input name="unit_price" inputMode="decimal" autoFocus value={String(form.unit_price)} aria-invalid={error !== null}
            onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, unit_price: value })); }} />
        </label>
        <label className="stock-field">{t("stock.location")}
          <input name="location" value={form.location} onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, location: value })); }} />
        </label>
        {error && <p className="field-error stock-wide" role="alert">{error}</p>}
      </div>
    </Modal>
  );
}
