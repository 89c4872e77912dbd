// The ORDER BY of a list paged in SQL: a table's header click names a column
// key and a direction; the page's fixed list turns the key into an expression,
// so no text from the user ever becomes part of the statement.

export type SortDirection = "asc" | "desc";

/** The column a table is sorted by, as the table names it. */
export interface ListSort {
  key: string;
  direction: SortDirection;
}

/** How a list may be ordered. */
export interface ListOrder {
  /** Each sortable column key's SQL expression (a case-folded one for text the table compares without case). */
  columns: Readonly<Record<string, string>>;
  /** The order without a chosen column; it ends in a unique column, so it also settles ties between sorted rows. */
  unsorted: string;
}

/**
 * " ORDER BY …" for the chosen column (rows without a value last in both
 * directions, as the table sorts loaded rows), then the unsorted order; the
 * unsorted order alone when no column, or one the list cannot sort by, is chosen.
 */
export function orderBy(order: ListOrder, sort?: ListSort | null): string {
  const expression = sort && Object.hasOwn(order.columns, sort.key) ? order.columns[sort.key] : null;
  if (!expression) return ` ORDER BY ${order.unsorted}`;
  const direction = sort!.direction === "desc" ? "DESC" : "ASC";
  return ` ORDER BY (${expression}) IS NULL, ${expression} ${direction}, ${order.unsorted}`;
}

/** The keys a table may offer to sort by. */
export const sortableKeys = (order: ListOrder): readonly string[] => Object.keys(order.columns);
