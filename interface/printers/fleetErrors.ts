// The text of a failed action as the fleet pages show it: "Error: " and the cause.
export function failureText(error: unknown, t: (key: string) => string): string {
  return `${t("common.error")}: ${error instanceof Error ? error.message : String(error)}`;
}
