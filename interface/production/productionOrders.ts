// The production plan: orders to make a quantity of a model, optionally for a
// customer order and on a printer, in a planned window. Paged and searched in SQL.
import { v4 as uuidv4 } from "uuid";
import { execute, query, queryPaginated, type PageResult, type SqlValue } from "../shell/data/db";
import { holdsNeedle, idsNamedWith, ownedRows, rowsPointingAtNamed, searchNeedle, trigramRows, trigramsIn, type Candidates } from "../shell/data/textSearch";
import { orderBy, textColumn, type ListOrder, type ListSort } from "../shell/data/listOrder";
import { BY_IDS, rowsInKeyOrder } from "../shell/data/rowsInKeyOrder";

export const PRODUCTION_STATUSES = ["planned", "in_progress", "finished", "cancelled"];
export const PRODUCTION_PRIORITIES = ["low", "normal", "high", "urgent"];

export interface ProductionOrderRow {
  id: string; order_id: string | null; model_id: string | null; printer_id: string | null; quantity: number;
  status: string; priority: string; scheduled_start: string | null; scheduled_end: string | null; notes: string | null;
  external_cost: number | null; external_cost_currency: string | null; created_at: string;
  model_name: string | null; printer_name: string | null; order_number: string | null;
  [key: string]: unknown;
}

export interface ProductionOrderForm {
  order_id: string; model_id: string; printer_id: string; quantity: string | number; status: string; priority: string;
  scheduled_start: string; scheduled_end: string; notes: string; external_cost: string | number; external_cost_currency: string;
}

export const emptyProductionOrderForm = (): ProductionOrderForm => ({
  order_id: "", model_id: "", printer_id: "", quantity: 1, status: "planned", priority: "normal",
  scheduled_start: "", scheduled_end: "", notes: "", external_cost: 0, external_cost_currency: "PLN",
});

const CUSTOMER_ORDER = " LEFT JOIN orders c ON c.id = o.order_id AND c.user_id = o.user_id";
// The orders with the names the list shows, sorts and searches by.
const NAMED = `FROM production_orders o
  LEFT JOIN models m ON m.id = o.model_id AND m.user_id = o.user_id
  LEFT JOIN printers p ON p.id = o.printer_id AND p.user_id = o.user_id
 ${CUSTOMER_ORDER}
  WHERE `;
const BASE = `SELECT o.*, m.name AS model_name, p.name AS printer_name, c.order_number AS order_number ${NAMED}`;
// An order matches when its model's, printer's or customer order's name contains the query.
// Models and printers (a few thousand at most) are matched in their own tables once, not
// folded again for every row walked past; the customer orders grow with the plan, so
// only the number of each row walked is looked at, and the walk stops with the page.
const SEARCH = ` AND (o.model_id IN (${idsNamedWith("models")}) OR o.printer_id IN (${idsNamedWith("printers")})
  OR ${holdsNeedle("c.order_number")})`;
// The same orders found from the other side: each model's and printer's through its index, and
// those of the customer orders whose texts may hold the query (their trigram index). A query
// too short for trigrams is not narrowed.
const byName = (column: string, table: string) => rowsPointingAtNamed("production_orders", column, table);
const CANDIDATES = `${byName("model_id", "models")} UNION ALL ${byName("printer_id", "printers")}
  UNION ALL SELECT rowid FROM production_orders WHERE order_id IN (SELECT id FROM orders WHERE rowid IN (${trigramRows("orders_text", "").sql}) AND +user_id = ?)
  AND +user_id = ?`;
const candidates = (userId: string, q: string): Candidates | null =>
  trigramsIn(q) ? { sql: CANDIDATES, params: [userId, q, userId, userId, q, userId, q, userId, userId] } : null;

/**
 * The orders the plan's table offers; newest first otherwise, both stored time forms compared
 * as instants (the account's index on that expression, its rowid the tie-break).
 */
export const PRODUCTION_ORDER_ORDER: ListOrder = {
  columns: {
    order_number: textColumn("c.order_number"), model_name: textColumn("m.name"), printer_name: textColumn("p.name"),
    quantity: "o.quantity", status: "o.status", priority: "o.priority", scheduled_start: "o.scheduled_start",
  },
  unsorted: "julianday(o.created_at) DESC, o.rowid DESC",
};

/**
 * One page of the account's orders in the table's order; the search runs over
 * every row, not just the page, and the count stops past the page.
 */
export async function loadProductionOrders(
  userId: string, { page = 1, pageSize = 50, search = "", sort = null as ListSort | null } = {},
): Promise<PageResult<ProductionOrderRow>> {
  const q = searchNeedle(search);
  const owned = await ownedRows("o", userId, q ? candidates(userId, q) : null);
  const where = owned.sql + (q ? SEARCH : "");
  const params = [...owned.params, ...(q ? [userId, q, userId, q, q] : [])];
  const count = { matching: `SELECT 1 FROM production_orders o${q ? CUSTOMER_ORDER : ""} WHERE ${where}`, params };
  // Newest first walks the index and stops with the page: one statement does it all.
  if (!sort) return queryPaginated<ProductionOrderRow>(BASE + where + orderBy(PRODUCTION_ORDER_ORDER), params, page, pageSize, count);
  const keys = await queryPaginated<{ id: string }>(`SELECT o.id ${NAMED}${where}${orderBy(PRODUCTION_ORDER_ORDER, sort)}`, params, page, pageSize, count);
  return rowsInKeyOrder(keys, (ids, placeholders) => query<ProductionOrderRow>(`${BASE}${BY_IDS("o", placeholders)}`, [userId, ...ids]));
}

