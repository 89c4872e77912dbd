// What a page shows for a failure: the dictionary text when the message is a
// key, the message itself otherwise, and a plain statement without one.
import i18next from "i18next";

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : "";
}

export function errorText(error: unknown, t: (key: string) => string): string {
  const message = messageOf(error);
  if (!message) return t("common.errorNoReason");
  return i18next.exists(message) ? t(message) : message;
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
