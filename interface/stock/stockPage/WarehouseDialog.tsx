// Adds a warehouse or renames and retypes one; a stored type the list lacks stays choosable and kept.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useOpening } from "../../shell/components/useOpening";
import { useDialogSave } from "../useDialogSave";
import { saveWarehouse, warehouseTypeChoices, type WarehouseForm, type WarehouseRow } from "../warehouses";

export interface WarehouseDialogProps {
  accountId: string;
  editing: WarehouseRow | "new" | null;
  onClose(): void;
  onSaved(): void;
}

export function WarehouseDialog({ accountId, editing, onClose, onSaved }: WarehouseDialogProps) {
  const { t } = useTranslation();
  const [form, setForm] = useState<WarehouseForm>({ name: "", type: "finished" });
  const stored = editing && editing !== "new" ? editing : null;
  const { saving, error, setError, submit, fields } = useDialogSave(async () => {
    if (editing) await saveWarehouse(accountId, stored, form);
  }, onSaved, editing);
  useOpening(!!editing, editing, () => {
    setForm(stored ? { name: stored.name, type: stored.type } : { name: "", type: "finished" });
    setError(null);
  });

  return (
    <Modal open={!!editing} title={t(editing === "new" ? "warehouses.addNew" : "warehouses.edit")} onClose={onClose} onSubmit={submit} size="sm"
      footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="stock-form">
        <label className="stock-field">{t("warehouses.name")}
          <input name="name" autoFocus value={form.name} onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, name: value })); }} {...fields.input("name")} />
          {fields.message("name")}
        </label>
        <label className="stock-field">{t("warehouses.type")}
          <select name="type" value={form.type} onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, type: value })); }} {...fields.input("type")}>
            {warehouseTypeChoices(stored?.type).map((type) => <option key={type} value={type}>{t(`warehouses.type_${type}`, type)}</option>)}
          </select>
          {fields.message("type")}
        </label>
        {error && <p className="field-error stock-wide" role="alert">{error}</p>}
      </div>
    </Modal>
  );
}
