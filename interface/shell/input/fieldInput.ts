// Reading what the user typed into a form field, for every subsystem's forms.
// Errors carry a dictionary key as their message, which the pages show in the
// user's language.

export class InputError extends Error {
  /** `field`: the form field the refusal concerns, when it is one the user typed. */
  constructor(key: string, readonly field?: string) {
    super(key);
    this.name = "InputError";
  }
}

/** A typed number ("12.5", "12,5", 12.5); anything that does not parse is refused, never NaN. */
export function parseDecimal(value: unknown, errorKey: string, field?: string): number {
  if (typeof value === "number") {
    if (Number.isFinite(value)) return value;
    throw new InputError(errorKey, field);
  }
  const text = typeof value === "string" ? value.trim().replace(",", ".") : "";
  if (!/^[-+]?(\d+(\.\d*)?|\.\d+)$/.test(text)) throw new InputError(errorKey, field);
  return Number(text);
}

/** Trimmed text, or null when blank: how the forms store an empty field. */
export function textOrNull(value: string | null | undefined): string | null {
  const text = (value ?? "").trim();
  return text === "" ? null : text;
}

/** Case-insensitive "contains" over a row's fields; blank text keeps every row. */
export function matchesSearch(fields: readonly unknown[], text: string): boolean {
  const needle = text.trim().toLocaleLowerCase();
  if (!needle) return true;
  return fields.some((f) => typeof f === "string" && f.toLocaleLowerCase().includes(needle));
}