/** Every order of the account, for the spreadsheet. */
export const allProductionOrders = (userId: string) => query<ProductionOrderRow>(`${BASE}o.user_id = ?${orderBy(PRODUCTION_ORDER_ORDER)}`, [userId]);

const CHOICES_SHOWN = 50;

/** The account's printers by name (a farm has tens of them). */
export const loadPrinterChoices = (userId: string) =>
  query<{ id: string; name: string }>("SELECT id, name FROM printers WHERE user_id = ? ORDER BY name", [userId]);

/** The newest customer orders of the account named by their number, else their customer, that contain the text. */
export async function searchOrderChoices(userId: string, text: string) {
  const q = searchNeedle(text);
  const owned = await ownedRows("orders", userId, trigramsIn(q) ? trigramRows("orders_text", q) : null);
  return query<{ id: string; name: string }>(
    `SELECT id, COALESCE(NULLIF(order_number, ''), customer_name) AS name FROM orders WHERE ${owned.sql}
      ${q ? `AND ${holdsNeedle("COALESCE(NULLIF(order_number, ''), customer_name)")}` : ""} ORDER BY julianday(created_at) DESC, rowid DESC LIMIT ${CHOICES_SHOWN}`,
    q ? [...owned.params, q] : owned.params,
  );
}

/** The choice of a customer order as the dialog names it; null when it is not the account's. */
export async function orderChoice(userId: string, id: string) {
  if (!id) return null;
  const [row] = await query<{ id: string; name: string }>(
    "SELECT id, COALESCE(NULLIF(order_number, ''), customer_name) AS name FROM orders WHERE user_id = ? AND id = ?", [userId, id]);
  return row ?? null;
}

/** A local date and time of the form (to the minute) as an ISO instant; null when empty. */
export function localInputToIso(value: string): string | null {
  const text = value.trim();
  if (!text) return null;
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(text);
  const date = match ? new Date(+match[1], +match[2] - 1, +match[3], +match[4], +match[5]) : null;
  if (!date || Number.isNaN(date.getTime()) || date.getDate() !== +match![3]) throw new Error(`Not a date and time: ${value}`);
  return date.toISOString();
}

/** An ISO instant as the local "YYYY-MM-DDTHH:mm" of a datetime field. */
export function isoToLocalInput(iso: string | null): string {
  if (!iso) return "";
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "";
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

/** The external cost as stored: a finite number unchanged, anything else 0. */
export function externalCostOf(value: string | number): number {
  const n = typeof value === "number" ? value : Number(value.trim().replace(",", "."));
  return typeof value === "string" && value.trim() === "" ? 0 : Number.isFinite(n) ? n : 0;
}

const refOwned = async (table: string, userId: string, id: string) =>
  !id || (await query(`SELECT 1 FROM ${table} WHERE id = ? AND user_id = ?`, [id, userId])).length === 1;

/** Saves a new order (no id) or the account's order; answers the id. */
export async function saveProductionOrder(userId: string, id: string | null, form: ProductionOrderForm, now = new Date()): Promise<string> {
  const quantity = typeof form.quantity === "number" ? form.quantity : Number(form.quantity.trim());
  if (!Number.isInteger(quantity) || quantity < 1) throw new Error("productionOrders.errors.quantity");
  if (!PRODUCTION_STATUSES.includes(form.status)) throw new Error(`Unknown status: ${form.status}`);
  if (!PRODUCTION_PRIORITIES.includes(form.priority)) throw new Error(`Unknown priority: ${form.priority}`);
  for (const [table, ref] of [["orders", form.order_id], ["models", form.model_id], ["printers", form.printer_id]] as const) {
    if (!(await refOwned(table, userId, ref))) throw new Error(`Unknown reference: ${ref}`);
  }
  const start = localInputToIso(form.scheduled_start);
  const end = localInputToIso(form.scheduled_end);
  if (start && end && end < start) throw new Error("productionOrders.errors.endBeforeStart");
  const values: SqlValue[] = [
    form.order_id || null, form.model_id || null, form.printer_id || null, quantity, form.status, form.priority, start, end,
    form.notes.trim() || null, externalCostOf(form.external_cost), form.external_cost_currency.trim() || "PLN",
  ];
  const cols = "order_id, model_id, printer_id, quantity, status, priority, scheduled_start, scheduled_end, notes, external_cost, external_cost_currency";
  if (id) {
    const done = await execute(
      `UPDATE production_orders SET ${cols.split(", ").map((c) => `${c} = ?`).join(", ")}, updated_at = ? WHERE id = ? AND user_id = ?`,
      [...values, now.toISOString(), id, userId],
    );
    if (done.rowsAffected !== 1) throw new Error("productionOrders.errors.notFound");
    return id;
  }
  const newId = uuidv4();
  await execute(`INSERT INTO production_orders (id, user_id, ${cols}) VALUES (?, ?, ${values.map(() => "?").join(", ")})`, [newId, userId, ...values]);
  return newId;
}

export async function deleteProductionOrder(userId: string, id: string): Promise<void> {
  const done = await execute("DELETE FROM production_orders WHERE id = ? AND user_id = ?", [id, userId]);
  if (done.rowsAffected !== 1) throw new Error("productionOrders.errors.notFound");
}

/** Only a new order with no printer, still planned, while the switch is on, is scheduled automatically. */
export const shouldAutoSchedule = (isNew: boolean, form: Pick<ProductionOrderForm, "printer_id" | "status">, enabled: boolean) =>
  isNew && enabled && !form.printer_id && form.status === "planned";
