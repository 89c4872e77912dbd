// The shipping page's order list: the account's orders with their contact's
// address and newest label, a page at a time with the search in SQL.
import { query, queryPaginated } from "../../shell/data/db";
import { type Candidates, containsAny, foundWithin, holdsNeedle, ownedRows, type SearchedTable, searchNeedle, searchScope, trigramRows, trigramsIn } from "../../shell/data/textSearch";
import { inListOrder, textColumn, type ListOrder, type ListSort } from "../../shell/data/listOrder";

export interface ShippingOrderRow {
  id: string;
  order_number: string | null;
  customer_name: string;
  status: string;
  total_amount: number;
  created_at: string;
  contact_street: string | null;
  contact_city: string | null;
  contact_postal_code: string | null;
  contact_phone: string | null;
  contact_country: string | null;
  tracking_number: string | null;
  carrier: string | null;
  label_created: number;
  [key: string]: unknown;
}

// The order's newest label that is not an error; a label without a status does not count.
// The "+" keeps SQLite on the order's index: by the account's index it would read every label per order.
const NEWEST_LABEL = `(SELECT id FROM shipping_labels s WHERE s.order_id = o.id AND +s.user_id = o.user_id AND s.status <> 'error'
  ORDER BY julianday(s.created_at) DESC, s.rowid DESC LIMIT 1)`;

const fromOrders = (indexedBy = "") => `FROM orders o${indexedBy}
       LEFT JOIN contacts c ON c.id = o.contact_id AND c.user_id = o.user_id
       LEFT JOIN shipping_labels l ON l.id = ${NEWEST_LABEL}`;
const SEARCHED = ["o.order_number", "o.customer_name", "l.tracking_number"];
const ORDERS: SearchedTable = { table: "orders", alias: "o", newest: (alias) => `julianday(${alias}.created_at)`, index: "idx_orders_user_instant" };

/**
 * The orders the table offers: newest first along the account's index; by the number or the
 * customer along the account's index of it in the language's collation; by another column over
 * every order.
 */
export const SHIPPING_ORDER: ListOrder = {
  columns: {
    order_number: textColumn("COALESCE(NULLIF(o.order_number, ''), substr(o.id, 1, 8))", "idx_orders_user_number"),
    customer_name: textColumn("o.customer_name", "idx_orders_user_customer"),
    status: "o.status", carrier: "l.carrier", total_amount: "o.total_amount", created_at: "julianday(o.created_at)",
  },
  unsorted: "julianday(o.created_at) DESC, o.rowid DESC",
};

// The orders the search may find, from the trigram indexes: those whose number or customer may
// hold the query, and those with a label whose tracking number may.
function shippingCandidates(needle: string): Candidates {
  const own = trigramRows("orders_text", needle);
  const labels = trigramRows("shipping_labels_text", needle);
  return {
    sql: `${own.sql} UNION ALL SELECT rowid FROM orders WHERE id IN (SELECT order_id FROM shipping_labels WHERE rowid IN (${labels.sql}))`,
    params: [...own.params, ...labels.params],
  };
}

/**
 * One page of the account's orders in the table's order (unsorted, newest first with both
 * stored time forms compared as instants), with the ones the search finds among all of them.
 * The count needs the label only for a search, and stops past the page: neither a keystroke
 * nor a farm of a million orders walks every order to say how many there are.
 */
export async function pageShippingOrders(userId: string, search: string, page: number, pageSize: number, sort: ListSort | null = null) {
  const needle = searchNeedle(search);
  const match = needle ? containsAny(SEARCHED, needle) : null;
  const owned = await searchScope(ORDERS, userId, needle, shippingCandidates);
  const where = `WHERE ${owned.sql}${match ? ` AND ${match.sql}` : ""}`;
  const params = [...owned.params, ...(match?.params ?? [])];
  const listed = inListOrder(
    (indexedBy) => `SELECT o.id, o.order_number, o.customer_name, o.status, o.total_amount, o.created_at,
            c.street AS contact_street, c.city AS contact_city, c.postal_code AS contact_postal_code, c.phone AS contact_phone,
            c.country AS contact_country, l.tracking_number, l.carrier, CASE WHEN l.id IS NULL THEN 0 ELSE 1 END AS label_created
       ${fromOrders(indexedBy)} ${where}`,
    params, SHIPPING_ORDER, sort, !needle);
  const found = await queryPaginated<ShippingOrderRow>(
    listed.sql, listed.params, page, pageSize,
    { matching: `SELECT 1 FROM orders o${match ? ` LEFT JOIN shipping_labels l ON l.id = ${NEWEST_LABEL}` : ""} ${where}`, params },
  );
  return foundWithin(found, owned);
}

/** The first customer names of the account's orders, sorted, that hold the text (the cost report's filter). */
export async function searchShippingCustomers(userId: string, text: string): Promise<string[]> {
  const needle = searchNeedle(text);
  const owned = await ownedRows("orders", userId, trigramsIn(needle) ? trigramRows("orders_text", needle) : null);
  const rows = await query<{ name: string }>(
    `SELECT DISTINCT customer_name AS name FROM orders WHERE ${owned.sql} AND customer_name IS NOT NULL
      ${needle ? `AND ${holdsNeedle("customer_name")}` : ""} ORDER BY customer_name LIMIT 50`,
    needle ? [...owned.params, needle] : owned.params,
  );
  return rows.map((r) => r.name);
}

/** The address checked for an order: its contact's, the country "Polska" when none is stored. */
export function addressOf(row: ShippingOrderRow) {
  return {
    name: row.customer_name, street: row.contact_street ?? "", city: row.contact_city ?? "", postalCode: row.contact_postal_code ?? "",
    country: row.contact_country || "Polska", ...(row.contact_phone ? { phone: row.contact_phone } : {}),
  };
}
