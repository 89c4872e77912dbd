// Reverses a movement by its id, with a reason.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { reverseMovement } from "../../production/stockLedger";
import { useDialogSave } from "../useDialogSave";

export interface CorrectionDialogProps {
  accountId: string;
  open: boolean;
  onClose(): void;
  onDone(): void;
}

export function CorrectionDialog({ accountId, open, onClose, onDone }: CorrectionDialogProps) {
  const { t } = useTranslation();
  const [movementId, setMovementId] = useState("");
  const [reason, setReason] = useState("");
  const { saving, error, submit } = useDialogSave(async () => {
    if (!movementId.trim() || !reason.trim()) throw new Error("movementLedgerPage.correctionRequired");
    await reverseMovement(accountId, movementId.trim(), reason.trim());
    setMovementId("");
    setReason("");
  }, onDone);
  return (
    <Modal open={open} title={t("movementLedgerPage.correction")} onClose={onClose} onSubmit={submit} size="sm"
      footer={<ModalSaveFooter onCancel={onClose} saving={saving} saveLabel={t("common.confirm")} />}>
      <div className="stock-form">
        <label className="stock-field stock-wide">{t("movementLedgerPage.originalId")}
          <input name="movement_id" required value={movementId} onChange={(e) => setMovementId(e.target.value)} />
        </label>
        <label className="stock-field stock-wide">{t("movementLedgerPage.reason")}
          <input name="reason" required value={reason} onChange={(e) => setReason(e.target.value)} />
        </label>
        {error && <p className="field-error stock-wide" role="alert">{error}</p>}
      </div>
    </Modal>
  );
}
