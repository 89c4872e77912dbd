// Polish tax identification number (NIP): the one place it is checked.
export type NipError =
  | "nip_empty"
  | "nip_length"
  | "nip_checksum_invalid"
  | "nip_checksum_mismatch";

export type NipResult =
  | { valid: true; normalized: string }
  | { valid: false; error: NipError };

const WEIGHTS = [6, 5, 7, 2, 3, 4, 5, 6, 7] as const;

/** The text with every character that is not a decimal digit 0-9 removed. */
export function digitsOnly(text: string | null | undefined): string {
  return (text ?? "").replace(/[^0-9]/g, "");
}

/** Checks a NIP written with any separators or a country prefix; never throws. */
export function validateNip(text: string | null | undefined): NipResult {
  const digits = digitsOnly(text);
  if (digits.length === 0) return { valid: false, error: "nip_empty" };
  if (digits.length !== 10) return { valid: false, error: "nip_length" };
  let sum = 0;
  for (let i = 0; i < WEIGHTS.length; i += 1) sum += WEIGHTS[i] * Number(digits[i]);
  const r = sum % 11;
  // A remainder of 10 cannot match any single check digit, so no valid NIP has it.
  if (r === 10) return { valid: false, error: "nip_checksum_invalid" };
  if (r !== Number(digits[9])) return { valid: false, error: "nip_checksum_mismatch" };
  return { valid: true, normalized: digits };
}

// A foreign VAT number (another country's prefix) follows that country's rules, not the NIP's.
const FOREIGN_VAT = /^(?!PL)[A-Z]{2}(?=[^0-9]*[0-9])[0-9A-Z+*.\s-]{2,14}$/i;

/** A tax number a form may store for a counterparty: empty, a foreign VAT number, or a NIP with its checksum. */
export function taxNumberValid(text: string | null | undefined): boolean {
  const nip = (text ?? "").trim();
  return nip === "" || FOREIGN_VAT.test(nip) || validateNip(nip).valid;
}
