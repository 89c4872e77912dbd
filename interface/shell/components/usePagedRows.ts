// One page of a list read in SQL, read again when its inputs or `epoch` change.
import { useEffect, useState } from "react";
import type { PageResult, Row } from "../data/db";

export function usePagedRows<T extends Row>(read: (page: number, pageSize: number) => Promise<PageResult<T>>, inputs: unknown[], epoch: number) {
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(50);
  const [result, setResult] = useState<PageResult<T>>({ rows: [], total: 0 });
  useEffect(() => setPage(1), inputs); // eslint-disable-line react-hooks/exhaustive-deps -- a new search starts at page 1
  useEffect(() => {
    let live = true;
    read(page, pageSize).then((next) => live && setResult(next), () => undefined);
    return () => {
      live = false;
    };
  }, [page, pageSize, epoch, ...inputs]); // eslint-disable-line react-hooks/exhaustive-deps -- `read` is made anew on every render
  const pager = { page, pageSize, total: result.total, onPageChange: setPage, onPageSizeChange: (size: number) => { setPageSize(size); setPage(1); } };
  return { rows: result.rows, pager };
}
