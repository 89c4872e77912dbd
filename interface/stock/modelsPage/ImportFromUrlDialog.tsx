// Reads a model page and opens the editor with what it says; nothing is stored yet.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useToast } from "../../shell/notices/ToastProvider";
import { fetchModelMetadata } from "../modelMetadata";
import { importedModelForm } from "../modelImport";
import type { ModelForm } from "../models";

export interface ImportFromUrlDialogProps {
  open: boolean;
  onClose(): void;
  onRead(form: ModelForm): void;
}

export function ImportFromUrlDialog({ open, onClose, onRead }: ImportFromUrlDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [url, setUrl] = useState("");
  const [busy, setBusy] = useState(false);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!url.trim() || busy) return;
    setBusy(true);
    const meta = await fetchModelMetadata(url.trim());
    setBusy(false);
    toast.success(`${t("models.importedFromRepo")}: ${meta.source}`);
    setUrl("");
    onRead(importedModelForm(meta));
  };
  return (
    <Modal open={open} title={t("models.importFromUrl")} onClose={onClose} onSubmit={submit} size="sm"
      footer={<ModalSaveFooter onCancel={onClose} saving={busy} saveLabel={t("models.importFromUrl")} />}>
      <label className="stock-field">{t("models.pasteUrl")}
        <input name="import_url" type="url" autoFocus value={url} onChange={(e) => setUrl(e.target.value)} />
      </label>
      <p className="field-hint">{t("models.supportedRepos")}</p>
    </Modal>
  );
}
