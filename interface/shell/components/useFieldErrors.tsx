// The refusal of a dialog's save shown where the input was written: the field
// is marked invalid, described by the reason under it, and takes the focus,
// until the field is changed or the next save.
import { useCallback, useEffect, useId, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { errorText } from "../notices/errorText";
import { refusedField } from "./fieldError";

interface Refusal {
  field: string;
  /** Kept as it came, so that the reason is read in the language of the moment. */
  error: unknown;
}

export interface FieldErrors {
  /** Shows a failure that names a field of this form beside it; false for any other failure (the caller reports it). */
  take(error: unknown): boolean;
  clear(): void;
  /** Attributes for the input of `field`: its id, and the marks while it is refused. */
  input(field: string): { id: string; "aria-invalid"?: true; "aria-describedby"?: string; onInput?: () => void };
  /** The reason under the field while it is the refused one. */
  message(field: string): ReactNode;
  /** The refused field, if any. */
  field: string | null;
}

/** `resetOn`: a value whose change (a dialog opening anew, another record) drops the refusal. */
export function useFieldErrors(resetOn?: unknown): FieldErrors {
  const { t } = useTranslation();
  const base = useId();
  const [refusal, setRefusal] = useState<Refusal | null>(null);
  const [seen, setSeen] = useState(resetOn);
  if (seen !== resetOn) {
    setSeen(resetOn);
    setRefusal(null);
  }
  // The fields drawn in the last render: a refusal of one the form does not show goes to the caller.
  const drawn = useRef(new Set<string>());
  drawn.current = new Set();
  const inputId = useCallback((field: string) => `${base}-${field}`, [base]);
  const messageId = (field: string) => `${base}-${field}-error`;

  useEffect(() => {
    if (refusal) document.getElementById(inputId(refusal.field))?.focus();
  }, [refusal, inputId]);

  return {
    take(error) {
      const field = refusedField(error);
      if (field === null || !drawn.current.has(field)) return false;
      setRefusal({ field, error });
      return true;
    },
    clear: () => setRefusal(null),
    input(field) {
      drawn.current.add(field);
      if (refusal?.field !== field) return { id: inputId(field) };
      // The reason holds until the field is changed.
      return { id: inputId(field), "aria-invalid": true, "aria-describedby": messageId(field), onInput: () => setRefusal(null) };
    },
    message(field) {
      if (refusal?.field !== field) return null;
      return <span id={messageId(field)} className="field-error" role="alert">{errorText(refusal.error, t)}</span>;
    },
    field: refusal?.field ?? null,
  };
}
