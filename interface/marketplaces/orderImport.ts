// Pulling a marketplace's orders into the farm's orders: the connection test,
// one import run with its log row, and the log itself. The orders come from a
// source that is the core's sync_marketplace unless a caller gives another.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction, type TransactionStatement } from "../shell/data/db";
import { HostError, invoke } from "../shell/host";
import { roundMoney } from "../shell/money";
import { eventBus } from "../shell/notices/eventBus";

export type ConnectionTest = "connected" | "authentication_failed" | "unreachable";

/** Asks for a marketplace's orders (credentials {} on import) or tests the credentials. */
export type OrderSource = (marketplace: string, credentials: Record<string, unknown>) => Promise<unknown>;
export const syncMarketplaceSource: OrderSource = (marketplace, credentials) => invoke("sync_marketplace", { marketplace, credentials });

export interface MarketplaceOrderItem {
  sku: string;
  name: string;
  quantity: number;
  unitPrice: number;
}

export interface MarketplaceOrder {
  externalId: string;
  marketplace: string;
  customerName: string;
  customerEmail?: string;
  total: number;
  shippingAddress?: unknown;
  items: MarketplaceOrderItem[];
}

export interface ImportError {
  orderId: string;
  message: string;
}

export interface ImportResult {
  imported: number;
  skipped: number;
  errors: ImportError[];
}

export interface SyncLogEntry {
  id: string;
  marketplace: string;
  direction: string;
  itemsSynced: number;
  itemsSkipped: number;
  errorsCount: number;
  errorDetails: string | null;
  startedAt: Date;
  completedAt: Date | null;
  status: string;
}

export interface SkuMapping {
  external_sku: string;
  marketplace: string;
  model_id: string | null;
  [key: string]: unknown;
}

export async function testMarketplaceConnection(
  marketplace: string, credentials: Record<string, unknown>, source: OrderSource = syncMarketplaceSource,
): Promise<ConnectionTest> {
  try {
    const answer = (await source(marketplace, credentials)) as { status?: unknown } | null;
    const status = answer && typeof answer === "object" ? answer.status : undefined;
    if (status === "connected" || status === "ok") return "connected";
    if (status === "authentication_failed" || status === "auth_error") return "authentication_failed";
  } catch {
    // Any failure of the call is an unreachable service.
  }
  return "unreachable";
}

const missing = (value: unknown) => value === undefined || value === null || value === "";

export function validateMarketplaceOrders(orders: readonly unknown[]): { valid: MarketplaceOrder[]; invalid: { order: unknown; reason: string }[] } {
  const valid: MarketplaceOrder[] = [];
  const invalid: { order: unknown; reason: string }[] = [];
  for (const order of orders) {
    const o = (order && typeof order === "object" ? order : {}) as Record<string, unknown>;
    let reason: string | null = null;
    if (missing(o.externalId)) reason = "Missing external ID";
    else if (missing(o.marketplace)) reason = "Missing marketplace type";
    else if (!Array.isArray(o.items) || o.items.length === 0) reason = "No line items";
    else if (missing(o.customerName)) reason = "Missing customer name";
    if (reason) invalid.push({ order, reason });
    else valid.push(order as MarketplaceOrder);
  }
  return { valid, invalid };
}

/** The orders whose id is not known, in list order; an id met once joins the known set. */
export function splitNewOrders(valid: readonly MarketplaceOrder[], known: Set<string>): { newOrders: MarketplaceOrder[]; skippedCount: number } {
  const newOrders: MarketplaceOrder[] = [];
  let skippedCount = 0;
  for (const order of valid) {
    const id = String(order.externalId);
    if (known.has(id)) skippedCount += 1;
    else {
      known.add(id);
      newOrders.push(order);
    }
  }
  return { newOrders, skippedCount };
}

export function findMappedModel(sku: string, marketplace: string, mappings: readonly SkuMapping[]): string | null {
  return mappings.find((m) => m.external_sku === sku && m.marketplace === marketplace)?.model_id ?? null;
}

const finite = (value: unknown) => (Number.isFinite(Number(value)) ? Number(value) : 0);

/** The statements of one order with its items, written together or not at all. */
function orderStatements(userId: string, marketplace: string, order: MarketplaceOrder, orderId: string, models: (string | null)[]): TransactionStatement[] {
  const address = order.shippingAddress === undefined ? null : JSON.stringify(order.shippingAddress);
  return [
    {
      sql: `INSERT INTO orders (id, user_id, external_id, marketplace, customer_name, customer_email, total_amount, status,
              shipping_address, has_unmapped_products, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'new', ?, ?, datetime('now'))`,
      params: [orderId, userId, String(order.externalId), marketplace, String(order.customerName), order.customerEmail ? String(order.customerEmail) : "",
        finite(order.total), address, models.some((m) => m === null) ? 1 : 0],
    },
    ...order.items.map((item, position) => ({
      sql: "INSERT INTO order_items (id, order_id, sku, description, quantity, unit_price, line_total, model_id, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      params: [uuidv4(), orderId, String(item.sku ?? ""), String(item.name ?? ""), finite(item.quantity), finite(item.unitPrice),
        roundMoney(finite(item.quantity) * finite(item.unitPrice)), models[position], position],
    })),
  ];
}

