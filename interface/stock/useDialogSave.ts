// The submit of a form dialog: one save at a time, the notice on success, the
// reason beside the fields on failure (what was typed stays).
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../shell/notices/ToastProvider";
import { errorText } from "../sales/errorText";

/** `run` saves and may name the notice's dictionary key ("common.success" otherwise). */
export function useDialogSave(run: () => Promise<string | void>, onDone: () => void) {
  const { t } = useTranslation();
  const toast = useToast();
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    try {
      const notice = await run();
      toast.success(t(notice || "common.success"));
      setError(null);
      onDone();
    } catch (e) {
      setError(errorText(e, t));
    } finally {
      setSaving(false);
    }
  };
  return { saving, error, setError, submit };
}
