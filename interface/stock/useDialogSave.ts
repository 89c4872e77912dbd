// The submit of a form dialog: one save at a time, the notice on success, the
// reason beside the fields on failure (what was typed stays).
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../shell/notices/ToastProvider";
import { errorText } from "../shell/notices/errorText";
import { useFieldErrors } from "../shell/components/useFieldErrors";

/**
 * `run` saves and may name the notice's dictionary key ("common.success" otherwise).
 * A refusal that names a field goes beside it (`fields`); any other into `error`.
 * `resetOn` (the record being edited) drops a refusal shown for an earlier one.
 */
export function useDialogSave(run: () => Promise<string | void>, onDone: () => void, resetOn?: unknown) {
  const { t } = useTranslation();
  const toast = useToast();
  const fields = useFieldErrors(resetOn);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    fields.clear();
    setError(null);
    try {
      const notice = await run();
      toast.success(t(notice || "common.success"));
      onDone();
    } catch (e) {
      if (!fields.take(e)) setError(errorText(e, t));
    } finally {
      setSaving(false);
    }
  };
  return { saving, error, setError, submit, fields };
}
