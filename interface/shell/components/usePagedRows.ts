// One page of a list read in SQL, read again when its inputs, its order or `epoch` change:
// the kit's paged list (`usePagedList`) with the page's own inputs (its search text, its
// account) as the filter, so that a failed read clears the rows as on every list.
import { useCallback } from "react";
import type { PageResult, Row } from "../data/db";
import { sortableKeys, type ListOrder, type ListSort } from "../data/listOrder";
import { usePagedList } from "../data/usePagedList";
import { useLatest } from "./useLatest";

const sameInputs = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((value, i) => Object.is(value, b[i]));

/**
 * `order` (the list's sortable columns) lets the table's header choose the
 * order the whole list is read in; `read` then gets the chosen column.
 * `onError` hears of a failed read (the rows are gone by then).
 */
export function usePagedRows<T extends Row>(
  read: (page: number, pageSize: number, sort: ListSort | null) => Promise<PageResult<T>>,
  inputs: unknown[],
  epoch: number,
  order?: ListOrder,
  onError: (error: unknown) => void = () => undefined,
) {
  // `read` is made anew on every render; the reader reads with the latest one.
  const latestRead = useLatest(read);
  const reader = useCallback(
    (page: number, pageSize: number, _inputs: unknown[], sort: ListSort | null) => latestRead.current(page, pageSize, sort),
    [epoch], // eslint-disable-line react-hooks/exhaustive-deps -- a new epoch reads the page shown again
  );
  const list = usePagedList<PageResult<T>, unknown[]>(reader, inputs, onError);
  // New inputs start at page 1, in the render that brings them: React renders again at once with
  // the new filter, where an effect would first draw and paint the list under the old one.
  if (!sameInputs(list.filter, inputs)) list.setFilter(inputs);
  const pager = {
    page: list.page, pageSize: list.pageSize, total: list.total, more: list.more, onPageChange: list.setPage, onPageSizeChange: list.setPageSize,
    sort: order ? { by: list.sort, keys: sortableKeys(order), onChange: list.setSort } : undefined,
  };
  // `reading`: a read is under way; `failed`: the latest read failed (no rows shown for it);
  // `newestOnly`: the search looked at the newest so many rows only.
  return { rows: list.rows, pager, reading: list.loading, failed: list.failed, newestOnly: list.result?.newestOnly ?? null };
}
