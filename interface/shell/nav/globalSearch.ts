// The global search's reads: six kinds of the account's records found by name,
// each leading to its list page.
import { query, type Row } from "../data/db";
import { containsPattern } from "../drawer/notifications";

export interface SearchResult {
  type: string;
  id: string;
  title: string;
  subtitle?: string;
  route: string;
}

export const SEARCH_MIN_LENGTH = 2;
export const SEARCH_LIMIT_PER_KIND = 5;

const text = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);

interface Kind {
  sql: string;
  map: (r: Row) => SearchResult;
}

// Each read is limited to the account's rows and matches either of two columns;
// LIKE ignores the case of ASCII letters, and the query's own % and _ are literal.
const LIKE = "LIKE ? ESCAPE '\\'";
const kinds: Kind[] = [
  {
    sql: `SELECT id, name, brand FROM filaments WHERE user_id = ? AND (name ${LIKE} OR brand ${LIKE}) LIMIT ${SEARCH_LIMIT_PER_KIND}`,
    map: (r) => ({ type: "🧵", id: String(r.id), title: String(r.name), subtitle: text(r.brand), route: "/filaments" }),
  },
  {
    sql: `SELECT id, name, brand FROM printers WHERE user_id = ? AND (name ${LIKE} OR brand ${LIKE}) LIMIT ${SEARCH_LIMIT_PER_KIND}`,
    map: (r) => ({ type: "🖨️", id: String(r.id), title: String(r.name), subtitle: text(r.brand), route: "/printers" }),
  },
  {
    sql: `SELECT id, name, sku FROM models WHERE user_id = ? AND (name ${LIKE} OR sku ${LIKE}) LIMIT ${SEARCH_LIMIT_PER_KIND}`,
    map: (r) => ({ type: "📦", id: String(r.id), title: String(r.name), subtitle: text(r.sku), route: "/models" }),
  },
  {
    sql: `SELECT id, customer_name, order_number FROM orders WHERE user_id = ? AND (customer_name ${LIKE} OR order_number ${LIKE}) LIMIT ${SEARCH_LIMIT_PER_KIND}`,
    map: (r) => ({ type: "📋", id: String(r.id), title: String(r.customer_name), subtitle: text(r.order_number), route: "/orders" }),
  },
  {
    sql: `SELECT id, company_name, contact_name FROM contacts WHERE user_id = ? AND (company_name ${LIKE} OR contact_name ${LIKE}) LIMIT ${SEARCH_LIMIT_PER_KIND}`,
    map: (r) => ({ type: "👤", id: String(r.id), title: text(r.company_name) ?? text(r.contact_name) ?? "—", route: "/contacts" }),
  },
  {
    // The model must be the account's own as well, so another account's model name never shows.
    sql:
      "SELECT s.id, s.customer_name, m.name AS model_name FROM sales s " +
      "LEFT JOIN models m ON m.id = s.model_id AND m.user_id = s.user_id " +
      `WHERE s.user_id = ? AND (s.customer_name ${LIKE} OR m.name ${LIKE}) LIMIT ${SEARCH_LIMIT_PER_KIND}`,
    map: (r) => ({ type: "💰", id: String(r.id), title: text(r.model_name) ?? text(r.customer_name) ?? "—", route: "/sales" }),
  },
];

/** Up to 5 of each kind, in the fixed kind order; a query under 2 characters finds nothing. */
export async function searchRecords(userId: string | null | undefined, raw: string): Promise<SearchResult[]> {
  const q = raw;
  if (!userId || q.length < SEARCH_MIN_LENGTH) return [];
  const pattern = containsPattern(q);
  const lists = await Promise.all(kinds.map((k) => query(k.sql, [userId, pattern, pattern]).then((rows) => rows.map(k.map))));
  return lists.flat();
}
