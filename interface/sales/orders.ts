// The orders register: every statement of the orders page, scoped to one account.
import { v4 as uuidv4 } from "uuid";
import { execute, query, queryPaginated, transaction, type PageResult } from "../shell/data/db";
import { saveEditedRow, type ColumnLabel } from "../shell/data/editedRow";
import { containsAny, type FoundChoices, foundWithin, holdsNeedle, newestRowsScope, type SearchedTable, searchNeedle, searchScope, trigramRows, trigramsIn } from "../shell/data/textSearch";
import { CONTACTS } from "./contactsList";
import { inListOrder, textColumn, type ListOrder, type ListSort } from "../shell/data/listOrder";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { resolveDocumentFx } from "../finance/documentFx";
import { nextDocumentNumber } from "../finance/documentNumbering";
import { isSupportedCurrency, todayIso } from "../finance/currencies";
import { DEFAULT_VIP_PERCENT, notesWithVipMarker, vipFigures } from "./orderVip";
import { SalesInputError, contactDisplayNameSql } from "./salesInput";
import { parseDecimal, textOrNull } from "../shell/input";

export const ORDER_STATUSES = ["new", "in_progress", "ready", "delivered", "cancelled"] as const;
export const ORDER_PRIORITIES = ["low", "normal", "high", "urgent"] as const;

export interface OrderRow {
  id: string;
  user_id: string;
  order_number: string | null;
  customer_name: string;
  customer_contact: string | null;
  contact_id: string | null;
  status: string;
  priority: string;
  total_amount: number;
  due_date: string | null;
  notes: string | null;
  currency: string | null;
  fx_rate: number | null;
  fx_rate_date: string | null;
  vip_discount_applied: number;
  created_at: string;
  updated_at: string;
  [column: string]: unknown;
}

export interface OrderForm {
  order_number: string;
  customer_name: string;
  customer_contact: string;
  contact_id: string;
  status: string;
  priority: string;
  /** As typed; a text that does not parse is refused. */
  total_amount: string | number;
  due_date: string;
  notes: string;
  currency: string;
}

export const NEW_ORDER_FORM: OrderForm = {
  order_number: "", customer_name: "", customer_contact: "", contact_id: "", status: "new",
  priority: "normal", total_amount: 0, due_date: "", notes: "", currency: "PLN",
};

/** The account's VIP discount percent; which contacts are VIP comes with the rows that name them. */
export interface VipData {
  percent: number;
}

// Whether the contact `alias`.contact_id (or `alias`.id for a contact itself) names is VIP for its
// account: one look-up on the scores' (contact, account) key per row read.
const vipMark = (contact: string, account: string) =>
  `EXISTS (SELECT 1 FROM customer_scores s WHERE s.contact_id = ${contact} AND s.user_id = ${account} AND s.tier = 'vip')`;

export interface NamedRef {
  id: string;
  name: string;
  [column: string]: unknown;
}

/** The label key of a status word ("in_progress" -> "orders.statusInProgress"). */
export function orderStatusKey(status: string): string {
  return `orders.status${status.split("_").map((p) => p.charAt(0).toUpperCase() + p.slice(1)).join("")}`;
}

/** The label of a status word; a word without a dictionary entry as it stands. */
export function orderStatusText(status: string, t: (key: string) => string): string {
  const key = orderStatusKey(status);
  const text = t(key);
  return text && text !== key ? text : status;
}

export function orderPriorityKey(priority: string): string {
  return `orders.priority${priority.charAt(0).toUpperCase()}${priority.slice(1)}`;
}

/** What a row of the list shows and its actions need; the dialog reads the whole order when it opens. */
export type OrderListRow = Pick<OrderRow, "id" | "order_number" | "customer_name" | "contact_id" | "status" | "priority" | "total_amount"
  | "currency" | "fx_rate" | "vip_discount_applied" | "due_date"> & {
  /** 1 when the order's contact is VIP (read only for a user who may view scoring, else 0). */
  contact_vip: number;
  [column: string]: unknown;
};

const LIST_COLUMNS = `o.id, o.order_number, o.customer_name, o.contact_id, o.status, o.priority, o.total_amount, o.currency, o.fx_rate,
  o.vip_discount_applied, o.due_date`;
