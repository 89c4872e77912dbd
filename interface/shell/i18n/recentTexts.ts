// Notices are built by the caller as finished strings ("Saved: 3 rows") from the
// dictionaries' texts. To show such a notice in another language when the user
// switches while it is up, the lookups of the current task are remembered, and
// a finished string is split back into the texts it was made of.
import type { PostProcessorModule, TFunction } from "i18next";

interface Lookup {
  key: string;
  options: Record<string, unknown>;
  text: string;
}

/** A finished string as pieces: literal text, or a dictionary lookup made again in the language of the moment. */
export type TextPiece = string | { key: string; options: Record<string, unknown> };

// The lookups of one task only: what a caller looked up right before building its string.
const LIMIT = 64;
let recent: Lookup[] = [];
let clearing = false;

// Options of a lookup that name its language or are the framework's own: left out when it is made again.
const FIXED_OPTIONS = new Set(["lng", "lngs", "ns", "postProcess", "i18nResolved"]);

export const recentTextsProcessor: PostProcessorModule = {
  type: "postProcessor",
  name: "recentTexts",
  process(value: string, key: string | string[], options: Record<string, unknown>) {
    const name = Array.isArray(key) ? key[0] : key;
    if (typeof value === "string" && /\p{L}/u.test(value) && typeof name === "string") {
      const kept = Object.fromEntries(Object.entries(options ?? {}).filter(([option]) => !FIXED_OPTIONS.has(option)));
      recent.push({ key: name, options: kept, text: value });
      if (recent.length > LIMIT) recent = recent.slice(-LIMIT);
      if (!clearing) {
        clearing = true;
        queueMicrotask(() => {
          recent = [];
          clearing = false;
        });
      }
    }
    return value;
  },
};

/** `message` split into the texts looked up in this task (longest first) and the literal rest. */
export function piecesOf(message: string): TextPiece[] {
  const lookups = [...recent].sort((a, b) => b.text.length - a.text.length);
  const split = (rest: string): TextPiece[] => {
    if (!rest) return [];
    for (const lookup of lookups) {
      const at = rest.indexOf(lookup.text);
      if (at < 0) continue;
      return [...split(rest.slice(0, at)), { key: lookup.key, options: lookup.options }, ...split(rest.slice(at + lookup.text.length))];
    }
    return [rest];
  };
  return split(message);
}

/** The pieces joined in the language of `t`. */
export function joinPieces(pieces: readonly TextPiece[], t: TFunction): string {
  return pieces.map((piece) => (typeof piece === "string" ? piece : (t(piece.key, piece.options) as string))).join("");
}
