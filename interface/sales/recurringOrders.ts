// Recurring orders: templates from which the same order is generated again.
// Every function takes the account; another account's template is "not found".
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction, type TransactionStatement } from "../shell/data/db";
import { logAudit } from "../shell/audit/auditLog";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { t } from "../shell/i18n/i18n";
import { todayIso } from "../finance/currencies";
import { numberedInsert, sequenceKey, sequenceStepStatement } from "../finance/documentNumbering";
import { ORDER_NUMBER_PREFIX } from "./orders";
import { roundMoney } from "../shell/money";
import {
  RECURRING_FREQUENCIES, computeNextDueDate, itemsTotal, monthlyFactor, notesWithItems, parseRecurringItems,
  type RecurringItem,
} from "./recurringSchedule";
import { SalesInputError, contactDisplayNameSql } from "./salesInput";

export { computeNextDueDate, parseRecurringItems } from "./recurringSchedule";
export type { RecurringItem, RecurringFrequency } from "./recurringSchedule";

export const DEFAULT_NOTIFY_DAYS_BEFORE = 3;

export interface RecurringOrder {
  id: string;
  user_id: string;
  order_id: string | null;
  contact_id: string | null;
  frequency: string;
  interval_days: number | null;
  next_due_date: string;
  last_generated_at: string | null;
  auto_invoice: number;
  status: string;
  total_generated: number;
  max_occurrences: number | null;
  notify_days_before: number | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
  contact_name: string;
  [column: string]: unknown;
}

export interface NewRecurringOrder {
  contactId: string | null;
  items: RecurringItem[];
  frequency: string;
  intervalDays?: number | null;
  startDate: string;
  autoInvoice: boolean;
  maxOccurrences?: number | null;
  notifyDaysBefore?: number | null;
  notes?: string | null;
}

const SELECT_WITH_CONTACT = `SELECT r.*, ${contactDisplayNameSql("c")} AS contact_name
  FROM recurring_orders r LEFT JOIN contacts c ON c.id = r.contact_id AND c.user_id = r.user_id`;

const notFound = (id: string) => new Error(`Recurring order ${id} not found`);

function checkNew(input: NewRecurringOrder): void {
  if (!(RECURRING_FREQUENCIES as readonly string[]).includes(input.frequency)) throw new SalesInputError("orders.errors.frequencyInvalid");
  computeNextDueDate(input.startDate, "weekly"); // refuses a date that is no calendar date
  const notify = input.notifyDaysBefore;
  if (notify != null && !(Number.isInteger(notify) && notify >= 0 && notify <= 30)) throw new SalesInputError("orders.errors.notifyInvalid");
  const max = input.maxOccurrences;
  if (max != null && !(Number.isInteger(max) && max > 0)) throw new SalesInputError("orders.errors.maxInvalid");
  const interval = input.intervalDays;
  if (interval != null && !(Number.isInteger(interval) && interval > 0)) throw new SalesInputError("orders.errors.intervalInvalid");
  for (const item of input.items) {
    if (!(Number.isInteger(item.quantity) && item.quantity > 0)) throw new SalesInputError("orders.errors.itemQuantityInvalid");
    if (!(Number.isFinite(item.unit_price) && item.unit_price >= 0)) throw new SalesInputError("orders.errors.itemPriceInvalid");
  }
}

async function checkReferences(accountId: string, input: NewRecurringOrder): Promise<void> {
  if (input.contactId) {
    const found = await query("SELECT 1 FROM contacts WHERE id = ? AND user_id = ?", [input.contactId, accountId]);
    if (found.length === 0) throw new SalesInputError("orders.errors.contactUnknown");
  }
  const models = [...new Set(input.items.map((i) => i.model_id).filter((m): m is string => !!m))];
  for (const model of models) {
    const found = await query("SELECT 1 FROM models WHERE id = ? AND user_id = ?", [model, accountId]);
    if (found.length === 0) throw new SalesInputError("orders.errors.modelUnknown");
  }
}

export async function createRecurringOrder(accountId: string, input: NewRecurringOrder, now: Date = new Date()): Promise<RecurringOrder> {
  checkNew(input);
  await requireModuleLevel(accountId, "recurring_orders", "edit");
  await checkReferences(accountId, input);
  const id = uuidv4();
  const instant = now.toISOString();
  await execute(
    `INSERT INTO recurring_orders (id, user_id, order_id, contact_id, frequency, interval_days, next_due_date, auto_invoice,
       status, total_generated, max_occurrences, notify_days_before, notes, created_at, updated_at)
     VALUES (?, ?, NULL, ?, ?, ?, ?, ?, 'active', 0, ?, ?, ?, ?, ?)`,
    [
      id, accountId, input.contactId || null, input.frequency, input.intervalDays ?? null, input.startDate, input.autoInvoice ? 1 : 0,
      input.maxOccurrences ?? null, input.notifyDaysBefore ?? DEFAULT_NOTIFY_DAYS_BEFORE, notesWithItems(input.notes, input.items),
      instant, instant,
    ],
  );
  void logAudit({ userId: accountId, module: "recurring_orders", recordId: id, operation: "create" });
  const created = await getRecurringOrder(id, accountId);
  if (!created) throw notFound(id);
  return created;
}

