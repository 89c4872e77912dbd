// Keywords of a text and of a rule, and the two ways the rules match them.
import { STOP_WORDS } from "./stopWords";

const SEPARATORS = /[\s,._\-/\\()[\]{}:;!?'"#@&*+=<>|~`^%$]+/;

/** At most five distinct keywords: 3 characters or more, no stop words, not all digits. */
export function extractKeywords(text: string): string[] {
  const out: string[] = [];
  for (const token of text.toLowerCase().split(SEPARATORS)) {
    if (token.length < 3 || STOP_WORDS.has(token) || /^[0-9]+$/.test(token) || out.includes(token)) continue;
    out.push(token);
    if (out.length === 5) break;
  }
  return out;
}

/** A rule's keywords: its text in lower case, split at commas, trimmed, empties dropped. */
export const ruleKeywords = (keywords: string): string[] =>
  keywords.toLowerCase().split(",").map((k) => k.trim()).filter(Boolean);

/** The raw comma-separated items, counted before trimming (the tie-break of equal priorities). */
export const rawItemCount = (keywords: string): number => keywords.split(",").length;

/** Either text contains the other (the bulk run's matching). */
export const eitherContains = (a: string, b: string) => a.includes(b) || b.includes(a);
