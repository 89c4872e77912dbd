// A choice field offers its known words and, when the stored value is none of
// them (older rows, imports, the demonstration farm), that value as well: a row
// opened and saved unchanged keeps what it held.

/** The known words, followed by the stored one when it is not among them. */
export function choicesWithStored(known: readonly string[], stored: string | null | undefined): string[] {
  return stored && !known.includes(stored) ? [...known, stored] : [...known];
}