// Unsorted, newest first with both stored time forms ("YYYY-MM-DD HH:MM:SS" and ISO text with "Z")
// compared as instants: the account's index on that expression (its rowid the tie-break) gives
// the order without a sort. A header click sorts the whole list by its column.
export const ORDER_LIST_ORDER: ListOrder = {
  columns: {
    order_number: textColumn("o.order_number"), customer_name: textColumn("o.customer_name", "idx_orders_user_customer"), status: "o.status",
    priority: "CASE o.priority WHEN 'low' THEN 1 WHEN 'normal' THEN 2 WHEN 'high' THEN 3 WHEN 'urgent' THEN 4 END",
    total_amount: "o.total_amount", vip_discount_applied: "o.vip_discount_applied", due_date: "o.due_date",
  },
  unsorted: "julianday(o.created_at) DESC, o.rowid DESC",
};
const SEARCHED = ["o.customer_name", "o.order_number", "o.customer_contact"];
const ORDERS: SearchedTable = { table: "orders", alias: "o", newest: (alias) => `julianday(${alias}.created_at)`, index: "idx_orders_user_instant" };

/**
 * One page of the account's orders in the table's order, with the ones the search
 * finds among all of them: a customer name, number or contact text that holds it.
 * The count stops past the page: neither a keystroke nor a farm of a million orders
 * walks every order to say how many there are.
 */
export async function listOrders(
  accountId: string, page: number, pageSize: number, search = "", sort: ListSort | null = null, vipMarks = false,
): Promise<PageResult<OrderListRow>> {
  const needle = searchNeedle(search);
  const match = needle ? containsAny(SEARCHED, needle) : null;
  const owned = await searchScope(ORDERS, accountId, needle, (n) => trigramRows("orders_text", n));
  const where = `${owned.sql}${match ? ` AND ${match.sql}` : ""}`;
  const params = [...owned.params, ...(match?.params ?? [])];
  // The VIP marks of the page's rows only, read with them.
  const listed = inListOrder((indexedBy) => `SELECT ${LIST_COLUMNS}, ${vipMarks ? vipMark("o.contact_id", "o.user_id") : "0"} AS contact_vip
    FROM orders o${indexedBy} WHERE ${where}`, params, ORDER_LIST_ORDER, sort, !needle);
  const found = await queryPaginated<OrderListRow>(listed.sql, listed.params, page, pageSize, { matching: `SELECT 1 FROM orders o WHERE ${where}`, params });
  return foundWithin(found, owned);
}

const CHOICES_SHOWN = 50;

/** A contact as the order form's picker names it, with `vip` 1 when its tier is VIP and the user may see tiers. */
export interface ContactRef extends NamedRef {
  vip: number;
}

const contactRefColumns = (vipMarks: boolean) => `c.id, ${contactDisplayNameSql("c")} AS name, ${vipMarks ? vipMark("c.id", "c.user_id") : "0"} AS vip`;

/**
 * The first contacts of the account, by display name, whose name holds the text (the order
 * form's picker): along the account's index of display names, or, for a word few contacts
 * hold, those few from the trigram index. One or two letters, which no trigram narrows, look
 * at the newest contacts only (see `searchScope`), and the answer says so.
 */
export async function searchContactRefs(accountId: string, text: string, vipMarks = false): Promise<FoundChoices<ContactRef>> {
  const name = contactDisplayNameSql("c");
  const needle = searchNeedle(text);
  const owned = await searchScope(CONTACTS, accountId, needle, (n) => trigramRows("contacts_text", n), SORTED_CANDIDATES);
  // One or two letters read the newest contacts on the account's instant index (all of them on an
  // account smaller than the bound, which are few) and sort the ones that match: along the display
  // names they would pass every older contact for a letter that few names hold. The statement finds
  // the bound's edge itself, so it goes out beside the question whether there was one.
  const short = needle !== "" && !trigramsIn(needle);
  if (owned.manyCandidates) return commonWordChoices(accountId, needle, vipMarks);
  const from = short ? "contacts c INDEXED BY idx_contacts_user_instant" : "contacts c";
  const [choices, newestOnly] = await Promise.all([
    query<ContactRef>(
      `SELECT ${contactRefColumns(vipMarks)} FROM ${from} WHERE ${owned.sql}${needle ? ` AND ${holdsNeedle(name)}` : ""}
        ORDER BY ${name} COLLATE NOCASE LIMIT ${CHOICES_SHOWN}`,
      needle ? [...owned.params, needle] : owned.params,
    ),
    owned.newestOnly,
  ]);
  return { choices, newestOnly };
}

