import { describe, expect, it } from "vitest";
import type { WorkflowRule } from "../workflows/workflowTypes";
import { choicesWith, emptyRuleForm, formOfRule, ruleOfForm, type RuleForm } from "./ruleForm";

const form = (patch: Partial<RuleForm>): RuleForm => ({ ...emptyRuleForm(), name: "Rule", ...patch });

describe("the rule builder's form as a stored rule", () => {
  it.each<[string, Partial<RuleForm>, unknown]>([
    ["a stock threshold as a number, a blank message dropped", { trigger: "stock_low", conditions: { threshold: " 100 " }, action: "create_notification", params: { message: "  ", severity: "warning" } },
      { trigger: { type: "stock_low", conditions: { threshold: 100 } }, actions: [{ type: "create_notification", params: { severity: "warning" } }] }],
    ["the deadline condition under its own key, retries as a number", { trigger: "deadline_approaching", conditions: { hoursBeforeDeadline: "12" }, action: "requeue_job", params: { maxRetries: "5" } },
      { trigger: { type: "deadline_approaching", conditions: { hoursBeforeDeadline: 12 } }, actions: [{ type: "requeue_job", params: { maxRetries: 5 } }] }],
    ["a status kept as text", { trigger: "jobs_completed", action: "update_status", params: { status: "100" } },
      { trigger: { type: "jobs_completed", conditions: {} }, actions: [{ type: "update_status", params: { status: "100" } }] }],
  ])("%s", (_label, patch, expected) => {
    expect(ruleOfForm(form(patch))).toMatchObject({ name: "Rule", enabled: true, ...(expected as object) });
  });

  it("refuses a number field that does not parse instead of storing NaN", () => {
    expect(() => ruleOfForm(form({ trigger: "stock_low", conditions: { threshold: "ten" } }))).toThrow("threshold: not a number");
  });

  it("opens a stored rule with its trigger, conditions and first action", () => {
    const rule: WorkflowRule = { id: "r", name: "N", enabled: false, maxRetries: 3, trigger: { type: "stock_low", conditions: { threshold: 5 } },
      actions: [{ type: "create_notification", params: { message: "m" } }, { type: "custom", params: {} }] };
    expect(formOfRule(rule)).toEqual({
      enabled: false, name: "N", trigger: "stock_low", conditions: { threshold: "5" }, action: "create_notification", params: { message: "m" },
      keptConditions: {}, keptParams: {}, laterActions: [{ type: "custom", params: {} }],
    });
    expect(ruleOfForm({ ...formOfRule(rule), name: "  N  " }).name).toBe("N");
  });

  // Edited without a change, a rule is saved as it was stored, whatever the dialog has no field for.
  it.each<[string, Omit<WorkflowRule, "id" | "maxRetries">]>([
    ["a trigger the list lacks, with a condition and parameters of other types", { name: "Marketplace", enabled: true,
      trigger: { type: "marketplace_order_imported", conditions: { channel: "marketplace" } },
      actions: [{ type: "create_production_order", params: { priority: "high", auto_assign: false } }] }],
    ["a condition beside the field's, a parameter under the engine's other key, a second action", { name: "Stock", enabled: false,
      trigger: { type: "stock_low", conditions: { threshold: 5, itemId: 42 } },
      actions: [{ type: "requeue_job", params: { max_retries: 2 } }, { type: "create_notification", params: { message: "m", severity: "warning", category: "stock" } }] }],
    ["an action word the list lacks, with its parameter", { name: "Custom", enabled: true,
      trigger: { type: "printer_error", conditions: {} },
      actions: [{ type: "custom", params: { hook: "x" } }] }],
  ])("keeps %s", (_label, rule) => {
    expect(ruleOfForm(formOfRule({ ...rule, id: "r", maxRetries: 3 }))).toEqual(rule);
  });

  it("offers a stored word the list lacks, once", () => {
    expect(choicesWith(["a", "b"], "c")).toEqual(["a", "b", "c"]);
    expect(choicesWith(["a", "b"], "b")).toEqual(["a", "b"]);
  });
});
