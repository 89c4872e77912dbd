// The account's workflow rules and the log of what they did. Rules are never
// deleted: switching one off keeps its executions meaningful.
import { v4 as uuidv4 } from "uuid";
import { logAudit } from "../../shell/audit";
import { execute, query, type SqlValue } from "../../shell/data";
import { WORKFLOW_EVENT_TYPES, type ConditionValue, type WorkflowAction, type WorkflowExecution, type WorkflowRule } from "./workflowTypes";
import { requireModuleLevel } from "../../shell/permissions/permissions";

interface RuleRow {
  id: string;
  name: string;
  enabled: number | null;
  trigger_type: string;
  trigger_conditions: string | null;
  actions: string | null;
  max_retries: number | null;
}

function parseJson<T>(text: string | null, fallback: T): T {
  try {
    return text ? (JSON.parse(text) as T) ?? fallback : fallback;
  } catch {
    return fallback;
  }
}

function fromRow(r: RuleRow): WorkflowRule {
  const conditions = parseJson<Record<string, ConditionValue> | null>(r.trigger_conditions, null);
  const actions = parseJson<WorkflowAction[]>(r.actions, []);
  return {
    id: r.id,
    name: r.name,
    enabled: Number(r.enabled) === 1,
    trigger: { type: r.trigger_type, conditions: conditions && typeof conditions === "object" && !Array.isArray(conditions) ? conditions : {} },
    actions: Array.isArray(actions) ? actions.map((a) => ({ type: String(a?.type ?? ""), params: a?.params ?? {} })) : [],
    maxRetries: Number(r.max_retries ?? 3),
  };
}

export async function listWorkflowRules(userId: string): Promise<WorkflowRule[]> {
  const rows = await query<RuleRow & Record<string, unknown>>(
    `SELECT id, name, enabled, trigger_type, trigger_conditions, actions, max_retries FROM workflow_rules
      WHERE user_id = ? ORDER BY julianday(created_at) DESC, rowid DESC`,
    [userId],
  );
  return rows.map(fromRow);
}

export type NewWorkflowRule = Omit<WorkflowRule, "id" | "maxRetries"> & { maxRetries?: number };

function checkName(name: unknown): string {
  const trimmed = String(name ?? "").trim();
  if (!trimmed) throw new Error("A rule needs a name");
  return trimmed;
}

function checkTrigger(trigger: WorkflowRule["trigger"]): WorkflowRule["trigger"] {
  if (!trigger || !(WORKFLOW_EVENT_TYPES as readonly string[]).includes(trigger.type)) throw new Error(`Unknown trigger: ${trigger?.type}`);
  const conditions = trigger.conditions ?? {};
  if (typeof conditions !== "object" || Array.isArray(conditions)) throw new Error("Trigger conditions must be an object");
  for (const [key, value] of Object.entries(conditions)) {
    if (typeof value === "number" && !Number.isFinite(value)) throw new Error(`Condition ${key} is not a number`);
  }
  return { type: trigger.type, conditions };
}

function checkActions(actions: WorkflowAction[]): WorkflowAction[] {
  if (!Array.isArray(actions) || actions.length === 0) throw new Error("A rule needs at least one action");
  return actions.map((a) => {
    if (!a || typeof a.type !== "string" || !a.type) throw new Error("An action needs a type");
    for (const [key, value] of Object.entries(a.params ?? {})) {
      if (typeof value === "number" && !Number.isFinite(value)) throw new Error(`Parameter ${key} is not a number`);
    }
    return { type: a.type, params: a.params ?? {} };
  });
}

function checkRetries(value: unknown): number {
  const n = Number(value);
  if (!Number.isInteger(n) || n < 0) throw new Error("Retries must be a whole number of at least 0");
  return n;
}

