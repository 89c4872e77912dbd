// Workflow rules and their executions as the engine and the page see them.

export const WORKFLOW_EVENT_TYPES = [
  "order_paid",
  "jobs_completed",
  "printer_finished",
  "stock_low",
  "job_failed",
  "deadline_approaching",
  "document_confirmed",
  "payment_registered",
  "printer_error",
  "marketplace_order_imported",
] as const;

export type WorkflowEventType = (typeof WORKFLOW_EVENT_TYPES)[number];

export const WORKFLOW_ACTION_TYPES = [
  "create_production_order",
  "update_status",
  "requeue_job",
  "escalate_priority",
  "create_notification",
  "custom",
] as const;

export type ConditionValue = string | number | boolean | null;

export interface WorkflowAction {
  type: string;
  params: Record<string, ConditionValue>;
}

export interface WorkflowRule {
  id: string;
  name: string;
  enabled: boolean;
  trigger: { type: string; conditions: Record<string, ConditionValue> };
  actions: WorkflowAction[];
  maxRetries: number;
}

export interface WorkflowExecution {
  id: string;
  ruleId: string;
  triggerEvent: Record<string, unknown>;
  actionTaken: string;
  affectedRecords: string[];
  status: "success" | "failed";
  errorMessage?: string;
  executedAt: string;
}