/**
 * Up to this many contacts that may hold a word are read and sorted by display name (tens of
 * milliseconds); a word more hold is common (see `commonWordChoices`).
 */
export const SORTED_CANDIDATES = 20_000;

/** How many contacts, first by display name, a common word's walk along the names tests at most. */
export const COMMON_WORD_WALK = 20_000;

/**
 * The first contacts by display name holding a word too many contacts hold to sort them all:
 * the first names along their index, when enough of the first COMMON_WORD_WALK hold it;
 * otherwise those of the newest contacts that hold it, sorted, and the answer says so. Walking
 * on until fifty match would pass every name that sorts before the word's holders, and sorting
 * every holder costs as many reads as there are: either way the cost would grow with the farm.
 */
async function commonWordChoices(accountId: string, needle: string, vipMarks: boolean): Promise<FoundChoices<ContactRef>> {
  const name = contactDisplayNameSql("c");
  const walked = await query<ContactRef>(
    `SELECT ${contactRefColumns(vipMarks)} FROM (SELECT * FROM contacts c INDEXED BY idx_contacts_user_display_name WHERE c.user_id = ?
        ORDER BY ${name} COLLATE NOCASE LIMIT ${COMMON_WORD_WALK}) c
      WHERE ${holdsNeedle(name)} ORDER BY ${name} COLLATE NOCASE LIMIT ${CHOICES_SHOWN}`,
    [accountId, needle],
  );
  if (walked.length === CHOICES_SHOWN) return { choices: walked, newestOnly: null };
  const newest = newestRowsScope(CONTACTS, accountId);
  const [choices, newestOnly] = await Promise.all([
    query<ContactRef>(
      `SELECT ${contactRefColumns(vipMarks)} FROM contacts c INDEXED BY idx_contacts_user_instant WHERE ${newest.sql} AND ${holdsNeedle(name)}
        ORDER BY ${name} COLLATE NOCASE LIMIT ${CHOICES_SHOWN}`,
      [...newest.params, needle],
    ),
    newest.newestOnly,
  ]);
  return newestOnly ? { choices, newestOnly, commonWord: true } : { choices, newestOnly };
}

/** The account's contact as the picker names it; null when it is not the account's. */
export async function getContactRef(accountId: string, contactId: string, vipMarks = false): Promise<ContactRef | null> {
  if (!contactId) return null;
  const [row] = await query<ContactRef>(`SELECT ${contactRefColumns(vipMarks)} FROM contacts c WHERE c.id = ? AND c.user_id = ?`, [contactId, accountId]);
  return row ?? null;
}

/** The account's orders with these ids, whole, in the order of the ids (the export of the loaded page). */
export async function getOrdersByIds(accountId: string, ids: readonly string[]): Promise<OrderRow[]> {
  if (ids.length === 0) return [];
  const rows = await query<OrderRow>(`SELECT * FROM orders WHERE user_id = ? AND id IN (${ids.map(() => "?").join(", ")})`, [accountId, ...ids]);
  const byId = new Map(rows.map((r) => [r.id, r]));
  return ids.flatMap((id) => byId.get(id) ?? []);
}

/** The VIP percent; without the right to view scoring, or on failure, the default percent. */
export async function loadVipData(accountId: string, canViewScoring: boolean): Promise<VipData> {
  const none: VipData = { percent: DEFAULT_VIP_PERCENT };
  if (!canViewScoring) return none;
  try {
    const config = await query<{ vip_discount: number | null }>("SELECT vip_discount FROM dynamic_pricing_config WHERE user_id = ? LIMIT 1", [accountId]);
    const stored = config[0]?.vip_discount;
    return { percent: typeof stored === "number" && Number.isFinite(stored) ? stored : DEFAULT_VIP_PERCENT };
  } catch {
    return none;
  }
}

export interface SaveOrderInput {
  /** The order being edited, as its dialog read it; none for a new one. */
  editing?: (Pick<OrderRow, "id" | "currency" | "fx_rate" | "fx_rate_date"> & Partial<OrderRow>) | null;
  form: OrderForm;
  /** The apply-VIP box. */
  applyVip: boolean;
  vip: VipData;
  canViewScoring: boolean;
}

