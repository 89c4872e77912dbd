// The shipping page's order list: the account's orders with their contact's
// address and newest label, a page at a time with the search in SQL.
import { query, queryPaginated } from "../../shell/data/db";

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

export function pageShippingOrders(userId: string, search: string, page: number, pageSize: number) {
  const text = search.trim();
  const filter = text
    ? ` AND (instr(lower(coalesce(o.order_number, '')), lower(?)) > 0 OR instr(lower(o.customer_name), lower(?)) > 0
         OR instr(lower(coalesce(l.tracking_number, '')), lower(?)) > 0)`
    : "";
  return queryPaginated<ShippingOrderRow>(
    `SELECT o.id, o.order_number, o.customer_name, o.status, o.total_amount, o.created_at,
            c.street AS contact_street, c.city AS contact_city, c.postal_code AS contact_postal_code, c.phone AS contact_phone,
            c.country AS contact_country, l.tracking_number, l.carrier, CASE WHEN l.id IS NULL THEN 0 ELSE 1 END AS label_created
       FROM orders o
       LEFT JOIN contacts c ON c.id = o.contact_id AND c.user_id = o.user_id
       LEFT JOIN shipping_labels l ON l.id = ${NEWEST_LABEL}
      WHERE o.user_id = ?${filter}
      ORDER BY julianday(o.created_at) DESC, o.rowid DESC`,
    text ? [userId, text, text, text] : [userId],
    page, pageSize,
  );
}

export async function listShippingCustomers(userId: string): Promise<string[]> {
  const rows = await query<{ name: string }>(
    "SELECT DISTINCT customer_name AS name FROM orders WHERE user_id = ? AND customer_name IS NOT NULL ORDER BY customer_name", [userId],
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
