// A list paged in SQL as a page holds it: the page, its size, the filter and the sort
// the user chose, and the latest page read for them. A new filter or size starts again
// at the first page; only the answer of the latest read is kept, so one that arrives
// late never replaces a newer one. When the latest read fails, the rows of an earlier
// filter go: they would stand under a search that did not find them.
import { useCallback, useEffect, useRef, useState } from "react";
import type { PageResult } from "./db";
import type { ListSort } from "./listOrder";

/**
 * Reads one page (numbered from 1) for a filter and sort. `superseded` is aborted once a newer
 * read has started: a reader leaves out what it has not sent yet (its answer would be dropped).
 */
export type PageReader<P, F> = (page: number, pageSize: number, filter: F, sort: ListSort | null, superseded: AbortSignal) => Promise<P>;

export interface PagedList<P extends PageResult<unknown>, F> {
  /** The latest page read with what came with it; null before the first. */
  result: P | null;
  rows: P["rows"];
  total: number;
  /** The count stopped at `total`: more rows match. */
  more: boolean;
  page: number;
  pageSize: number;
  /** A read is under way (the rows shown are those of the read before). */
  loading: boolean;
  /** The latest read failed: no rows are shown for it. */
  failed: boolean;
  filter: F;
  sort: ListSort | null;
  setFilter(filter: F): void;
  setSort(sort: ListSort): void;
  setPage(page: number): void;
  setPageSize(size: number): void;
  reload(): Promise<void>;
}

// One empty list for every render before the first read, so effects on the rows do not run again.
const NO_ROWS: never[] = [];

/** The list read through `read` (null while there is nothing to read, e.g. nobody signed in). */
export function usePagedList<P extends PageResult<unknown>, F>(
  read: PageReader<P, F> | null, initialFilter: F, onError: (error: unknown) => void,
): PagedList<P, F> {
  const [result, setResult] = useState<P | null>(null);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(50);
  const [filter, setFilter] = useState(initialFilter);
  const [sort, setSort] = useState<ListSort | null>(null);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const latest = useRef(0);
  const running = useRef<AbortController | null>(null);
  const report = useRef(onError);
  report.current = onError;

  const reload = useCallback(async () => {
    if (!read) return;
    const load = ++latest.current;
    running.current?.abort();
    const superseded = new AbortController();
    running.current = superseded;
    setLoading(true);
    try {
      const next = await read(page, pageSize, filter, sort, superseded.signal);
      if (load === latest.current) {
        setResult(next);
        setFailed(false);
      }
    } catch (error) {
      if (load === latest.current) {
        setResult(null);
        setFailed(true);
        report.current(error);
      }
    } finally {
      if (load === latest.current) setLoading(false);
    }
  }, [read, page, pageSize, filter, sort]);

  useEffect(() => {
    void reload();
  }, [reload]);

  // A change of what is read shows the list reading in the render of the change itself: the
  // read's own start would otherwise draw every row once more just to say so.
  const reading = (changes: boolean) => {
    if (read && changes) setLoading(true);
  };
  return {
    result, rows: result?.rows ?? NO_ROWS, total: result?.total ?? 0, more: result?.more ?? false,
    page, pageSize, loading, failed, filter, sort, reload,
    setPage: (next: number) => {
      reading(next !== page);
      setPage(next);
    },
    setSort: (next: ListSort) => {
      reading(next !== sort);
      setSort(next);
    },
    setPageSize: (size: number) => {
      reading(size !== pageSize || page !== 1);
      setPageSize(size);
      setPage(1);
    },
    setFilter: (next: F) => {
      reading(next !== filter);
      setFilter(next);
      setPage(1);
    },
  };
}