// A refusal of the host (a command or a statement) is a bare text, not a failure's message.
const messageOf = (error: unknown, fallback: string) =>
  error instanceof Error && !(error instanceof HostError) && error.message ? error.message : fallback;

/** One import run; only a log row that cannot be opened, or marked failed, rejects. */
export async function importMarketplaceOrders(marketplace: string, userId: string, source: OrderSource = syncMarketplaceSource): Promise<ImportResult> {
  const logId = uuidv4();
  await execute(
    "INSERT INTO marketplace_sync_log (id, user_id, marketplace, direction, started_at, status) VALUES (?, ?, ?, 'import', datetime('now'), 'running')",
    [logId, userId, marketplace],
  );
  try {
    const answer = await source(marketplace, {});
    if (!Array.isArray(answer)) throw new Error("The marketplace's answer is not a list of orders");
    const { valid, invalid } = validateMarketplaceOrders(answer);
    const errors: ImportError[] = invalid.map(({ order, reason }) => {
      const id = (order as { externalId?: unknown } | null)?.externalId;
      return { orderId: missing(id) ? "unknown" : String(id), message: reason };
    });
    const knownRows = await query<{ external_id: string }>(
      "SELECT external_id FROM orders WHERE user_id = ? AND marketplace = ? AND external_id IS NOT NULL", [userId, marketplace],
    );
    const { newOrders, skippedCount } = splitNewOrders(valid, new Set(knownRows.map((r) => String(r.external_id))));
    const mappings = await query<SkuMapping>(
      "SELECT external_sku, marketplace, model_id FROM sku_mappings WHERE user_id = ? AND marketplace = ?", [userId, marketplace],
    );
    let imported = 0;
    for (const order of newOrders) {
      const orderId = uuidv4();
      const models = order.items.map((item) => findMappedModel(String(item.sku ?? ""), marketplace, mappings));
      try {
        await transaction(orderStatements(userId, marketplace, order, orderId, models));
      } catch (error) {
        errors.push({ orderId: String(order.externalId), message: messageOf(error, "Failed to insert order") });
        continue;
      }
      imported += 1;
      eventBus.emit({ type: "marketplace_order_imported", orderId, marketplace });
    }
    await execute(
      `UPDATE marketplace_sync_log SET items_synced = ?, items_skipped = ?, errors_count = ?, error_details = ?, completed_at = datetime('now'),
         status = 'completed' WHERE id = ? AND user_id = ?`,
      [imported, skippedCount, errors.length, JSON.stringify(errors), logId, userId],
    );
    return { imported, skipped: skippedCount, errors };
  } catch (error) {
    const batch = [{ orderId: "batch", message: messageOf(error, "Import failed") }];
    await execute(
      "UPDATE marketplace_sync_log SET errors_count = 1, error_details = ?, completed_at = datetime('now'), status = 'failed' WHERE id = ? AND user_id = ?",
      [JSON.stringify(batch), logId, userId],
    );
    return { imported: 0, skipped: 0, errors: batch };
  }
}

const asDate = (text: unknown) => new Date(`${String(text).replace(" ", "T")}${/[zZ]|[+-]\d\d:?\d\d$/.test(String(text)) ? "" : "Z"}`);

export function toSyncLogEntry(row: Record<string, unknown>): SyncLogEntry {
  return {
    id: String(row.id), marketplace: String(row.marketplace), direction: String(row.direction),
    itemsSynced: Number(row.items_synced ?? 0), itemsSkipped: Number(row.items_skipped ?? 0), errorsCount: Number(row.errors_count ?? 0),
    errorDetails: row.error_details === null || row.error_details === undefined ? null : String(row.error_details),
    startedAt: asDate(row.started_at), completedAt: row.completed_at ? asDate(row.completed_at) : null, status: String(row.status),
  };
}

export async function loadSyncLog(userId: string, marketplace: string, days = 90): Promise<SyncLogEntry[]> {
  const rows = await query(
    `SELECT id, marketplace, direction, items_synced, items_skipped, errors_count, error_details, started_at, completed_at, status
       FROM marketplace_sync_log WHERE user_id = ? AND marketplace = ? AND julianday(started_at) >= julianday('now', '-' || ? || ' days')
      ORDER BY julianday(started_at) DESC`,
    [userId, marketplace, days],
  );
  return rows.map(toSyncLogEntry);
}
