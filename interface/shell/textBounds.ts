// How long a typed or imported text may be: names, numbers and short fields a
// few hundred characters, notes and descriptions a few thousand. A list draws
// every row's texts, so one enormous cell would slow every view of it.
export const MAX_NAME_LENGTH = 300;
export const MAX_NOTE_LENGTH = 4000;

const LONG_TEXT_FIELDS = new Set(["notes", "description", "customer_contact"]);

/** The bound of a field's text, by the field's name. */
export const textLimit = (field: string): number => (LONG_TEXT_FIELDS.has(field) ? MAX_NOTE_LENGTH : MAX_NAME_LENGTH);

/** Why a text is refused for its length (a text key and its values), or null when it fits. */
export function textTooLong(field: string, text: string): { key: string; params: { field: string; length: number; limit: number } } | null {
  const limit = textLimit(field);
  return text.length > limit ? { key: "common.importTooLong", params: { field, length: text.length, limit } } : null;
}
