// The ORDER BY of a list paged in SQL: a table's header click names a column
// key, a direction and the interface's language; the page's fixed list turns
// the key into an expression and the language into one of the database's
// named collations, so no text from the user ever becomes part of the statement.
import type { Language } from "../i18n/i18n";
import type { SqlValue } from "./hostSql";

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
  /**
   * The account's index of the column in each language's collation, named `<index>_<language>`:
   * a list read whole names it, since with a big table's statistics SQLite would rather sort
   * every row than read that index backwards for a descending sort.
   */
  index?: string;
}

/** How a list may be ordered. */
export interface ListOrder {
  /** Each sortable column key's SQL expression; text ones through `textColumn`. */
  columns: Readonly<Record<string, string | TextColumn>>;
  /** The order without a chosen column; it ends in a unique column, so it also settles ties between sorted rows. */
  unsorted: string;
}

/** A sortable column holding text (a name, a number with letters): it sorts in the user's language. */
export const textColumn = (expression: string, index?: string): TextColumn => (index ? { text: expression, index } : { text: expression });

// The database's collations, one per interface language (ł after l in Polish, ä beside a in German).
const COLLATIONS: Readonly<Record<Language, string>> = { pl: "language_pl", en: "language_en", de: "language_de" };

/** The collation for a language; the interface's default language's for anything else. */
export function collationFor(language: string | undefined): string {
  return language !== undefined && Object.hasOwn(COLLATIONS, language) ? COLLATIONS[language as Language] : COLLATIONS.pl;
}

/** The list's column the sort names; null for none or one the list cannot sort by. */
const chosenColumn = (order: ListOrder, sort?: ListSort | null) =>
  sort && Object.hasOwn(order.columns, sort.key) ? order.columns[sort.key] : null;
const directionOf = (sort: ListSort) => (sort.direction === "desc" ? "DESC" : "ASC");

/**
 * " ORDER BY …" for the chosen column (rows without a value last in both
 * directions, as the table sorts loaded rows), then the unsorted order; the
 * unsorted order alone when no column, or one the list cannot sort by, is chosen.
 */
export function orderBy(order: ListOrder, sort?: ListSort | null): string {
  const column = chosenColumn(order, sort);
  if (!column) return ` ORDER BY ${order.unsorted}`;
  const direction = directionOf(sort!);
  const expression = typeof column === "string" ? column : column.text;
  const sorted = typeof column === "string" ? expression : `(${expression}) COLLATE ${collationFor(sort!.language)}`;
  return ` ORDER BY (${expression}) IS NULL, ${sorted} ${direction}, ${order.unsorted}`;
}

/** The chosen text column's order, in the two parts that `valuedFirst` reads one after the other. */
export interface TextSort {
  /** The column's SQL expression. */
  expression: string;
  /** The column's index in the sort's collation (see `TextColumn.index`), when it has one. */
  index: string | null;
  /** " ORDER BY …" of the rows with a value: the column in the language's collation, then the unsorted order. */
  valued: string;
  /** " ORDER BY …" of the rows without one: the unsorted order. */
  unvalued: string;
}

/** The order of a sort by a text column of the list; null for any other sort. */
export function textSort(order: ListOrder, sort?: ListSort | null): TextSort | null {
  const column = chosenColumn(order, sort);
  if (!column || typeof column === "string") return null;
  const collation = collationFor(sort!.language);
  return {
    expression: column.text,
    index: column.index ? `${column.index}_${collation.slice("language_".length)}` : null,
    valued: ` ORDER BY (${column.text}) COLLATE ${collation} ${directionOf(sort!)}, ${order.unsorted}`,
    unvalued: ` ORDER BY ${order.unsorted}`,
  };
}

/** A statement with its parameters. */
export interface Read {
  sql: string;
  params: SqlValue[];
}

/**
 * The rows with a value, then those without one, as two reads that follow each other: each
 * walks an index in its own order (the column's in its collation, either way, then the
 * unsorted one), so a page stops with its rows where one ORDER BY … IS NULL sorts them all.
 */
export const valuedFirst = (valued: Read, unvalued: Read): Read => ({
  sql: `SELECT * FROM (${valued.sql}) UNION ALL SELECT * FROM (${unvalued.sql})`,
  params: [...valued.params, ...unvalued.params],
});

/**
 * A list's SELECT … WHERE … (no ORDER BY), given the hint that goes right after its table's
 * alias (" INDEXED BY …" or "").
 */
export type ListSelect = (indexedBy: string) => string;

/**
 * `select` in the table's order: by a text column as the valued rows, then the others (see
 * `valuedFirst`); by any other column in one ORDER BY. A list read `whole` (nothing but the
 * account narrows it) reads its valued rows along the column's index: the page is its first
 * rows there, in either direction. A narrowed list leaves the choice to SQLite, which then
 * sorts the few rows the narrowing leaves rather than walk the index past all the others.
 */
export function inListOrder(select: ListSelect, params: SqlValue[], order: ListOrder, sort?: ListSort | null, whole = false): Read {
  const text = textSort(order, sort);
  if (!text) return { sql: select("") + orderBy(order, sort), params };
  const valuedFrom = select(whole && text.index ? ` INDEXED BY ${text.index}` : "");
  return valuedFirst(
    { sql: `${valuedFrom} AND (${text.expression}) IS NOT NULL${text.valued}`, params },
    { sql: `${select("")} AND (${text.expression}) IS NULL${text.unvalued}`, params },
  );
}

/** The keys a table may offer to sort by. */
export const sortableKeys = (order: ListOrder): readonly string[] => Object.keys(order.columns);
