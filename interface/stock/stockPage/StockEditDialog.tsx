// Changes a stock row's selling price and shelf location.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useOpening } from "../../shell/components/useOpening";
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
  const [form, setForm] = useState<StockEdit>({ unit_price: "", shelf_location: "" });
  const { saving, error, setError, submit } = useDialogSave(async () => {
    if (row) await updateStockRow(accountId, row, form);
  }, onSaved);
  useOpening(!!row, row, (opened) => {
    if (opened) setForm({ unit_price: String(opened.unit_price), shelf_location: opened.shelf_location ?? "" });
    setError(null);
  });

  return (
    <Modal open={!!row} title={t("stock.edit")} onClose={onClose} onSubmit={submit} size="sm" footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="stock-form">
        <label className="stock-field">{t("stock.unitPrice")}
          <input name="unit_price" inputMode="decimal" autoFocus value={String(form.unit_price)} aria-invalid={error !== null}
            onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, unit_price: value })); }} />
        </label>
        <label className="stock-field">{t("stock.location")}
          <input name="shelf_location" value={form.shelf_location} onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, shelf_location: value })); }} />
        </label>
        {error && <p className="field-error stock-wide" role="alert">{error}</p>}
      </div>
    </Modal>
  );
}
