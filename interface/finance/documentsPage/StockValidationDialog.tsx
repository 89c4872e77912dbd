// The short lines of a release, with the choice to confirm it all the same.
import { useTranslation } from "react-i18next";
import { AlertTriangle } from "lucide-react";
import { Modal } from "../../shell/components/Modal";
import { formatNumber } from "../../shell/format";
import type { StockValidationResult } from "../warehouseRegister";

export interface StockValidationDialogProps {
  result: StockValidationResult | null;
  busy: boolean;
  onCancel(): void;
  onConfirm(): void;
}

export function StockValidationDialog({ result, busy, onCancel, onConfirm }: StockValidationDialogProps) {
  const { t, i18n } = useTranslation();
  const n = (v: number) => formatNumber(v, 0, i18n.language);
  const footer = (
    <>
      <button type="button" className="btn" onClick={onCancel}>{t("common.cancel")}</button>
      <button type="button" className="btn btn-primary" disabled={busy} onClick={onConfirm}>{t("docsExt.confirmWithStock")}</button>
    </>
  );
  return (
    <Modal open={!!result} size="md" title={<span><AlertTriangle size={16} aria-hidden="true" /> {t("docsExt.stockValidation")}</span>} onClose={onCancel} footer={footer}>
      <p>{t("docsExt.stockInsufficient")}</p>
      <table className="plain-table">
        <thead><tr><th>{t("docsExt.stockItemName")}</th><th className="num">{t("docsExt.stockRequired")}</th><th className="num">{t("docsExt.stockAvailable")}</th></tr></thead>
        <tbody>
          {result?.insufficientItems.map((i) => (
            <tr key={i.itemId}><td translate="no">{i.itemName}</td><td className="num">{n(i.required)}</td><td className="num money-neg">{n(i.available)}</td></tr>
          ))}
        </tbody>
      </table>
    </Modal>
  );
}
