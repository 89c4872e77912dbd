// The ORDER BY of a list paged in SQL: a table's header click names a column
// key, a direction and the interface's language; the page's fixed list turns
// the key into an expression and the language into one of the database's
// named collations, so no text from the user ever becomes part of the statement.
import type { Language } from "../i18n/i18n";

export type SortDirection = "asc" | "desc";

/** The column a table is sorted by, as the table names it. */
export interface ListSort {
  key: string;
  direction: SortDirection;
  /** The interface's language when the sort was chosen: text columns follow its alphabet. */
  language?: string;
}

/** A column of text, compared as the user's language orders words, without regard to case. */
export interface TextColumn {
  text: string;
}

/** How a list may be ordered. */
export interface ListOrder {
  /** Each sortable column key's SQL expression; text ones through `textColumn`. */
  columns: Readonly<Record<string, string | TextColumn>>;
  /** The order without a chosen column; it ends in a unique column, so it also settles ties between sorted rows. */
  unsorted: string;
}

/** A sortable column holding text (a name, a number with letters): it sorts in the user's language. */
export const textColumn = (expression: string): TextColumn => ({ text: expression });

// The database's collations, one per interface language (ł after l in Polish, ä beside a in German).
const COLLATIONS: Readonly<Record<Language, string>> = { pl: "language_pl", en: "language_en", de: "language_de" };

/** The collation for a language; the interface's default language's for anything else. */
export function collationFor(language: string | undefined): string {
  return language !== undefined && Object.hasOwn(COLLATIONS, language) ? COLLATIONS[language as Language] : COLLATIONS.pl;
}

/**
 * " ORDER BY …" for the chosen column (rows without a value last in both
 * directions, as the table sorts loaded rows), then the unsorted order; the
 * unsorted order alone when no column, or one the list cannot sort by, is chosen.
 */
export function orderBy(order: ListOrder, sort?: ListSort | null): string {
  const column = sort && Object.hasOwn(order.columns, sort.key) ? order.columns[sort.key] : null;
  if (!column) return ` ORDER BY ${order.unsorted}`;
  const direction = sort!.direction === "desc" ? "DESC" : "ASC";
  const expression = typeof column === "string" ? column : column.text;
  const sorted = typeof column === "string" ? expression : `(${expression}) COLLATE ${collationFor(sort!.language)}`;
  return ` ORDER BY (${expression}) IS NULL, ${sorted} ${direction}, ${order.unsorted}`;
}

/** The keys a table may offer to sort by. */
export const sortableKeys = (order: ListOrder): readonly string[] => Object.keys(order.columns);
