// The orders tab's data: one page of the orders the search finds, re-read on demand.
import { useCallback, useEffect, useRef, useState } from "react";
import type { ListSort } from "../../shell/data/listOrder";
import { listOrders, type OrderListRow } from "../orders";

export interface OrdersList {
  rows: OrderListRow[];
  total: number;
  /** The search's count stopped at `total`: more orders match. */
  more: boolean;
  page: number;
  pageSize: number;
  loading: boolean;
  search: string;
  sort: ListSort | null;
  setSearch(text: string): void;
  setSort(sort: ListSort): void;
  setPage(page: number): void;
  setPageSize(size: number): void;
  reload(): Promise<void>;
}

export function useOrdersList(accountId: string | null, onError: (error: unknown) => void): OrdersList {
  const [rows, setRows] = useState<OrderListRow[]>([]);
  const [total, setTotal] = useState(0);
  const [more, setMore] = useState(false);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(50);
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<ListSort | null>(null);
  const [loading, setLoading] = useState(true);
  const latest = useRef(0);
  const report = useRef(onError);
  report.current = onError;

  const reload = useCallback(async () => {
    if (!accountId) return;
    const load = ++latest.current;
    setLoading(true);
    try {
      const list = await listOrders(accountId, page, pageSize, search, sort);
      if (load !== latest.current) return;
      setRows(list.rows);
      setTotal(list.total);
      setMore(list.more ?? false);
    } catch (error) {
      if (load === latest.current) report.current(error);
    } finally {
      if (load === latest.current) setLoading(false);
    }
  }, [accountId, page, pageSize, search, sort]);

  useEffect(() => {
    void reload();
  }, [reload]);

  return {
    rows, total, more, page, pageSize, loading, search, sort, reload,
    setPage, setSort,
    setPageSize: (size: number) => {
      setPageSize(size);
      setPage(1);
    },
    // A new search starts at its first page.
    setSearch: (text: string) => {
      setSearch(text);
      setPage(1);
    },
  };
}
