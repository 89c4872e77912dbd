// The workflow engine: each business event on the bus is matched against the
// signed-in account's enabled rules, whose actions run one by one. Every
// outcome is logged; a failing action is reported and the next one still runs.
import { v4 as uuidv4 } from "uuid";
import { execute } from "../shell/data";
import { eventBus, type BusEvent } from "../shell/notices/eventBus";
import { notify, runWorkflowAction } from "./workflows/workflowActions";
import { listWorkflowRules } from "./workflows/workflowRules";
import { WORKFLOW_EVENT_TYPES, type WorkflowRule } from "./workflows/workflowTypes";

export { WORKFLOW_EVENT_TYPES };

/** Enabled, of the event's type, and every condition equal (same type and value) to the event's field. */
export function ruleMatches(rule: WorkflowRule, event: BusEvent): boolean {
  if (!rule.enabled || rule.trigger.type !== event.type) return false;
  return Object.entries(rule.trigger.conditions ?? {}).every(([key, value]) => event[key] === value);
}

async function logExecution(
  userId: string,
  rule: WorkflowRule,
  event: BusEvent,
  action: string,
  affected: string[],
  error: string | null,
  now: Date,
): Promise<void> {
  await execute(
    `INSERT INTO workflow_audit (id, user_id, rule_id, trigger_event, action_taken, affected_records, status, error_message, executed_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [uuidv4(), userId, rule.id, JSON.stringify(event), action, JSON.stringify(affected), error === null ? "success" : "failed", error, now.toISOString()],
  );
}

export async function processWorkflowEvent(event: BusEvent, userId: string, now: () => Date = () => new Date()): Promise<void> {
  const rules = (await listWorkflowRules(userId)).filter((r) => ruleMatches(r, event));
  for (const rule of rules) {
    for (const action of rule.actions) {
      try {
        const affected = await runWorkflowAction(userId, action, event, now());
        await logExecution(userId, rule, event, action.type, affected, null, now());
      } catch (error) {
        const message = error instanceof Error ? error.message : String(error);
        await logExecution(userId, rule, event, action.type, [], message, now());
        await notify(userId, "orders", "warning", `Workflow rule "${rule.name}" action "${action.type}" failed: ${message}`, now());
      }
    }
  }
}

/** Subscribes one handler per event word; the returned function removes them all. */
export function startWorkflowEngine(userId: string): () => void {
  const stops = WORKFLOW_EVENT_TYPES.map((type) =>
    eventBus.on(type, (event) => {
      processWorkflowEvent(event, userId).catch((error) => console.error(`WorkflowEngine error processing ${event.type}:`, error));
    }),
  );
  return () => stops.forEach((stop) => stop());
}
