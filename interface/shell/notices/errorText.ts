// What a page shows for a failure: the dictionary text when the message is a
// key, the message itself otherwise, and the generic error without one.
import i18next from "i18next";

export function errorText(error: unknown, t: (key: string) => string): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  if (!message) return t("common.error");
  return i18next.exists(message) ? t(message) : message;
}
