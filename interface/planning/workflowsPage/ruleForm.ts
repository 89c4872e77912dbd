// The rule builder's form and its conversion to a stored rule: blank values
// dropped, the numeric fields as numbers, everything else as text.
import type { ConditionValue, WorkflowRule } from "../workflows/workflowTypes";

export const BUILDER_TRIGGERS = ["order_paid", "jobs_completed", "printer_finished", "stock_low", "job_failed", "deadline_approaching"] as const;
export const BUILDER_ACTIONS = ["create_production_order", "update_status", "requeue_job", "escalate_priority", "create_notification"] as const;
export const SEVERITIES = ["info", "warning", "critical"] as const;
const NUMERIC = new Set(["threshold", "hoursBeforeDeadline", "maxRetries"]);

export interface RuleForm {
  enabled: boolean;
  name: string;
  trigger: string;
  conditions: Record<string, string>;
  action: string;
  params: Record<string, string>;
}

export function defaultParams(action: string): Record<string, string> {
  if (action === "requeue_job") return { maxRetries: "3" };
  if (action === "create_notification") return { message: "", severity: "info" };
  return {};
}

export const emptyRuleForm = (): RuleForm => ({ enabled: true, name: "", trigger: "order_paid", conditions: {}, action: "create_production_order", params: defaultParams("create_production_order") });

export function formOfRule(rule: WorkflowRule): RuleForm {
  const text = (v: Record<string, ConditionValue>) => Object.fromEntries(Object.entries(v).map(([k, x]) => [k, x === null ? "" : String(x)]));
  const first = rule.actions[0] ?? { type: "create_production_order", params: {} };
  return { enabled: rule.enabled, name: rule.name, trigger: rule.trigger.type, conditions: text(rule.trigger.conditions), action: first.type, params: text(first.params) };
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
    trigger: { type: form.trigger, conditions: values(form.conditions) },
    actions: [{ type: form.action, params: values(form.params) }],
  };
}
