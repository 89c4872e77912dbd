// A dialog's save: held while it runs, its failure shown as a notice (the
// dictionary text when the message is a key), its success announced, and the
// dialog's content left as it was when it fails.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { errorText } from "../notices/errorText";
import { useToast } from "../notices/ToastProvider";
import type { FieldErrors } from "./useFieldErrors";

/** The failure's text (the dictionary's when its message is a key). */
export const failureText = errorText;

/** With `fields`, a refusal that names a field of the form is shown beside it instead of as a notice. */
export function useSavingAction(fields?: FieldErrors): { saving: boolean; save(work: () => Promise<unknown>, onDone?: () => void): Promise<boolean> } {
  const { t } = useTranslation();
  const toast = useToast();
  const [saving, setSaving] = useState(false);
  const save = async (work: () => Promise<unknown>, onDone?: () => void) => {
    if (saving) return false;
    setSaving(true);
    fields?.clear();
    try {
      await work();
      toast.success(t("common.success"));
      onDone?.();
      return true;
    } catch (error) {
      if (!fields?.take(error)) toast.error(failureText(error, t));
      return false;
    } finally {
      setSaving(false);
    }
  };
  return { saving, save };
}
