// The orders tab's data: one page of orders with the contact and model lists, re-read on demand.
import { useCallback, useEffect, useRef, useState } from "react";
import { listContactRefs, listModelRefs, listOrders, type NamedRef, type OrderRow } from "../orders";

export interface OrdersList {
  rows: OrderRow[];
  total: number;
  page: number;
  pageSize: number;
  loading: boolean;
  contacts: NamedRef[];
  models: NamedRef[];
  setPage(page: number): void;
  setPageSize(size: number): void;
  reload(): Promise<void>;
}

export function useOrdersList(accountId: string | null, onError: (error: unknown) => void): OrdersList {
  const [rows, setRows] = useState<OrderRow[]>([]);
  const [total, setTotal] = useState(0);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(50);
  const [loading, setLoading] = useState(true);
  const [contacts, setContacts] = useState<NamedRef[]>([]);
  const [models, setModels] = useState<NamedRef[]>([]);
  const latest = useRef(0);
  const report = useRef(onError);
  report.current = onError;

  const reload = useCallback(async () => {
    if (!accountId) return;
    const load = ++latest.current;
    setLoading(true);
    try {
      const [list, contactRefs, modelRefs] = await Promise.all([
        listOrders(accountId, page, pageSize), listContactRefs(accountId), listModelRefs(accountId),
      ]);
      if (load !== latest.current) return;
      setRows(list.rows);
      setTotal(list.total);
      setContacts(contactRefs);
      setModels(modelRefs);
    } catch (error) {
      if (load === latest.current) report.current(error);
    } finally {
      if (load === latest.current) setLoading(false);
    }
  }, [accountId, page, pageSize]);

  useEffect(() => {
    void reload();
  }, [reload]);

  return {
    rows, total, page, pageSize, loading, contacts, models, reload,
    setPage,
    setPageSize: (size: number) => {
      setPageSize(size);
      setPage(1);
    },
  };
}
