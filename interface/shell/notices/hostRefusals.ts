// The host's refusals as dictionary texts. Each is recognised by its fixed wording (the
// host's own tests pin it); what the wording names (a table, an object) fills the text.

/** A failure as a text of the dictionaries: its key and values. */
export interface FailureText {
  key: string;
  values?: Record<string, string | number>;
}

/** A refusal's wording, its dictionary key, and the name of the value its first group gives. */
export interface HostRefusal {
  pattern: RegExp;
  key: string;
  value?: string;
}

/** The text of the first refusal whose wording the host's text holds; null when none does. */
export function refusalText(text: string, refusals: readonly HostRefusal[]): FailureText | null {
  for (const refusal of refusals) {
    const match = refusal.pattern.exec(text);
    if (match) return { key: refusal.key, values: refusal.value ? { [refusal.value]: match[1] } : undefined };
  }
  return null;
}
