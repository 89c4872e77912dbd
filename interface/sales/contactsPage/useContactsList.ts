// The contacts page's data: one page of the contacts its type filter and search find, with
// the shown contacts' scores when the user may see them, and whether the account has any
// contact at all, re-read on demand. The scores come with their page, so rows and tiers
// are drawn together, once.
import { useCallback } from "react";
import type { PageResult } from "../../shell/data/db";
import type { ListSort } from "../../shell/data/listOrder";
import { usePagedList, type PagedList } from "../../shell/data/usePagedList";
import type { ContactScore } from "../contacts";
import { hasContacts, listContacts, loadContactScores, type ContactListRow } from "../contactsList";

export interface ContactsFilter {
  /** A type word, or "all". */
  type: string;
  search: string;
}

type ContactsPage = PageResult<ContactListRow> & { any: boolean; scores: Map<string, ContactScore> };

export interface ContactsList extends PagedList<ContactsPage, ContactsFilter> {
  /** The account has contacts, whether or not the filter finds any. */
  any: boolean;
  /** Tier and score of the shown contacts; empty without the right to see them. */
  scores: Map<string, ContactScore>;
}

const NO_SCORES = new Map<string, ContactScore>();

export function useContactsList(accountId: string | null, withScores: boolean, onError: (error: unknown) => void): ContactsList {
  const read = useCallback(async (page: number, pageSize: number, filter: ContactsFilter, sort: ListSort | null): Promise<ContactsPage> => {
    const [list, any] = await Promise.all([listContacts(accountId ?? "", page, pageSize, { ...filter, sort }), hasContacts(accountId ?? "")]);
    // A failed score read leaves the tiers out, not the page.
    const scores = withScores ? await loadContactScores(accountId ?? "", list.rows.map((r) => r.id)).catch(() => NO_SCORES) : NO_SCORES;
    return { ...list, any, scores };
  }, [accountId, withScores]);
  const list = usePagedList(accountId ? read : null, { type: "all", search: "" }, onError);
  return { ...list, any: list.result?.any ?? false, scores: list.result?.scores ?? NO_SCORES };
}
