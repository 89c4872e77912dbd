// The dialog where the user pastes the address a consent page redirected to (or the bare code).
import type { FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Loader2 } from "lucide-react";
import { Modal } from "../../shell/components/Modal";

export interface PasteCodeDialogProps {
  open: boolean;
  title: string;
  hint: string;
  label: string;
  value: string;
  busy: boolean;
  error: string | null;
  onChange(value: string): void;
  onConfirm(): void;
  onCancel(): void;
}

export function PasteCodeDialog({ open, title, hint, label, value, busy, error, onChange, onConfirm, onCancel }: PasteCodeDialogProps) {
  const { t } = useTranslation();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!busy) onConfirm();
  };
  const footer = (
    <>
      <button type="button" className="btn" onClick={onCancel}>{t("common.cancel")}</button>
      <button type="submit" className="btn btn-primary" disabled={busy}>
        {busy && <Loader2 size={14} className="spin" aria-hidden="true" />} {t("common.confirm")}
      </button>
    </>
  );
  return (
    <Modal open={open} title={title} onClose={onCancel} onSubmit={submit} footer={footer}>
      <div className="mp-form">
        <p className="mp-muted">{hint}</p>
        <label className="mp-field">{label}
          <textarea name="pasted" rows={4} className="mp-mono" autoFocus value={value}
            placeholder="https://example.com/callback?code=v%5E1.1%23i%5E1&state=…" onChange={(e) => onChange(e.target.value)} />
        </label>
        {error && <p className="mp-danger" role="alert">{error}</p>}
      </div>
    </Modal>
  );
}
