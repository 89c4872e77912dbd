import { useTranslation } from "react-i18next";

export interface ModalSaveFooterProps {
  onCancel: () => void;
  saving: boolean;
  /** The submit button's text; "Save" in the current language when left out. */
  saveLabel?: string;
}

/** The footer of a form dialog: cancel, and a submit button held while the save runs. */
export function ModalSaveFooter({ onCancel, saving, saveLabel }: ModalSaveFooterProps) {
  const { t } = useTranslation();
  return (
    <>
      <button type="button" className="btn" onClick={onCancel}>{t("common.cancel")}</button>
      <button type="submit" className="btn btn-primary" disabled={saving}>{saveLabel ?? t("common.save")}</button>
    </>
  );
}