function checkedForm(form: OrderForm): { amount: number; customer: string } {
  const customer = form.customer_name.trim();
  if (!customer) throw new SalesInputError("orders.errors.customerRequired", "customer_name");
  const amount = parseDecimal(form.total_amount, "orders.errors.amountInvalid", "total_amount");
  // An order's amount is what the customer pays: never below zero.
  if (amount < 0) throw new SalesInputError("orders.errors.amountNegative", "total_amount");
  if (!(ORDER_STATUSES as readonly string[]).includes(form.status) && form.status !== "quote_requested") {
    throw new SalesInputError("orders.errors.statusInvalid");
  }
  if (!(ORDER_PRIORITIES as readonly string[]).includes(form.priority)) throw new SalesInputError("orders.errors.priorityInvalid");
  if (!isSupportedCurrency(form.currency)) throw new SalesInputError("orders.errors.currencyInvalid");
  if (form.due_date && !/^\d{4}-\d{2}-\d{2}$/.test(form.due_date)) throw new SalesInputError("orders.errors.dueDateInvalid", "due_date");
  return { amount, customer };
}

/** Refuses a contact of another account; answers whether the account's contact is VIP. */
async function checkContact(accountId: string, contactId: string | null): Promise<boolean> {
  if (!contactId) return false;
  const found = await query<{ vip: number }>(`SELECT ${vipMark("c.id", "c.user_id")} AS vip FROM contacts c WHERE c.id = ? AND c.user_id = ?`, [contactId, accountId]);
  if (found.length === 0) throw new SalesInputError("orders.errors.contactUnknown");
  return Number(found[0].vip) === 1;
}

export const ORDER_NUMBER_PREFIX = "ZAM";

/** The name an order goes by on every page: its number, else (an order kept from before numbering) the start of its id. */
export const orderName = (order: { id: string; order_number?: string | null }): string => order.order_number?.trim() || order.id.slice(0, 8);

// The columns the order form writes, in the order of its values.
const ORDER_COLUMNS = [
  "order_number", "customer_name", "customer_contact", "contact_id", "status", "priority", "total_amount", "due_date", "notes",
  "currency", "fx_rate", "fx_rate_date", "vip_discount_applied",
] as const;
const ORDER_LABELS: Record<string, ColumnLabel> = {
  order_number: "orders.orderNumber", customer_name: "orders.customer", customer_contact: "orders.contact",
  contact_id: "contacts.title", status: { label: "orders.status", value: (v) => orderStatusKey(String(v)) },
  priority: { label: "orders.priority", value: (v) => orderPriorityKey(String(v)) }, total_amount: "orders.totalAmount",
  due_date: "orders.dueDate", notes: "common.notes", currency: "currencies.label", vip_discount_applied: "orders.vipDiscount",
};

