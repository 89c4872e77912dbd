// The orders tab's data: one page of the orders the search finds, re-read on demand.
import { useCallback } from "react";
import type { PageResult } from "../../shell/data/db";
import type { ListSort } from "../../shell/data/listOrder";
import { usePagedList, type PagedList } from "../../shell/data/usePagedList";
import { listOrders, type OrderListRow } from "../orders";

interface OrderFilter {
  search: string;
}

export interface OrdersList extends PagedList<PageResult<OrderListRow>, OrderFilter> {
  search: string;
  setSearch(text: string): void;
}

/** `vipMarks`: the rows carry their contacts' VIP marks (for a user who may view scoring). */
export function useOrdersList(accountId: string | null, vipMarks: boolean, onError: (error: unknown) => void): OrdersList {
  const read = useCallback(
    (page: number, pageSize: number, filter: OrderFilter, sort: ListSort | null) => listOrders(accountId ?? "", page, pageSize, filter.search, sort, vipMarks),
    [accountId, vipMarks],
  );
  const list = usePagedList(accountId ? read : null, { search: "" }, onError);
  // A new search starts at its first page.
  return { ...list, search: list.filter.search, setSearch: (search: string) => list.setFilter({ search }) };
}