export async function getRecurringOrder(id: string, accountId: string): Promise<RecurringOrder | null> {
  const rows = await query<RecurringOrder>(`${SELECT_WITH_CONTACT} WHERE r.id = ? AND r.user_id = ?`, [id, accountId]);
  return rows[0] ?? null;
}

export function listRecurringOrders(accountId: string): Promise<RecurringOrder[]> {
  return query<RecurringOrder>(`${SELECT_WITH_CONTACT} WHERE r.user_id = ? ORDER BY r.next_due_date, r.created_at`, [accountId]);
}

/**
 * The statements that move the template on and write one generated order
 * with its lines. The first names the template as it was read: when another
 * generation got there first it changes no row, and the caller refuses.
 */
function generationStatements(template: RecurringOrder, items: RecurringItem[], orderId: string, customer: string, now: Date, next: string): TransactionStatement[] {
  const instant = now.toISOString();
  const numbering = sequenceKey(template.user_id, "ORDER", ORDER_NUMBER_PREFIX, now);
  return [
    {
      sql: `UPDATE recurring_orders SET next_due_date = ?, last_generated_at = ?, total_generated = total_generated + 1, updated_at = ?
             WHERE id = ? AND user_id = ? AND status = 'active' AND next_due_date = ? AND total_generated = ?
               AND (max_occurrences IS NULL OR total_generated < max_occurrences)`,
      params: [next, instant, instant, template.id, template.user_id, template.next_due_date, template.total_generated],
    },
    // Numbered as an order typed in is, in the same transaction, so every page names it alike.
    sequenceStepStatement(numbering),
    numberedInsert("orders", "order_number", numbering, {
      id: orderId, user_id: template.user_id, customer_name: customer, contact_id: template.contact_id, status: "new", priority: "normal",
      total_amount: itemsTotal(items), notes: `Auto-generated from recurring order ${template.id}`, created_at: instant, updated_at: instant,
    }),
    ...items.map((item, i) => ({
      sql: "INSERT INTO order_items (id, order_id, model_id, quantity, unit_price, line_total, position) VALUES (?, ?, ?, ?, ?, ?, ?)",
      params: [uuidv4(), orderId, item.model_id, item.quantity, item.unit_price, roundMoney(item.quantity * item.unit_price), i + 1],
    })),
    // The order exists only now: its reference is set last.
    { sql: "UPDATE recurring_orders SET order_id = ? WHERE id = ? AND user_id = ?", params: [orderId, template.id, template.user_id] },
  ];
}

/** Generates the template's next order (lines and template update in one transaction); gives the order's id. */
export async function generateFromRecurring(id: string, accountId: string, now: Date = new Date()): Promise<string> {
  await requireModuleLevel(accountId, "recurring_orders", "edit");
  const template = await getRecurringOrder(id, accountId);
  if (!template) throw notFound(id);
  return generateNext(template, now);
}

async function generateNext(template: RecurringOrder, now: Date): Promise<string> {
  const { id, user_id: accountId } = template;
  if (template.status !== "active") throw new Error(`Cannot generate from recurring order in "${template.status}" status`);
  const instant = now.toISOString();
  if (template.max_occurrences != null && template.total_generated >= template.max_occurrences) {
    await execute("UPDATE recurring_orders SET status = 'completed', updated_at = ? WHERE id = ? AND user_id = ?", [instant, id, accountId]);
    throw new Error(`Recurring order ${id} reached max occurrences`);
  }
  const items = parseRecurringItems(template.notes) ?? [];
  const orderId = uuidv4();
  const next = computeNextDueDate(template.next_due_date, template.frequency, template.interval_days);
  const customer = template.contact_name || t("orders.recurringCustomer");
  await transaction(generationStatements(template, items, orderId, customer, now, next), (index, result) => {
    if (index === 0 && result.rowsAffected !== 1) throw new Error(`Recurring order ${id} was generated or changed meanwhile; no order was generated`);
  });
  void logAudit({
    userId: accountId, module: "recurring_orders", recordId: id, operation: "generate_next",
    changedFields: [
      { field: "order_id", oldValue: null, newValue: orderId },
      { field: "next_due_date", oldValue: template.next_due_date, newValue: next },
    ],
  });
  return orderId;
}

