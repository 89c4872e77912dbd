// The contacts page's data: one page of the contacts its type filter and search find,
// and whether the account has any contact at all, re-read on demand.
import { useCallback } from "react";
import type { PageResult } from "../../shell/data/db";
import type { ListSort } from "../../shell/data/listOrder";
import { usePagedList, type PagedList } from "../../shell/data/usePagedList";
import { hasContacts, listContacts, type ContactListRow } from "../contactsList";

export interface ContactsFilter {
  /** A type word, or "all". */
  type: string;
  search: string;
}

type ContactsPage = PageResult<ContactListRow> & { any: boolean };

export interface ContactsList extends PagedList<ContactsPage, ContactsFilter> {
  /** The account has contacts, whether or not the filter finds any. */
  any: boolean;
}

export function useContactsList(accountId: string | null, onError: (error: unknown) => void): ContactsList {
  const read = useCallback(async (page: number, pageSize: number, filter: ContactsFilter, sort: ListSort | null): Promise<ContactsPage> => {
    const [list, any] = await Promise.all([listContacts(accountId ?? "", page, pageSize, { ...filter, sort }), hasContacts(accountId ?? "")]);
    return { ...list, any };
  }, [accountId]);
  const list = usePagedList(accountId ? read : null, { type: "all", search: "" }, onError);
  return { ...list, any: list.result?.any ?? false };
}
