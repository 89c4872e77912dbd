import type { SortDirection } from "./types";

const missing = (v: unknown) => v === null || v === undefined;

// Text compares as the language orders words and without regard to case, as a list
// sorted by the database does (ł after l and ś after s in Polish, ä beside a).
const collators = new Map<string, Intl.Collator>();
function collator(language: string | undefined): Intl.Collator {
  const key = language ?? "";
  let found = collators.get(key);
  if (!found) collators.set(key, (found = new Intl.Collator(language, { sensitivity: "accent" })));
  return found;
}

/**
 * Ascending order of two sort values (text in `language`'s order, the
 * environment's without one); missing values are handled by `sortRows`.
 */
export function compareValues(a: unknown, b: unknown, language?: string): number {
  if (typeof a === "number" && typeof b === "number") return a - b;
  return collator(language).compare(String(a), String(b));
}

/**
 * The rows' positions in sorted order. Missing values (null or absent) sort after
 * every present one in both directions; equal values keep their order.
 */
export function sortedPositions<R>(rows: readonly R[], value: (row: R) => unknown, direction: SortDirection, language?: string): number[] {
  const sign = direction === "asc" ? 1 : -1;
  const keyed = rows.map((row, index) => ({ index, v: value(row) }));
  keyed.sort((x, y) => {
    const mx = missing(x.v);
    const my = missing(y.v);
    if (mx || my) return mx === my ? x.index - y.index : mx ? 1 : -1;
    return sign * compareValues(x.v, y.v, language) || x.index - y.index;
  });
  return keyed.map((k) => k.index);
}

/** A sorted copy, in the order of `sortedPositions`. */
export function sortRows<R>(rows: readonly R[], value: (row: R) => unknown, direction: SortDirection, language?: string): R[] {
  return sortedPositions(rows, value, direction, language).map((i) => rows[i]);
}

/** Pages needed for `count` rows: the quotient taken up to the next whole number. */
export function pageCount(count: number, pageSize: number): number {
  return pageSize > 0 ? Math.ceil(count / pageSize) : 1;
}
