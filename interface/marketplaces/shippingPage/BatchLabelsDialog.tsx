// Labels for up to 100 selected orders with one carrier, and how many came out.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { useToast } from "../../shell/notices/ToastProvider";
import { createBatchShippingLabels } from "../shipping/shipping";
import { BATCH_LIMIT, CARRIERS, carrierNames, type Carrier } from "../shipping/shippingRules";

export interface BatchLabelsDialogProps {
  open: boolean;
  userId: string;
  selected: string[];
  onClose(): void;
  onDone(): void;
}

export function BatchLabelsDialog({ open, userId, selected, onClose, onDone }: BatchLabelsDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [carrier, setCarrier] = useState<Carrier>("inpost");
  const [progress, setProgress] = useState<{ total: number; done: number; failed: number } | null>(null);
  const count = Math.min(selected.length, BATCH_LIMIT);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (progress) return;
    setProgress({ total: count, done: 0, failed: 0 });
    try {
      const batch = await createBatchShippingLabels(userId, selected.slice(0, BATCH_LIMIT), carrier);
      setProgress({ total: batch.total, done: batch.successful, failed: batch.failed });
      const text = `${t(batch.failed > 0 ? "shipping.batchPartial" : "shipping.batchSuccess")}: ${batch.successful}/${batch.total}`;
      if (batch.failed > 0) toast.error(text);
      else toast.success(text);
      onDone();
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : t("shipping.labelError"));
    }
  };
  const close = () => {
    setProgress(null);
    onClose();
  };
  const footer = (
    <>
      <button type="button" className="btn" onClick={close}>{t("common.close")}</button>
      {!progress && <button type="submit" className="btn btn-primary">{t("shipping.generate")} ({selected.length})</button>}
    </>
  );
  const filled = progress && progress.total > 0 ? ((progress.done + progress.failed) / progress.total) * 100 : 0;
  return (
    <Modal open={open} title={t("shipping.batchLabels")} onClose={close} onSubmit={submit} footer={footer}>
      <div className="mp-form">
        {!progress ? (
          <>
            <p>{t("shipping.batchConfirm", { count })}</p>
            <label className="mp-field">{t("shipping.carrier")}
              <select name="carrier" value={carrier} onChange={(e) => setCarrier(e.target.value as Carrier)}>
                {CARRIERS.map((c) => <option key={c} value={c}>{carrierNames[c]}</option>)}
              </select>
            </label>
          </>
        ) : (
          <div data-testid="batch-progress">
            <div className="mp-progress" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(filled)} aria-label={t("shipping.batchLabels")}>
              <div style={{ width: `${filled}%` }} />
            </div>
            <p>{t("shipping.successful")}: {progress.done}</p>
            {progress.failed > 0 && <p className="mp-danger">{t("shipping.failed")}: {progress.failed}</p>}
            <p>{t("shipping.total")}: {progress.total}</p>
          </div>
        )}
      </div>
    </Modal>
  );
}
