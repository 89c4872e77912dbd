// What a rule can do when its event comes. Each action writes only rows of
// the rule's account and answers the ids it touched.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data";
import type { BusEvent } from "../../shell/notices/eventBus";
import { announceNotificationStored } from "../../shell/drawer/notifications";
import type { WorkflowAction } from "./workflowTypes";

type Params = WorkflowAction["params"];

export async function notify(userId: string, category: string, severity: string, message: string, now: Date): Promise<string> {
  const id = uuidv4();
  await execute(
    "INSERT INTO notifications (id, user_id, category, severity, message, is_read, created_at) VALUES (?, ?, ?, ?, ?, 0, ?)",
    [id, userId, category, severity, message, now.toISOString()],
  );
  announceNotificationStored();
  return id;
}

function needs(event: BusEvent, type: string, action: string): void {
  if (event.type !== type) throw new Error(`${action} requires ${type} event`);
}

const text = (v: unknown) => (v === null || v === undefined ? "" : String(v));

function written(rowsAffected: number, what: string, id: unknown): void {
  if (rowsAffected === 0) throw new Error(`${what} not found: ${text(id)}`);
}

async function createProductionOrder(userId: string, event: BusEvent, now: Date): Promise<string[]> {
  needs(event, "order_paid", "create_production_order");
  const orderId = text(event.orderId);
  const owned = await query("SELECT 1 FROM orders WHERE id = ? AND user_id = ?", [orderId, userId]);
  written(owned.length, "Order", orderId);
  const id = uuidv4();
  const at = now.toISOString();
  await execute(
    "INSERT INTO production_orders (id, user_id, order_id, status, created_at, updated_at) VALUES (?, ?, ?, 'pending', ?, ?)",
    [id, userId, orderId, at, at],
  );
  return [id, orderId];
}

async function updateStatus(userId: string, event: BusEvent, params: Params, now: Date): Promise<string[]> {
  needs(event, "jobs_completed", "update_status");
  const status = text(params.status).trim() || "ready";
  const result = await execute("UPDATE orders SET status = ?, updated_at = ? WHERE id = ? AND user_id = ?", [
    status, now.toISOString(), text(event.orderId), userId,
  ]);
  written(result.rowsAffected, "Order", event.orderId);
  return [text(event.orderId)];
}

async function requeueJob(userId: string, event: BusEvent, params: Params, now: Date): Promise<string[]> {
  needs(event, "job_failed", "requeue_job");
  const jobId = text(event.jobId);
  const limit = Number(params.maxRetries ?? params.max_retries ?? 3);
  const retries = Number(event.retryCount ?? 0);
  const at = now.toISOString();
  if (retries < limit) {
    const result = await execute("UPDATE print_jobs SET status = 'queued', retry_count = ?, updated_at = ? WHERE id = ? AND user_id = ?", [
      retries + 1, at, jobId, userId,
    ]);
    written(result.rowsAffected, "Print job", jobId);
    return [jobId];
  }
  const result = await execute("UPDATE print_jobs SET status = 'requires_manual_review', updated_at = ? WHERE id = ? AND user_id = ?", [
    at, jobId, userId,
  ]);
  written(result.rowsAffected, "Print job", jobId);
  const note = await notify(userId, "orders", "warning", `Print job ${jobId} failed ${limit} times and requires manual review`, now);
  return [jobId, note];
}

async function escalatePriority(userId: string, event: BusEvent, params: Params, now: Date): Promise<string[]> {
  needs(event, "deadline_approaching", "escalate_priority");
  const threshold = params.threshold === undefined || params.threshold === null || params.threshold === "" ? 24 : Number(params.threshold);
  const hours = Number(event.hoursRemaining);
  if (hours > threshold) return [];
  const orderId = text(event.orderId);
  const owned = await query("SELECT 1 FROM orders WHERE id = ? AND user_id = ?", [orderId, userId]);
  written(owned.length, "Order", orderId);
  await execute(
    `UPDATE print_queue SET priority_score = 100, updated_at = ?
      WHERE user_id = ? AND print_job_id IN (SELECT id FROM print_jobs WHERE order_id = ? AND user_id = ?)`,
    [now.toISOString(), userId, orderId, userId],
  );
  const note = await notify(
    userId, "deadlines", "critical", `Order ${orderId} deadline approaching (${text(event.hoursRemaining)}h remaining) — priority escalated to maximum`, now,
  );
  return [orderId, note];
}

async function createNotification(userId: string, event: BusEvent, params: Params, now: Date): Promise<string[]> {
  let category = text(params.category) || "orders";
  let severity = text(params.severity) || "info";
  let message = text(params.message);
  if (event.type === "stock_low") {
    [category, severity] = ["stock", "warning"];
    if (!message) message = `Stock low for item ${text(event.itemId)}: ${text(event.currentQty)} remaining (threshold: ${text(event.threshold)})`;
  } else if (event.type === "printer_finished") {
    [category, severity] = ["printers", "info"];
    if (!message) message = `Printer ${text(event.printerId)} finished job: ${text(event.jobFileName)}`;
  }
  return [await notify(userId, category, severity, message, now)];
}

/** Runs one action for the event; throws when it cannot. */
export async function runWorkflowAction(userId: string, action: WorkflowAction, event: BusEvent, now: Date): Promise<string[]> {
  const params = action.params ?? {};
  switch (action.type) {
    case "create_production_order":
      return createProductionOrder(userId, event, now);
    case "update_status":
      return updateStatus(userId, event, params, now);
    case "requeue_job":
      return requeueJob(userId, event, params, now);
    case "escalate_priority":
      return escalatePriority(userId, event, params, now);
    case "create_notification":
      return createNotification(userId, event, params, now);
    case "custom":
      return [];
    default:
      throw new Error(`Unknown action type: ${action.type}`);
  }
}
