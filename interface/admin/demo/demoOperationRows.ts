// Rows of the sample farm's operations: labels, service, queue and schedule,
// post-production, the batch, recurring orders, workflows, notifications and
// price changes.
import type { DemoClock } from "./demoClock";
import { jobId, modelId, printerId } from "./demoFarmRows";
import {
  BATCH, MAINTENANCE_LOG, MAINTENANCE_SCHEDULE, NOTIFICATIONS, POSTPRODUCTION, PRICE_HISTORY, PRINT_QUEUE, RECURRING_ORDERS,
  REPAIR_PARTS, SCHEDULED_JOBS, SHIPPING_LABELS, WORKFLOW_RULES,
} from "./demoOperations";
import type { DemoRow } from "./demoRow";

const HOUR_MS = 3_600_000;

export function operationRows(userId: string, clock: DemoClock): DemoRow[] {
  const rows: DemoRow[] = [];
  const add = (table: string, values: DemoRow["values"]) => rows.push({ table, values: { user_id: userId, ...values } });

  for (const [id, order, carrier, tracking, cost, status, locker] of SHIPPING_LABELS) {
    add("shipping_labels", { id, order_id: order, carrier, tracking_number: tracking, label_pdf_path: null, cost, paczkomat_id: locker, status, created_at: clock.now });
  }
  for (const [id, printer, type, title, cost, daysAgo, minutes, status] of MAINTENANCE_LOG) {
    add("maintenance_log", {
      id, printer_id: printerId(printer), type, title, description: `${title} - wpis demo do instrukcji serwisu.`, cost,
      parts_used: type === "repair" ? REPAIR_PARTS : null, performed_at: clock.at(daysAgo, 11), next_due_at: clock.at(-30, 11),
      duration_minutes: minutes, status, created_at: clock.now,
    });
  }
  for (const [id, printer, title, interval, dueIn] of MAINTENANCE_SCHEDULE) {
    add("maintenance_schedule", {
      id, printer_id: printerId(printer), title, interval_hours: interval, last_performed_at: clock.at(14, 10),
      next_due_at: clock.at(-dueIn, 10), notes: "Plan demo do widoku serwisu.", active: 1, created_at: clock.now,
    });
  }
  for (const [id, job, priority, deadline, customer, margin, position] of PRINT_QUEUE) {
    add("print_queue", {
      id, print_job_id: jobId(job), priority_score: priority, deadline_score: deadline, customer_score: customer, margin_score: margin,
      estimated_start: clock.at(0, 16 + position), estimated_end: clock.at(-1, 4 + position), is_at_risk: position === 3 ? 1 : 0,
      position, created_at: clock.now, updated_at: clock.now,
    });
  }
  for (const [id, job, printer, daysAgo, hour, atRisk] of SCHEDULED_JOBS) {
    const start = clock.at(daysAgo, hour);
    add("scheduled_jobs", {
      id, print_job_id: jobId(job), printer_id: printerId(printer), start_time: start,
      end_time: new Date(Date.parse(start) + 5 * HOUR_MS).toISOString(), is_at_risk: atRisk, created_at: clock.now, updated_at: clock.now,
    });
  }
  for (const [id, job, model, quantity, status, step, minutes, defects] of POSTPRODUCTION) {
    const completed = status === "completed";
    add("postproduction", {
      id, print_job_id: jobId(job), model_id: modelId(model), quantity, status,
      steps_json: JSON.stringify([{ name: step, done: completed }]), assigned_to: "Operator Demo",
      started_at: status === "pending" ? null : clock.at(0, 13), completed_at: completed ? clock.at(0, 15) : null,
      total_time_minutes: minutes, extra_cost: minutes > 0 ? 18.5 : 0, quality_rating: completed ? 5 : null, defects_count: defects,
      notes: "Demo task for postproduction screenshot.", created_at: clock.now, updated_at: clock.now,
    });
  }
  add("batch_prints", { id: BATCH.id, status: BATCH.status, started_at: clock.at(0, 8), notes: BATCH.notes, created_at: clock.now });
  BATCH.printers.forEach((printer, i) =>
    rows.push({ table: "batch_print_printers", values: { id: `demo_batch_printer_00${i + 1}`, batch_id: BATCH.id, printer_id: printerId(printer) } }),
  );
  BATCH.jobs.forEach((job, i) =>
    rows.push({ table: "batch_print_jobs", values: { id: `demo_batch_job_00${i + 1}`, batch_id: BATCH.id, print_job_id: jobId(job) } }),
  );
  for (const [id, order, contact, frequency, interval, dueIn, autoInvoice, generated, notes] of RECURRING_ORDERS) {
    add("recurring_orders", {
      id, order_id: order, contact_id: contact, frequency, interval_days: interval, next_due_date: clock.dateAt(-dueIn, 9),
      last_generated_at: clock.at(21, 9), auto_invoice: autoInvoice, status: "active", total_generated: generated, notes,
      created_at: clock.now, updated_at: clock.now,
    });
  }
  for (const rule of WORKFLOW_RULES) {
    add("workflow_rules", {
      id: rule.id, name: rule.name, enabled: 1, trigger_type: rule.trigger, trigger_conditions: JSON.stringify(rule.conditions),
      actions: JSON.stringify([rule.action]), max_retries: 3, created_at: clock.now, updated_at: clock.now,
    });
  }
  for (const [id, category, severity, title, text, module, record] of NOTIFICATIONS) {
    add("notifications", {
      id, category, severity, message: `${title}: ${text}`, is_read: 0, related_module: module, related_record_id: record, created_at: clock.now,
    });
  }
  for (const [id, entityType, entity, field, oldValue, newValue, daysAgo] of PRICE_HISTORY) {
    add("price_history", { id, entity_type: entityType, entity_id: entity, field_name: field, old_value: oldValue, new_value: newValue, changed_at: clock.at(daysAgo, 12) });
  }
  return rows;
}
