// A form dialog's submit: one save at a time; a rejected save keeps the dialog open with what was typed.
import { useState, type FormEvent } from "react";

export function useSavingSubmit<T>(value: T, onSave: (value: T) => Promise<void>) {
  const [saving, setSaving] = useState(false);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    try {
      await onSave(value);
    } catch {
      // Nothing is shown: the dialog stays as it is.
    } finally {
      setSaving(false);
    }
  };
  return { saving, submit };
}
