// The rule builder's form and its conversion to a stored rule: blank values
// dropped, the numeric fields as numbers, everything else as text. What a stored
// rule holds beyond the builder's fields (another trigger or action word, other
// condition keys or parameters, further actions) is kept as it was.
import type { ConditionValue, WorkflowAction, WorkflowRule } from "../workflows/workflowTypes";

export const BUILDER_TRIGGERS = ["order_paid", "jobs_completed", "printer_finished", "stock_low", "job_failed", "deadline_approaching"] as const;
export const BUILDER_ACTIONS = ["create_production_order", "update_status", "requeue_job", "escalate_priority", "create_notification"] as const;
export const SEVERITIES = ["info", "warning", "critical"] as const;
const NUMERIC = new Set(["threshold", "hoursBeforeDeadline", "maxRetries"]);
// The values the dialog has a field for, by trigger and by action.
const CONDITION_FIELDS: Record<string, readonly string[]> = { stock_low: ["threshold"], deadline_approaching: ["hoursBeforeDeadline"] };
const PARAM_FIELDS: Record<string, readonly string[]> = { update_status: ["status"], requeue_job: ["maxRetries"], create_notification: ["message", "severity"] };

export interface RuleForm {
  enabled: boolean;
  name: string;
  trigger: string;
  conditions: Record<string, string>;
  action: string;
  params: Record<string, string>;
  /** Stored conditions and parameters without a field, and the actions after the first: saved unchanged. */
  keptConditions: Record<string, ConditionValue>;
  keptParams: Record<string, ConditionValue>;
  laterActions: WorkflowAction[];
}

export function defaultParams(action: string): Record<string, string> {
  if (action === "requeue_job") return { maxRetries: "3" };
  if (action === "create_notification") return { message: "", severity: "info" };
  return {};
}

export const emptyRuleForm = (): RuleForm => ({
  enabled: true, name: "", trigger: "order_paid", conditions: {}, action: "create_production_order", params: defaultParams("create_production_order"),
  keptConditions: {}, keptParams: {}, laterActions: [],
});

/** The choices of a list, with a stored word the list lacks added at its end. */
export function choicesWith<T extends string>(list: readonly T[], stored: string): string[] {
  return (list as readonly string[]).includes(stored) ? [...list] : [...list, stored];
}

/** Stored values split into the texts of the dialog's fields and the rest. */
function split(stored: Record<string, ConditionValue>, fields: readonly string[] = []): [Record<string, string>, Record<string, ConditionValue>] {
  const texts: Record<string, string> = {};
  const kept: Record<string, ConditionValue> = {};
  for (const [key, value] of Object.entries(stored)) {
    if (fields.includes(key)) texts[key] = value === null ? "" : String(value);
    else kept[key] = value;
  }
  return [texts, kept];
}

export function formOfRule(rule: WorkflowRule): RuleForm {
  const [first = { type: "create_production_order", params: {} }, ...laterActions] = rule.actions;
  const [conditions, keptConditions] = split(rule.trigger.conditions, CONDITION_FIELDS[rule.trigger.type]);
  const [params, keptParams] = split(first.params, PARAM_FIELDS[first.type]);
  return { enabled: rule.enabled, name: rule.name, trigger: rule.trigger.type, conditions, action: first.type, params, keptConditions, keptParams, laterActions };
}

function values(fields: Record<string, string>): Record<string, ConditionValue> {
  const out: Record<string, ConditionValue> = {};
  for (const [key, raw] of Object.entries(fields)) {
    const value = raw.trim();
    if (!value) continue;
    if (NUMERIC.has(key)) {
      const n = Number(value.replace(",", "."));
      if (!Number.isFinite(n)) throw new Error(`${key}: not a number`);
      out[key] = n;
    } else out[key] = value;
  }
  return out;
}

export function ruleOfForm(form: RuleForm): Omit<WorkflowRule, "id" | "maxRetries"> {
  return {
    name: form.name.trim(),
    enabled: form.enabled,
    trigger: { type: form.trigger, conditions: { ...form.keptConditions, ...values(form.conditions) } },
    actions: [{ type: form.action, params: { ...form.keptParams, ...values(form.params) } }, ...form.laterActions],
  };
}
