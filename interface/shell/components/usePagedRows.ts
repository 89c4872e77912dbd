// One page of a list read in SQL, read again when its inputs, its order or `epoch` change.
import { useEffect, useState } from "react";
import type { PageResult, Row } from "../data/db";
import { sortableKeys, type ListOrder, type ListSort } from "../data/listOrder";

/**
 * `order` (the list's sortable columns) lets the table's header choose the
 * order the whole list is read in; `read` then gets the chosen column.
 */
export function usePagedRows<T extends Row>(
  read: (page: number, pageSize: number, sort: ListSort | null) => Promise<PageResult<T>>,
  inputs: unknown[],
  epoch: number,
  order?: ListOrder,
) {
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(50);
  const [sort, setSort] = useState<ListSort | null>(null);
  const [result, setResult] = useState<PageResult<T>>({ rows: [], total: 0 });
  const [reading, setReading] = useState(true);
  useEffect(() => setPage(1), inputs); // eslint-disable-line react-hooks/exhaustive-deps -- a new search starts at page 1
  useEffect(() => {
    let live = true;
    setReading(true);
    read(page, pageSize, sort).then((next) => live && setResult(next), () => undefined).finally(() => live && setReading(false));
    return () => {
      live = false;
    };
  }, [page, pageSize, sort, epoch, ...inputs]); // eslint-disable-line react-hooks/exhaustive-deps -- `read` is made anew on every render
  const pager = {
    page, pageSize, total: result.total, more: result.more, onPageChange: setPage, onPageSizeChange: (size: number) => { setPageSize(size); setPage(1); },
    sort: order ? { by: sort, keys: sortableKeys(order), onChange: setSort } : undefined,
  };
  // `reading`: a read is under way; `newestOnly`: the search looked at the newest so many rows only.
  return { rows: result.rows, pager, reading, newestOnly: result.newestOnly ?? null };
}
