// The printer's picture: from a picked file or from an http(s) address, or removed.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { useToast } from "../../shell/notices/ToastProvider";
import { open as openDialog } from "../../shell/host/dialog";
import { PICTURE_TYPES, pictureFromFile, pictureFromUrl } from "../register/printerPictures";
import { setPrinterImage, type PrinterRow } from "../register/printersQueries";
import { errorText } from "../../shell/notices/errorText";

export interface PrinterPictureDialogProps {
  open: boolean;
  accountId: string;
  printer: PrinterRow;
  onClose(): void;
  onChanged(): void;
}

export function PrinterPictureDialog({ open, accountId, printer, onClose, onChanged }: PrinterPictureDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [tab, setTab] = useState<"file" | "url">("file");
  const [file, setFile] = useState<string | null>(null);
  const [url, setUrl] = useState("");
  const [busy, setBusy] = useState(false);

  const pick = async () => {
    try {
      const chosen = await openDialog({ filters: [{ name: "Images", extensions: PICTURE_TYPES }] });
      if (typeof chosen === "string") setFile(chosen);
    } catch {
      toast.error(t("printers.image.selectError", "Failed to select file"));
    }
  };
  /** A failure shows its own message in words, else `failed`. */
  const run = async (work: () => Promise<unknown>, done: string, failed: string) => {
    setBusy(true);
    try {
      await work();
      toast.success(done);
      onChanged();
      onClose();
    } catch (error) {
      toast.error(error instanceof Error && error.message ? errorText(error, t) : failed);
    } finally {
      setBusy(false);
    }
  };

  const tabButton = (id: "file" | "url", label: string) => (
    <button type="button" role="tab" aria-selected={tab === id} className={tab === id ? "btn btn-primary" : "btn"} onClick={() => setTab(id)}>
      {label}
    </button>
  );
  return (
    <Modal open={open} size="sm" title={t("printers.image.title", "Printer Image")} onClose={onClose}>
      <div className="fleet-form">
        <div className="fleet-actions wide" role="tablist">
          {tabButton("file", t("printers.image.fromFile", "From file"))}
          {tabButton("url", t("printers.image.fromUrl", "From URL"))}
        </div>
        {tab === "file" ? (
          <div className="fleet-field wide">
            <button type="button" className="btn" onClick={() => void pick()}>{t("printers.image.selectFile", "Select image file")}</button>
            {file && <span translate="no">{file}</span>}
            <button
              type="button"
              className="btn btn-primary"
              disabled={!file || busy}
              onClick={() => void run(() => pictureFromFile(accountId, printer.id, file!), t("printers.image.saved", "Image saved"), t("printers.image.uploadFailed"))}
            >
              {t("common.save")}
            </button>
          </div>
        ) : (
          <label className="fleet-field wide">{t("printers.image.urlLabel", "Image URL")}
            <input name="image_url" type="url" placeholder="https://..." value={url} onChange={(e) => setUrl(e.target.value)} />
            <button
              type="button"
              className="btn btn-primary"
              disabled={!url.trim() || busy}
              onClick={() => void run(() => pictureFromUrl(accountId, printer.id, url), t("printers.image.downloaded", "Image downloaded"), t("printers.image.downloadFailed"))}
            >
              {t("printers.image.download", "Download")}
            </button>
          </label>
        )}
        {printer.image_path && (
          <button type="button" className="btn wide" disabled={busy} onClick={() => void run(() => setPrinterImage(accountId, printer.id, null), t("common.success"), t("printers.image.removeFailed"))}>
            {t("common.remove")}
          </button>
        )}
      </div>
    </Modal>
  );
}
