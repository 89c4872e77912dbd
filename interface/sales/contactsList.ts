// What the contacts page reads: one page of the account's contacts by type and search,
// the scores of the shown ones, a whole contact for its form, and every contact for the sheet.
import { query, queryPaginated, type PageResult, type SqlValue } from "../shell/data/db";
import { inListOrder, sortableKeys, textColumn, type ListOrder, type ListSort, type SortDirection } from "../shell/data/listOrder";
import { containsAny, foundWithin, type SearchedTable, searchNeedle, searchScope, trigramRows } from "../shell/data/textSearch";
import type { ContactRow, ContactScore } from "./contacts";

/** What a row of the list shows and its actions need; the form reads the whole contact when it opens. */
export type ContactListRow = Pick<
  ContactRow, "id" | "type" | "company_name" | "contact_name" | "email" | "phone" | "city" | "total_orders" | "total_revenue"
> & { [column: string]: unknown };

export interface ContactFilter {
  /** A type word, or "all". */
  type?: string;
  search?: string;
  sort?: ListSort | null;
}

const LIST_COLUMNS = "c.id, c.type, c.company_name, c.contact_name, c.email, c.phone, c.city, c.total_orders, c.total_revenue";
/** The texts the search looks in. */
const SEARCHED = ["c.company_name", "c.contact_name", "c.email", "c.city", "c.tags"];
/** The contacts as a search reads them (alias `c`): one or two letters look at the newest only. */
export const CONTACTS: SearchedTable = { table: "contacts", alias: "c", newest: (alias) => `julianday(${alias}.created_at)`, index: "idx_contacts_user_instant" };

// Newest first with both stored time forms compared as instants: the account's index on that
// expression (by type too), its rowid the tie-break, gives a page without a sort. Each text
// column has the account's index in each language's collation, newest first within a text.
export const CONTACT_LIST_ORDER: ListOrder = {
  columns: {
    type: "c.type", company_name: textColumn("c.company_name", "idx_contacts_user_company_name"),
    contact_name: textColumn("c.contact_name", "idx_contacts_user_contact_name"), email: textColumn("c.email", "idx_contacts_user_email"),
    phone: textColumn("c.phone", "idx_contacts_user_phone"), city: textColumn("c.city", "idx_contacts_user_city"),
    total_orders: "c.total_orders", total_revenue: "c.total_revenue",
  },
  unsorted: "julianday(c.created_at) DESC, c.rowid DESC",
};

/** The key of the tier column: it sorts by the kept score, contacts without one last. */
const TIER_KEY = "tier";

/** The keys the contacts table may sort by. */
export const CONTACT_SORT_KEYS: readonly string[] = [...sortableKeys(CONTACT_LIST_ORDER), TIER_KEY];

/**
 * The matching contacts by their kept score, then those without one: the scored ones along the
 * account's index of scores (ties newest first), the others along the list's own order. The two
 * parts follow each other as written, so a page needs neither a sort of every contact nor a
 * score looked up for each.
 */
function byScore(accountId: string, where: string, params: SqlValue[], direction: SortDirection): { sql: string; params: SqlValue[] } {
  const dir = direction === "desc" ? "DESC" : "ASC";
  const scored = `SELECT ${LIST_COLUMNS} FROM customer_scores s JOIN contacts c ON c.id = s.contact_id AND c.user_id = s.user_id
    WHERE s.user_id = ? AND ${where} ORDER BY s.score ${dir}, ${CONTACT_LIST_ORDER.unsorted}`;
  const unscored = `SELECT ${LIST_COLUMNS} FROM contacts c WHERE ${where}
    AND NOT EXISTS (SELECT 1 FROM customer_scores s WHERE s.contact_id = c.id AND s.user_id = c.user_id)
    ORDER BY ${CONTACT_LIST_ORDER.unsorted}`;
  return {
    sql: `SELECT * FROM (${scored}) UNION ALL SELECT * FROM (${unscored})`,
    params: [accountId, ...params, ...params],
  };
}

/**
 * One page of the account's contacts in the table's order: those of the type (unless
 * "all") whose company, person, e-mail, city or tags hold the search text, in any
 * letter case (one or two letters: among the newest contacts, see `searchScope`).
 * The count stops past the page.
 */
export async function listContacts(
  accountId: string, page: number, pageSize: number, { type = "all", search = "", sort = null }: ContactFilter = {},
): Promise<PageResult<ContactListRow>> {
  const needle = searchNeedle(search);
  const match = needle ? containsAny(SEARCHED, needle) : null;
  const owned = await searchScope(CONTACTS, accountId, needle, (n) => trigramRows("contacts_text", n));
  const typed = type !== "all";
  const where = `${owned.sql}${typed ? " AND c.type = ?" : ""}${match ? ` AND ${match.sql}` : ""}`;
  const params = [...owned.params, ...(typed ? [type] : []), ...(match?.params ?? [])];
  const listed = sort?.key === TIER_KEY
    ? byScore(accountId, where, params, sort.direction)
    : inListOrder((indexedBy) => `SELECT ${LIST_COLUMNS} FROM contacts c${indexedBy} WHERE ${where}`, params, CONTACT_LIST_ORDER, sort, !needle && !typed);
  const found = await queryPaginated<ContactListRow>(listed.sql, listed.params, page, pageSize, { matching: `SELECT 1 FROM contacts c WHERE ${where}`, params });
  return foundWithin(found, owned);
}

/** Whether the account has any contact at all, whatever the list's filter finds. */
export async function hasContacts(accountId: string): Promise<boolean> {
  const [row] = await query<{ found: number }>("SELECT EXISTS (SELECT 1 FROM contacts WHERE user_id = ?) AS found", [accountId]);
  return Number(row?.found ?? 0) === 1;
}

/** The account's contact with every column; null when it is not the account's. */
export async function getContact(accountId: string, id: string): Promise<ContactRow | null> {
  const [row] = await query<ContactRow>("SELECT * FROM contacts WHERE id = ? AND user_id = ?", [id, accountId]);
  return row ?? null;
}

/** Tier and score of the account's contacts among `ids`. */
export async function loadContactScores(accountId: string, ids: readonly string[]): Promise<Map<string, ContactScore>> {
  if (ids.length === 0) return new Map();
  const rows = await query<{ contact_id: string; tier: string; score: number }>(
    `SELECT contact_id, tier, score FROM customer_scores WHERE user_id = ? AND contact_id IN (${ids.map(() => "?").join(", ")})`,
    [accountId, ...ids],
  );
  return new Map(rows.map((r) => [r.contact_id, { tier: r.tier, score: r.score }]));
}

/** What the contacts sheet holds of a contact. */
export type ContactSheetRow = Pick<
  ContactRow, "type" | "company_name" | "contact_name" | "email" | "phone" | "nip" | "city" | "total_orders" | "total_revenue" | "tags"
> & { [column: string]: unknown };

/** Every contact of the account, newest first, whatever the list's filter and search. */
export function sheetContacts(accountId: string): Promise<ContactSheetRow[]> {
  return query<ContactSheetRow>(
    `SELECT c.type, c.company_name, c.contact_name, c.email, c.phone, c.nip, c.city, c.total_orders, c.total_revenue, c.tags
       FROM contacts c WHERE c.user_id = ? ORDER BY ${CONTACT_LIST_ORDER.unsorted}`,
    [accountId],
  );
}
