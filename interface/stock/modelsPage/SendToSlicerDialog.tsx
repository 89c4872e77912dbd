// Chooses a printer and opens the slicers page for the model's mesh.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { Modal } from "../../shell/components/Modal";
import { EmptyState } from "../../shell/components/EmptyState";
import { listPrinterChoices, type ModelRow } from "../models";

export interface SendToSlicerDialogProps {
  accountId: string;
  model: ModelRow | null;
  onClose(): void;
}

export function SendToSlicerDialog({ accountId, model, onClose }: SendToSlicerDialogProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [printers, setPrinters] = useState<{ id: string; name: string }[]>([]);
  useEffect(() => {
    if (model) listPrinterChoices(accountId).then(setPrinters, () => setPrinters([]));
  }, [model, accountId]);
  return (
    <Modal open={!!model} title={t("models.sendToSlicer")} onClose={onClose} size="sm"
      footer={<button type="button" className="btn" onClick={onClose}>{t("common.close")}</button>}>
      {printers.length === 0 ? <EmptyState size="sm" title={t("models.noPrinters")} /> : (
        <ul className="stock-choice-list">
          {printers.map((p) => (
            <li key={p.id}>
              <button type="button" className="btn" onClick={() => model?.stl_path && navigate(`/slicer/${encodeURIComponent(p.id)}?stl=${encodeURIComponent(model.stl_path)}`)}>
                <span translate="no">{p.name}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </Modal>
  );
}