export async function createWorkflowRule(userId: string, rule: NewWorkflowRule, now: Date = new Date()): Promise<WorkflowRule> {
  if (!userId) throw new Error("An account is needed for workflow rules");
  await requireModuleLevel(userId, "workflows", "edit");
  const stored: WorkflowRule = {
    id: uuidv4(),
    name: checkName(rule.name),
    enabled: rule.enabled !== false,
    trigger: checkTrigger(rule.trigger),
    actions: checkActions(rule.actions),
    maxRetries: checkRetries(rule.maxRetries ?? 3),
  };
  const at = now.toISOString();
  await execute(
    `INSERT INTO workflow_rules (id, user_id, name, enabled, trigger_type, trigger_conditions, actions, max_retries, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [stored.id, userId, stored.name, stored.enabled ? 1 : 0, stored.trigger.type, JSON.stringify(stored.trigger.conditions),
      JSON.stringify(stored.actions), stored.maxRetries, at, at],
  );
  void logAudit({
    userId, module: "workflow", recordId: stored.id, operation: "create",
    changedFields: [{ field: "name", oldValue: null, newValue: stored.name }, { field: "trigger_type", oldValue: null, newValue: stored.trigger.type }],
  }).catch(() => {});
  return stored;
}

export type WorkflowRuleChanges = Partial<Pick<WorkflowRule, "name" | "enabled" | "trigger" | "actions" | "maxRetries">>;

/** Changes the given fields of the account's rule; false when no change was given. */
export async function updateWorkflowRule(userId: string, ruleId: string, changes: WorkflowRuleChanges, now: Date = new Date()): Promise<boolean> {
  const sets: string[] = [];
  const params: SqlValue[] = [];
  const fields: { field: string; oldValue: null; newValue: string }[] = [];
  const change = (column: string, value: SqlValue, field: string) => {
    sets.push(`${column} = ?`);
    params.push(value);
    fields.push({ field, oldValue: null, newValue: String(value) });
  };
  if (changes.name !== undefined) change("name", checkName(changes.name), "name");
  if (changes.enabled !== undefined) change("enabled", changes.enabled ? 1 : 0, "enabled");
  if (changes.trigger !== undefined) {
    const trigger = checkTrigger(changes.trigger);
    change("trigger_type", trigger.type, "trigger_type");
    change("trigger_conditions", JSON.stringify(trigger.conditions), "trigger_conditions");
  }
  if (changes.actions !== undefined) change("actions", JSON.stringify(checkActions(changes.actions)), "actions");
  if (changes.maxRetries !== undefined) change("max_retries", checkRetries(changes.maxRetries), "max_retries");
  if (sets.length === 0) return false;
  await requireModuleLevel(userId, "workflows", "edit");
  const result = await execute(`UPDATE workflow_rules SET ${sets.join(", ")}, updated_at = ? WHERE id = ? AND user_id = ?`, [
    ...params, now.toISOString(), ruleId, userId,
  ]);
  if (result.rowsAffected === 0) throw new Error(`Workflow rule not found: ${ruleId}`);
  void logAudit({ userId: "system", module: "workflow", recordId: ruleId, operation: "update", changedFields: fields }).catch(() => {});
  return true;
}

export async function setWorkflowRuleEnabled(userId: string, ruleId: string, enabled: boolean, now: Date = new Date()): Promise<void> {
  await updateWorkflowRule(userId, ruleId, { enabled }, now);
}

interface ExecutionRow {
  id: string;
  rule_id: string;
  trigger_event: string;
  action_taken: string;
  affected_records: string | null;
  status: "success" | "failed";
  error_message: string | null;
  executed_at: string;
}

export async function listWorkflowExecutions(userId: string, limit = 500): Promise<WorkflowExecution[]> {
  const rows = await query<ExecutionRow & Record<string, unknown>>(
    `SELECT id, rule_id, trigger_event, action_taken, affected_records, status, error_message, executed_at
       FROM workflow_audit WHERE user_id = ? ORDER BY julianday(executed_at) DESC, rowid DESC LIMIT ?`,
    [userId, limit],
  );
  return rows.map((r) => ({
    id: r.id,
    ruleId: r.rule_id,
    triggerEvent: parseJson<Record<string, unknown>>(r.trigger_event, {}),
    actionTaken: r.action_taken,
    affectedRecords: parseJson<string[]>(r.affected_records, []),
    status: r.status,
    ...(r.error_message ? { errorMessage: r.error_message } : {}),
    executedAt: r.executed_at,
  }));
}
