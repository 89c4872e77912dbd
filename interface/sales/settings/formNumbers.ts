// Number fields of the pricing forms hold what was typed; a cleared field counts
// as 0 and anything that does not read as a finite number is refused, never stored as NaN.

/** The typed text as a number: "" is 0, "1,5" reads as 1.5; null when it is not a finite number. */
export function parseFieldNumber(text: string | number): number | null {
  if (typeof text === "number") return Number.isFinite(text) ? text : null;
  const trimmed = text.trim().replace(",", ".");
  if (trimmed === "") return 0;
  const n = Number(trimmed);
  return Number.isFinite(n) ? n : null;
}

/** The form's fields as numbers, with the keys of those that do not parse. */
export function parseFieldNumbers<K extends string>(form: Record<K, string | number>, keys: readonly K[]) {
  const values = {} as Record<K, number>;
  const invalid: K[] = [];
  for (const key of keys) {
    const n = parseFieldNumber(form[key]);
    if (n === null) invalid.push(key);
    else values[key] = n;
  }
  return { values, invalid };
}

/** A field value shown from a number. */
export const fieldText = (n: number): string => String(n);
