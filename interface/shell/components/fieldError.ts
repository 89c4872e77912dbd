// A refused input names the form field it concerns, so that a dialog can mark
// that field and put the reason beside it instead of a bare notice.

export class FieldError extends Error {
  /** `key` is the dictionary key of the reason; `field` the form field's name. */
  constructor(readonly field: string, key: string) {
    super(key);
    this.name = "FieldError";
  }
}

/** The form field a failure names, if it names one (any error with a text `field`). */
export function refusedField(error: unknown): string | null {
  if (typeof error !== "object" || error === null || !("field" in error)) return null;
  const field = (error as { field: unknown }).field;
  return typeof field === "string" && field !== "" ? field : null;
}
