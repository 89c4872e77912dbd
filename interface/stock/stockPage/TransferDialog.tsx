// Moves a stock row to another active warehouse.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useDialogSave } from "../useDialogSave";
import { transferStock, type MovableStockRow, type WarehouseRow } from "../warehouses";

export interface TransferDialogProps {
  accountId: string;
  open: boolean;
  rows: MovableStockRow[];
  warehouses: WarehouseRow[];
  onClose(): void;
  onDone(): void;
}

export function TransferDialog({ accountId, open, rows, warehouses, onClose, onDone }: TransferDialogProps) {
  const { t } = useTranslation();
  const [rowId, setRowId] = useState("");
  const [targetId, setTargetId] = useState("");
  const [quantity, setQuantity] = useState("1");
  const row = rows.find((r) => r.id === rowId) ?? null;
  const { saving, error, setError, submit } = useDialogSave(async () => {
    if (!row) throw new Error("warehouses.errors.rowRequired");
    await transferStock(accountId, row, targetId, quantity);
  }, onDone);
  const targets = warehouses.filter((w) => w.active === 1 && w.id !== row?.warehouse_id);

  useEffect(() => {
    if (!open) return;
    setRowId("");
    setTargetId("");
    setQuantity("1");
    setError(null);
  }, [open]); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <Modal open={open} title={t("warehouses.transfer")} onClose={onClose} onSubmit={submit}
      footer={<ModalSaveFooter onCancel={onClose} saving={saving} saveLabel={t("common.confirm")} />}>
      <div className="stock-form">
        <label className="stock-field stock-wide">{t("warehouses.stockRow")}
          <select name="row" value={rowId} onChange={(e) => {
            const next = rows.find((r) => r.id === e.target.value);
            setRowId(e.target.value);
            if (next) setQuantity(String(next.quantity));
          }}>
            <option value="">—</option>
            {rows.map((r) => (
              <option key={r.id} value={r.id}>{`${r.model_name ?? "—"} (${r.quantity}) — ${r.warehouse_name ?? "—"}`}</option>
            ))}
          </select>
        </label>
        <label className="stock-field">{t("warehouses.target")}
          <select name="target" value={targetId} onChange={(e) => setTargetId(e.target.value)}>
            <option value="">—</option>
            {targets.map((w) => <option key={w.id} value={w.id}>{w.name}</option>)}
          </select>
        </label>
        <label className="stock-field">{t("stock.quantity")}
          <input name="quantity" inputMode="numeric" value={quantity} onChange={(e) => setQuantity(e.target.value)} />
        </label>
        <p className="field-hint stock-wide">{t("warehouses.wholeRowHint")}</p>
        {error && <p className="field-error stock-wide" role="alert">{error}</p>}
      </div>
    </Modal>
  );
}
