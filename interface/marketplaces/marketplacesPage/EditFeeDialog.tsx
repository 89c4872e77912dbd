// A listing's own fee: a percentage from 0 to below 100, or back to the preset.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { parseFeeOverride } from "./listingFees";

export interface EditFeeDialogProps {
  open: boolean;
  listingTitle: string;
  currentOverride: number | null;
  presetPct: number | null;
  defaultPct: number;
  onClose(): void;
  onSave(feePct: number): Promise<void>;
  /** Use default: clears the listing's own fee. */
  onUseDefault(): Promise<void>;
}

export function EditFeeDialog({ open, listingTitle, currentOverride, presetPct, defaultPct, onClose, onSave, onUseDefault }: EditFeeDialogProps) {
  const { t } = useTranslation();
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (open) setText(currentOverride === null ? "" : String(currentOverride));
  }, [open, currentOverride]);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch {
      // A failed write leaves the dialog open.
    } finally {
      setBusy(false);
    }
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const value = parseFeeOverride(text);
    if (value === null || busy) return;
    void run(() => onSave(value));
  };
  const footer = (
    <>
      <button type="submit" className="btn btn-primary" disabled={busy}>{t("common.save")}</button>
      {presetPct !== null && (
        <button type="button" className="btn" disabled={busy} onClick={() => { setText(String(presetPct)); void run(onUseDefault); }}>
          {t("marketplace.usePreset")}
        </button>
      )}
      <button type="button" className="btn" onClick={onClose}>{t("common.cancel")}</button>
    </>
  );
  return (
    <Modal open={open} size="sm" title={t("marketplace.editFeeTitle")} onClose={onClose} onSubmit={submit} footer={footer}>
      <div className="mp-form">
        <p translate="no"><strong>{listingTitle}</strong></p>
        <label className="mp-field">{t("marketplace.feePercent")}
          <input name="fee_pct" type="number" min="0" max="99.99" step="0.01" autoFocus value={text} onChange={(e) => setText(e.target.value)} />
        </label>
        <p className="mp-muted">
          {presetPct !== null ? `${t("marketplace.presetFee")}: ${presetPct}%` : `${t("common.default", "Default")}: ${defaultPct}%`}
        </p>
      </div>
    </Modal>
  );
}
