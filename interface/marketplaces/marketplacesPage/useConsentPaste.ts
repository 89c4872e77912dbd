// The eBay and Etsy paste dialogs' state: the pasted text, busy, the dialog
// error, and a confirmed paste's notices.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices/ToastProvider";
import type { PasteOutcome } from "../connection/ebayConnection";
import { errorText } from "../types";

export function useConsentPaste(confirm: (pasted: string) => Promise<PasteOutcome>, onConnected: () => void) {
  const { t } = useTranslation();
  const toast = useToast();
  const [open, setOpen] = useState(false);
  const [value, setValue] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      const outcome = await confirm(value);
      if (!outcome.ok) {
        const text = outcome.isKey ? t(outcome.error) : outcome.error;
        setError(text);
        if (outcome.notice) toast.error(text);
        return;
      }
      for (const notice of outcome.notices) {
        const text = notice.key ? t(notice.key, notice.values) : (notice.text ?? "");
        if (notice.kind === "success") toast.success(text);
        else toast.error(text);
      }
      toast.success(t("marketplaces.connected"));
      setOpen(false);
      setValue("");
      onConnected();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };
  const show = () => {
    setError(null);
    setOpen(true);
  };
  return { open, value, busy, error, setValue, submit, show, close: () => setOpen(false), setError };
}