/** Saves the form as a new order or over the edited one; gives the order's id. */
export async function saveOrder(accountId: string, input: SaveOrderInput, now: Date = new Date()): Promise<string> {
  const { form, editing } = input;
  const { amount, customer } = checkedForm(form);
  await requireModuleLevel(accountId, "orders", "edit");
  const contactId = textOrNull(form.contact_id);
  // The tier as stored now, not as the page last read it.
  const contactIsVip = await checkContact(accountId, contactId);

  const applies = input.canViewScoring && contactIsVip && input.applyVip;
  const percent = applies ? input.vip.percent : 0;
  const { discount, final } = vipFigures(amount, percent, applies);
  const notes = textOrNull(notesWithVipMarker(form.notes, applies && discount > 0 ? percent : null));

  let fx = { fx_rate: null as number | null, fx_rate_date: null as string | null };
  if (form.currency !== "PLN") {
    if (editing && editing.currency === form.currency && editing.fx_rate != null && editing.fx_rate_date) {
      fx = { fx_rate: editing.fx_rate, fx_rate_date: editing.fx_rate_date };
    } else {
      const got = await resolveDocumentFx(accountId, form.currency, todayIso(now));
      fx = { fx_rate: got.fx_rate, fx_rate_date: got.fx_rate_date };
    }
  }
  const values = [
    textOrNull(form.order_number), customer, textOrNull(form.customer_contact), contactId, form.status, form.priority,
    applies ? final : amount, textOrNull(form.due_date), notes, form.currency, fx.fx_rate, fx.fx_rate_date, percent,
  ];
  if (editing) {
    // Only what this form changed is written, and only over what its dialog read.
    await saveEditedRow({
      table: "orders", id: editing.id, accountId, read: editing, stamp: "updated_at", now, labels: ORDER_LABELS,
      gone: "orders.errors.notFound",
      next: Object.fromEntries(ORDER_COLUMNS.map((column, i) => [column, values[i]])),
    });
    return editing.id;
  }
  const id = uuidv4();
  // An order typed in without a number takes the next of the account's order counter, so that every
  // page names it alike (a number handed out and not used leaves a gap, as documents' numbers do).
  if (values[0] === null) values[0] = await nextDocumentNumber(accountId, "ORDER", ORDER_NUMBER_PREFIX, { now });
  await execute(
    `INSERT INTO orders (id, user_id, order_number, customer_name, customer_contact, contact_id, status, priority,
       total_amount, due_date, notes, currency, fx_rate, fx_rate_date, vip_discount_applied)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [id, accountId, ...values],
  );
  return id;
}

export async function deleteOrder(accountId: string, orderId: string): Promise<void> {
  await requireModuleLevel(accountId, "orders", "edit");
  const result = await execute("DELETE FROM orders WHERE id = ? AND user_id = ?", [orderId, accountId]);
  if (result.rowsAffected === 0) throw new SalesInputError("orders.errors.notFound");
}

/** The account's order whole, with its contact's VIP mark when `vipMarks` (the form presets the discount from it). */
export async function getOrder(accountId: string, orderId: string, vipMarks = false): Promise<(OrderRow & { contact_vip: number }) | null> {
  const rows = await query<OrderRow & { contact_vip: number }>(
    `SELECT o.*, ${vipMarks ? vipMark("o.contact_id", "o.user_id") : "0"} AS contact_vip FROM orders o WHERE o.id = ? AND o.user_id = ?`, [orderId, accountId]);
  return rows[0] ?? null;
}

/** Print-job notes that tie a job to its order. */
export function printJobNotes(order: Pick<OrderRow, "id" | "customer_name" | "order_number">): string {
  return `order_id: ${order.id} | ${order.customer_name} | ${order.order_number ?? ""}`;
}

/**
 * Queues a print job for the order, with the model of its first line, and
 * moves a "new" order to "in_progress", both in one transaction; gives the job's id.
 */
export async function createPrintJobFromOrder(accountId: string, orderId: string, now: Date = new Date()): Promise<string> {
  await requireModuleLevel(accountId, "orders", "edit");
  const order = await getOrder(accountId, orderId);
  if (!order) throw new SalesInputError("orders.errors.notFound");
  const lines = await query<{ model_id: string | null }>(
    "SELECT model_id FROM order_items WHERE order_id = ? ORDER BY COALESCE(position, 2147483647), rowid LIMIT 1",
    [orderId],
  );
  const jobId = uuidv4();
  await transaction([
    {
      sql: "INSERT INTO print_jobs (id, user_id, model_id, quantity, status, notes, order_id) VALUES (?, ?, ?, 1, 'queued', ?, ?)",
      params: [jobId, accountId, lines[0]?.model_id ?? null, printJobNotes(order), orderId],
    },
    {
      sql: "UPDATE orders SET status = 'in_progress', updated_at = ? WHERE id = ? AND user_id = ? AND status = 'new'",
      params: [now.toISOString(), orderId, accountId],
    },
  ]);
  return jobId;
}

export interface OrderLine {
  model_id: string | null;
  model_name: string | null;
  quantity: number;
  unit_price: number;
  [column: string]: unknown;
}

/** The order's lines in their order, only when the order is the account's. */
export function listOrderLines(accountId: string, orderId: string): Promise<OrderLine[]> {
  return query<OrderLine>(
    `SELECT i.model_id, m.name AS model_name, i.quantity, i.unit_price FROM order_items i JOIN orders o ON o.id = i.order_id
       LEFT JOIN models m ON m.id = i.model_id AND m.user_id = o.user_id
      WHERE o.id = ? AND o.user_id = ? ORDER BY COALESCE(i.position, 2147483647), i.rowid`,
    [orderId, accountId],
  );
}