async function existing(id: string, accountId: string): Promise<RecurringOrder> {
  const template = await getRecurringOrder(id, accountId);
  if (!template) throw notFound(id);
  return template;
}

async function setStatus(id: string, accountId: string, status: string, now: Date): Promise<void> {
  await execute("UPDATE recurring_orders SET status = ?, updated_at = ? WHERE id = ? AND user_id = ?", [status, now.toISOString(), id, accountId]);
}

export async function pauseRecurringOrder(id: string, accountId: string, now: Date = new Date()): Promise<void> {
  await requireModuleLevel(accountId, "recurring_orders", "edit");
  const template = await existing(id, accountId);
  if (template.status !== "active") throw new Error(`Cannot pause recurring order in "${template.status}" status.`);
  await setStatus(id, accountId, "paused", now);
}

export async function resumeRecurringOrder(id: string, accountId: string, now: Date = new Date()): Promise<void> {
  await requireModuleLevel(accountId, "recurring_orders", "edit");
  const template = await existing(id, accountId);
  if (template.status !== "paused") throw new Error(`Cannot resume recurring order in "${template.status}" status.`);
  await setStatus(id, accountId, "active", now);
}

export async function cancelRecurringOrder(id: string, accountId: string, now: Date = new Date()): Promise<void> {
  await requireModuleLevel(accountId, "recurring_orders", "edit");
  const template = await existing(id, accountId);
  if (template.status === "cancelled") return;
  await setStatus(id, accountId, "cancelled", now);
}

export interface GeneratedOrder {
  recurring_order_id: string;
  order_id: string;
  contact_id: string | null;
  items_count: number;
  total_value: number;
}

/** One order from each due template that has items; a template that fails is logged and skipped. */
export async function generateDueOrders(accountId: string, now: Date = new Date()): Promise<GeneratedOrder[]> {
  await requireModuleLevel(accountId, "recurring_orders", "edit");
  const due = await query<RecurringOrder>(
    `${SELECT_WITH_CONTACT} WHERE r.user_id = ? AND r.status = 'active' AND r.next_due_date <= ? ORDER BY r.next_due_date`,
    [accountId, todayIso(now)],
  );
  const generated: GeneratedOrder[] = [];
  for (const template of due) {
    const items = parseRecurringItems(template.notes);
    if (!items || items.length === 0) continue;
    try {
      const orderId = await generateNext(template, now);
      generated.push({
        recurring_order_id: template.id, order_id: orderId, contact_id: template.contact_id,
        items_count: items.length, total_value: itemsTotal(items),
      });
    } catch (error) {
      console.error(`[recurringOrders] generateDueOrders failed for ${template.id}:`, error);
    }
  }
  return generated;
}

/** Active templates due within `days` days from today, overdue ones included. */
export function getUpcomingRecurring(days: number, accountId: string, now: Date = new Date()): Promise<RecurringOrder[]> {
  const limit = new Date(now);
  limit.setDate(limit.getDate() + days);
  return query<RecurringOrder>(
    `${SELECT_WITH_CONTACT} WHERE r.user_id = ? AND r.status = 'active' AND r.next_due_date <= ? ORDER BY r.next_due_date`,
    [accountId, todayIso(limit)],
  );
}

export interface HistoryEntry {
  id: string;
  status: string;
  total_amount: number;
  created_at: string;
  [column: string]: unknown;
}

/** Orders generated from the template, newest first; the id is bound, never part of a pattern. */
export async function getRecurringHistory(id: string, accountId: string): Promise<HistoryEntry[]> {
  return query<HistoryEntry>(
    `SELECT id, status, total_amount, created_at FROM orders
      WHERE user_id = ? AND instr(notes, ?) > 0 ORDER BY datetime(created_at) DESC, rowid DESC`,
    [accountId, id],
  );
}

export interface ForecastMonth {
  month: string;
  revenue: number;
}

/** The same flat revenue for each of the next `months` months, starting with the current local month. */
export async function forecastRecurringRevenue(accountId: string, months = 6, now: Date = new Date()): Promise<ForecastMonth[]> {
  const templates = await query<RecurringOrder>("SELECT * FROM recurring_orders WHERE user_id = ? AND status = 'active'", [accountId]);
  let monthly = 0;
  for (const template of templates) {
    const items = parseRecurringItems(template.notes);
    if (!items || items.length === 0) continue;
    monthly += items.reduce((s, i) => s + i.quantity * i.unit_price, 0) * monthlyFactor(template.frequency, template.interval_days);
  }
  const revenue = roundMoney(monthly);
  return Array.from({ length: months }, (_, i) => {
    const d = new Date(now.getFullYear(), now.getMonth() + i, 1);
    return { month: `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}`, revenue };
  });
}
