// What a page shows for a failure: the dictionary text when the message is a
// key, the message itself otherwise, and a plain statement without one.
import i18next from "i18next";

// The host's refusals that a user's own input causes, in words: a text cut inside an
// emoji's surrogate pair (pasted, or cut by slice()) makes the call unreadable.
const HOST_REFUSALS: Readonly<Record<string, string>> = { "bridge message is not JSON": "common.unreadableText" };

/** The failure's message, as a dictionary key where one says it. */
function messageOf(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return HOST_REFUSALS[message] ?? message;
}

export function errorText(error: unknown, t: (key: string) => string): string {
  const message = messageOf(error);
  if (!message) return t("common.errorNoReason");
  return i18next.exists(message) ? t(message) : message;
}

/**
 * A list's failed read: a refusal in words as it stands; a database's or host's own text
 * (English, with codes) goes to the console, and the user reads that the list could not be read.
 */
export function readFailureText(error: unknown, t: (key: string) => string): string {
  const message = messageOf(error);
  if (message && i18next.exists(message)) return t(message);
  console.error("[list] read failed:", error);
  return t("common.listReadFailed");
}

/**
 * A failure as a whole notice: a refusal in words as it stands, anything else (a host's or
 * database's own message) after "Error:", so that the notice says both what and why.
 */
export function failureNotice(error: unknown, t: (key: string, options?: Record<string, unknown>) => string): string {
  const message = messageOf(error);
  if (!message) return t("common.errorNoReason");
  return i18next.exists(message) ? t(message) : t("common.failedWith", { reason: message });
}
