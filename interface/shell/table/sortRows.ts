import type { SortDirection } from "./types";

const missing = (v: unknown) => v === null || v === undefined;

/** Ascending order of two sort values; missing values are handled by `sortRows`. */
export function compareValues(a: unknown, b: unknown): number {
  if (typeof a === "number" && typeof b === "number") return a - b;
  return String(a).toLowerCase().localeCompare(String(b).toLowerCase());
}

/**
 * The rows' positions in sorted order. Missing values (null or absent) sort after
 * every present one in both directions; equal values keep their order.
 */
export function sortedPositions<R>(rows: readonly R[], value: (row: R) => unknown, direction: SortDirection): number[] {
  const sign = direction === "asc" ? 1 : -1;
  const keyed = rows.map((row, index) => ({ index, v: value(row) }));
  keyed.sort((x, y) => {
    const mx = missing(x.v);
    const my = missing(y.v);
    if (mx || my) return mx === my ? x.index - y.index : mx ? 1 : -1;
    return sign * compareValues(x.v, y.v) || x.index - y.index;
  });
  return keyed.map((k) => k.index);
}

/** A sorted copy, in the order of `sortedPositions`. */
export function sortRows<R>(rows: readonly R[], value: (row: R) => unknown, direction: SortDirection): R[] {
  return sortedPositions(rows, value, direction).map((i) => rows[i]);
}

/** Pages needed for `count` rows: the quotient taken up to the next whole number. */
export function pageCount(count: number, pageSize: number): number {
  return pageSize > 0 ? Math.ceil(count / pageSize) : 1;
}
