// The delivery state of a supplier order (ZZ).
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useSavingAction } from "../../shell/components/useSavingAction";
import type { DocumentRecord } from "../documents";
import { updateZzDelivery } from "../registerDocuments";
import { zzDeliveryStates, zzDeliveryStatus, type ZzDeliveryState } from "../warehouseRegister";

export function ZzDeliveryDialog({ doc, accountId, onClose, onSaved }: { doc: DocumentRecord | null; accountId: string; onClose(): void; onSaved(): void }) {
  const { t } = useTranslation();
  const [state, setState] = useState<ZzDeliveryState>("ordered");
  const [date, setDate] = useState("");
  const { saving, save } = useSavingAction();
  useEffect(() => {
    if (doc) {
      setState(zzDeliveryStatus(doc.notes));
      setDate("");
    }
  }, [doc]);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (doc) await save(() => updateZzDelivery(accountId, doc.id, state, { deliveryDate: date || undefined }), onSaved);
  };
  return (
    <Modal open={!!doc} size="sm" title={`${t("docsExt.zzUpdateDelivery")}: ${doc?.doc_number ?? ""}`} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="sales-form">
        <label className="sales-field">{t("docsExt.zzStatus")}
          <select name="zzStatus" value={state} onChange={(e) => setState(e.target.value as ZzDeliveryState)}>
            {zzDeliveryStates.map((s) => <option key={s} value={s}>{t(`docsExt.zz_${s}`)}</option>)}
          </select>
        </label>
        <label className="sales-field">{t("docsExt.zzDeliveryDate")}<input name="deliveryDate" type="date" value={date} onChange={(e) => setDate(e.target.value)} /></label>
      </div>
    </Modal>
  );
}
