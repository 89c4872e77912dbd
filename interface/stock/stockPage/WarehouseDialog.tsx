// Adds a warehouse or renames and retypes one.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useDialogSave } from "../useDialogSave";
import { WAREHOUSE_TYPES, saveWarehouse, type WarehouseForm, type WarehouseRow } from "../warehouses";

export interface WarehouseDialogProps {
  accountId: string;
  editing: WarehouseRow | "new" | null;
  onClose(): void;
  onSaved(): void;
}

export function WarehouseDialog({ accountId, editing, onClose, onSaved }: WarehouseDialogProps) {
  const { t } = useTranslation();
  const [form, setForm] = useState<WarehouseForm>({ name: "", type: "finished" });
  const { saving, error, setError, submit } = useDialogSave(async () => {
    if (editing) await saveWarehouse(accountId, editing === "new" ? null : editing, form);
  }, onSaved);
  useEffect(() => {
    setForm(editing && editing !== "new" ? { name: editing.name, type: editing.type } : { name: "", type: "finished" });
    setError(null);
  }, [editing]); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <Modal open={!!editing} title={t(editing === "new" ? "warehouses.addNew" : "warehouses.edit")} onClose={onClose} onSubmit={submit} size="sm"
      footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="stock-form">
        <label className="stock-field">{t("warehouses.name")}
          <input name="name" autoFocus value={form.name} aria-invalid={error !== null} onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, name: value })); }} />
        </label>
        <label className="stock-field">{t("warehouses.type")}
          <select name="type" value={form.type} onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, type: value })); }}>
            {WAREHOUSE_TYPES.map((type) => <option key={type} value={type}>{t(`warehouses.type_${type}`)}</option>)}
          </select>
        </label>
        {error && <p className="field-error stock-wide" role="alert">{error}</p>}
      </div>
    </Modal>
  );
}
