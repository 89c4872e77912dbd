// Texts of a listing that the adapters derive from the listing input.
import type { ListingInput } from "./types";

/** The description in the listing's active language ("pl", "en", else German). */
export function activeDescription(input: Pick<ListingInput, "activeLanguage" | "descriptionPl" | "descriptionEn" | "descriptionDe">): string | undefined {
  if (input.activeLanguage === "pl") return input.descriptionPl;
  if (input.activeLanguage === "en") return input.descriptionEn;
  return input.descriptionDe;
}

/** eBay and Etsy send the title where the description is missing or blank. */
export function descriptionOrTitle(input: ListingInput): string {
  const text = activeDescription(input);
  return text && text.trim() ? text : input.title;
}

/** "&", "<" and ">" escaped; quotes stay as they are. */
export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/** Allegro's description: the escaped text in one paragraph. */
export function allegroDescriptionHtml(input: ListingInput): string {
  return `<p>${escapeHtml(activeDescription(input) ?? "")}</p>`;
}

/** Etsy tags from a title: lower case, only a-z, digits and blanks, words of 3 to 20 letters, 13 at most. */
export function etsyTagsFromTitle(title: string): string[] {
  return title
    .toLowerCase()
    .replace(/[^a-z0-9\s]/g, "")
    .split(/\s+/)
    .filter((word) => word.length >= 3 && word.length <= 20)
    .slice(0, 13);
}

/** The base-10 integer at the start of a text, or null (as parseInt reads it). */
export function leadingInteger(text: string): number | null {
  const n = Number.parseInt(String(text), 10);
  return Number.isNaN(n) ? null : n;
}
