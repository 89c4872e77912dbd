// What a page shows for a failure: the dictionary text when the message is a
// key or a refusal of the host that the dictionaries word, the message itself
// otherwise, and a plain statement without one.
import i18next from "i18next";
import { refusalText, type FailureText, type HostRefusal } from "./hostRefusals";
import { ChangedMeanwhileError } from "../data/editedRow";

type Translate = (key: string, options?: Record<string, unknown>) => string;

// The host's refusals that a user's own input, the file's own data or the machine cause, in words. A text
// cut inside an emoji's surrogate pair (pasted, or cut by slice()) makes the call unreadable;
// an AUTOINCREMENT counter at its largest value (SQLite calls the disk full) refuses every insert
// into its table.
const HOST_REFUSALS: readonly HostRefusal[] = [
  { pattern: /^bridge message is not JSON$/, key: "common.unreadableText" },
  { pattern: /the table "([^"]*)" has no row numbers left/, key: "common.counterUsedUp", value: "table" },
  { pattern: /the transaction was rolled back because it stood idle too long/, key: "common.transactionIdle" },
  // A machine without a Secret Service cannot keep sealed credentials: the notice says what to install.
  { pattern: /^Saved credentials need the system keyring/, key: "common.keyringMissing" },
];

/** What is stored now in the columns a refused save changed: "Notes: …; Priority: High". */
function storedNow(error: ChangedMeanwhileError, t: Translate): string {
  return error.columns
    .filter((column) => column in error.labels)
    .map((column) => {
      const label = error.labels[column];
      const { label: key, value } = typeof label === "string" ? { label, value: undefined } : label;
      const stored = error.current[column];
      const shown = stored === null || stored === undefined || stored === ""
        ? t("common.emptyValue")
        : value ? t(value(stored), { defaultValue: String(stored) }) : String(stored);
      return `${t(key)}: ${shown}`;
    })
    .join("; ");
}

/** The failure as a dictionary text where one says it, else its own message ("" without one). */
function wordingOf(error: unknown, t: Translate): FailureText | string {
  if (error instanceof ChangedMeanwhileError) return { key: error.message, values: { values: storedNow(error, t) } };
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return refusalText(message, HOST_REFUSALS) ?? (message && i18next.exists(message) ? { key: message } : message);
}

const said = (text: FailureText, t: Translate) => t(text.key, text.values);

export function errorText(error: unknown, t: Translate): string {
  const wording = wordingOf(error, t);
  if (typeof wording !== "string") return said(wording, t);
  return wording || t("common.errorNoReason");
}

/**
 * A list's failed read: a refusal in words as it stands; a database's or host's own text
 * (English, with codes) goes to the console, and the user reads that the list could not be read.
 */
export function readFailureText(error: unknown, t: Translate): string {
  const wording = wordingOf(error, t);
  if (typeof wording !== "string") return said(wording, t);
  console.error("[list] read failed:", error);
  return t("common.listReadFailed");
}

/**
 * A failure as a whole notice: a refusal in words as it stands, anything else (a host's or
 * database's own message) after "Error:", so that the notice says both what and why.
 */
export function failureNotice(error: unknown, t: Translate): string {
  const wording = wordingOf(error, t);
  if (typeof wording !== "string") return said(wording, t);
  return wording ? t("common.failedWith", { reason: wording }) : t("common.errorNoReason");
}
