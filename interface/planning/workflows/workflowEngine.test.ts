import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { auditSettled } from "../../shell/audit";
import { query } from "../../shell/data";
import { eventBus, type BusEvent } from "../../shell/notices/eventBus";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { countRows, insertRow, insertUser } from "../../shell/testing/testDb";
import { processWorkflowEvent, startWorkflowEngine } from "../workflowEngine";
import { createWorkflowRule, listWorkflowExecutions, listWorkflowRules, setWorkflowRuleEnabled, updateWorkflowRule, type NewWorkflowRule } from "./workflowRules";
import type { ConditionValue } from "./workflowTypes";

const now = new Date("2026-03-02T08:00:00.000Z");
const clock = () => now;

const rule = (trigger: string, action: string, params: Record<string, ConditionValue> = {}, conditions: Record<string, ConditionValue> = {}): NewWorkflowRule => ({
  name: `${trigger} → ${action}`, enabled: true, trigger: { type: trigger, conditions }, actions: [{ type: action, params }],
});

const notes = (u: string) => query<{ category: string; severity: string; message: string }>(
  "SELECT category, severity, message FROM notifications WHERE user_id = ? ORDER BY rowid", [u]);
const runs = async (u: string) => (await listWorkflowExecutions(u)).reverse().map((e) => [e.actionTaken, e.status, e.errorMessage ?? null]);

describe.skipIf(!hostAvailable())(`workflow rules over a real database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let other: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    other = await insertUser("wf-other");
    await insertRow("orders", { id: "wf-foreign-order", user_id: other, customer_name: "X" });
    await insertRow("print_jobs", { id: "wf-foreign-job", user_id: other, status: "failed" });
  }, 60_000);
  afterAll(async () => {
    await auditSettled();
    await host?.stop();
  });

  let n = 0;
  async function account(): Promise<string> {
    const u = await insertUser(`wf-${++n}`);
    await insertRow("orders", { id: `wf-o-${n}`, user_id: u, customer_name: "A" });
    await insertRow("print_jobs", { id: `wf-j-${n}`, user_id: u, status: "failed", order_id: `wf-o-${n}` });
    await insertRow("print_queue", { id: `wf-q-${n}`, user_id: u, print_job_id: `wf-j-${n}`, priority_score: 20 });
    return u;
  }

  type Case = { label: string; rule: (n: number) => NewWorkflowRule; event: (n: number) => BusEvent; check: (u: string, n: number) => Promise<void> };
  const cases: Case[] = [
    {
      label: "stock_low with threshold 100 fires for threshold 100, its text in the stock category",
      rule: () => rule("stock_low", "create_notification", { message: "" }, { threshold: 100 }),
      event: () => ({ type: "stock_low", itemId: "f1", currentQty: 80, threshold: 100 }),
      check: async (u) => {
        expect(await notes(u)).toEqual([{ category: "stock", severity: "warning", message: "Stock low for item f1: 80 remaining (threshold: 100)" }]);
        expect(await runs(u)).toEqual([["create_notification", "success", null]]);
      },
    },
    ...([["threshold 50", 50], ["the text \"100\"", "100"]] as const).map(([what, threshold]): Case => ({
      label: `stock_low with threshold 100 does not fire for ${what}`,
      rule: () => rule("stock_low", "create_notification", {}, { threshold: 100 }),
      event: () => ({ type: "stock_low", itemId: "f1", currentQty: 10, threshold }),
      check: async (u) => expect([await notes(u), await runs(u)]).toEqual([[], []]),
    })),
    {
      label: "a rule without conditions fires for every event of its type, and only its type",
      rule: () => rule("stock_low", "create_notification", { message: "low" }),
      event: () => ({ type: "stock_low", itemId: "f2", currentQty: 1, threshold: 7 }),
      check: async (u) => {
        await processWorkflowEvent({ type: "printer_error", printerId: "p" }, u, clock);
        expect(await notes(u)).toEqual([{ category: "stock", severity: "warning", message: "low" }]);
      },
    },
    ...([[2, "queued", 3], [3, "requires_manual_review", null]] as const).map(([retries, status, count]): Case => ({
      label: `requeue with at most 3 retries after ${retries}`,
      rule: () => rule("job_failed", "requeue_job", { maxRetries: 3 }),
      event: (i) => ({ type: "job_failed", jobId: `wf-j-${i}`, retryCount: retries }),
      check: async (u, i) => {
        expect(await query("SELECT status, retry_count FROM print_jobs WHERE id = ?", [`wf-j-${i}`])).toEqual([{ status, retry_count: count }]);
        expect(await notes(u)).toEqual(status === "queued" ? [] : [
          { category: "orders", severity: "warning", message: `Print job wf-j-${i} failed 3 times and requires manual review` },
        ]);
      },
    })),
    {
      label: "update_status on stock_low fails, is logged as failed and warned about",
      rule: () => rule("stock_low", "update_status", { status: "done" }),
      event: () => ({ type: "stock_low", itemId: "f", currentQty: 1, threshold: 2 }),
      check: async (u) => {
        expect(await runs(u)).toEqual([["update_status", "failed", "update_status requires jobs_completed event"]]);
        expect(await notes(u)).toEqual([{
          category: "orders", severity: "warning",
          message: 'Workflow rule "stock_low → update_status" action "update_status" failed: update_status requires jobs_completed event',
        }]);
      },
    },
    {
      label: "update_status on jobs_completed sets ready when no status is given",
      rule: () => rule("jobs_completed", "update_status"),
      event: (i) => ({ type: "jobs_completed", orderId: `wf-o-${i}` }),
      check: async (_u, i) => expect(await query("SELECT status FROM orders WHERE id = ?", [`wf-o-${i}`])).toEqual([{ status: "ready" }]),
    },
    {
      label: "printer_finished with an empty message stores the finished-job text",
      rule: () => rule("printer_finished", "create_notification", { message: "", severity: "critical" }),
      event: () => ({ type: "printer_finished", printerId: "p7", jobFileName: "vase.gcode" }),
      check: async (u) => expect(await notes(u)).toEqual([{ category: "printers", severity: "info", message: "Printer p7 finished job: vase.gcode" }]),
    },
    {
      label: "order_paid creates a pending production order for the order",
      rule: () => rule("order_paid", "create_production_order"),
      event: (i) => ({ type: "order_paid", orderId: `wf-o-${i}` }),
      check: async (u, i) => {
        expect(await query("SELECT order_id, status FROM production_orders WHERE user_id = ?", [u])).toEqual([{ order_id: `wf-o-${i}`, status: "pending" }]);
        expect((await listWorkflowExecutions(u))[0].affectedRecords).toHaveLength(2);
      },
    },
    ...([[10, 100, 1], [30, 20, 0]] as const).map(([hours, score, noted]): Case => ({
      label: `escalate with ${hours} h left of a 24 h threshold`,
      rule: () => rule("deadline_approaching", "escalate_priority"),
      event: (i) => ({ type: "deadline_approaching", orderId: `wf-o-${i}`, hoursRemaining: hours }),
      check: async (u, i) => {
        expect(await query("SELECT priority_score FROM print_queue WHERE id = ?", [`wf-q-${i}`])).toEqual([{ priority_score: score }]);
        expect((await notes(u)).map((x) => x.message)).toEqual(noted ? [`Order wf-o-${i} deadline approaching (10h remaining) — priority escalated to maximum`] : []);
        expect(await runs(u)).toEqual([["escalate_priority", "success", null]]);
      },
    })),
    ...([
      ["order_paid", "create_production_order", { type: "order_paid", orderId: "wf-foreign-order" }, "Order not found: wf-foreign-order"],
      ["job_failed", "requeue_job", { type: "job_failed", jobId: "wf-foreign-job", retryCount: 0 }, "Print job not found: wf-foreign-job"],
      ["jobs_completed", "update_status", { type: "jobs_completed", orderId: "wf-foreign-order" }, "Order not found: wf-foreign-order"],
      ["stock_low", "launch_rocket", { type: "stock_low" }, "Unknown action type: launch_rocket"],
    ] as const).map(([trigger, action, event, error]): Case => ({
      label: `${action} on another account's rows or unknown fails: ${error}`,
      rule: () => rule(trigger, action),
      event: () => ({ ...event }),
      check: async (u) => {
        expect(await runs(u)).toEqual([[action, "failed", error]]);
        expect(await query("SELECT status FROM print_jobs WHERE id = 'wf-foreign-job'")).toEqual([{ status: "failed" }]);
        expect(await countRows("production_orders", "order_id = 'wf-foreign-order'")).toBe(0);
      },
    })),
  ];

  it.each(cases)("$label", async ({ rule: r, event, check }) => {
    const u = await account();
    await createWorkflowRule(u, r(n), now);
    await processWorkflowEvent(event(n), u, clock);
    await check(u, n);
  });

  it("a disabled rule never fires, re-enabled it fires at the next event; switched off it stays listed", async () => {
    const u = await account();
    const created = await createWorkflowRule(u, { ...rule("stock_low", "create_notification", { message: "m" }), enabled: false }, now);
    const stop = startWorkflowEngine(u);
    try {
      eventBus.emit({ type: "stock_low", itemId: "f", currentQty: 1, threshold: 5 });
      await new Promise((r) => setTimeout(r, 200));
      expect(await notes(u)).toEqual([]);
      await setWorkflowRuleEnabled(u, created.id, true);
      eventBus.emit({ type: "stock_low", itemId: "f", currentQty: 1, threshold: 5 });
      await expect.poll(async () => (await notes(u)).length).toBe(1);
    } finally {
      stop();
    }
    await setWorkflowRuleEnabled(u, created.id, false);
    expect((await listWorkflowRules(u)).map((x) => [x.id, x.enabled])).toEqual([[created.id, false]]);
    await expect(setWorkflowRuleEnabled(other, created.id, true)).rejects.toThrow("Workflow rule not found");
    expect((await listWorkflowRules(u))[0].enabled).toBe(false);
  });

  it.each<[string, Partial<NewWorkflowRule>, string]>([
    ["a blank name", { name: "   " }, "A rule needs a name"],
    ["an unknown trigger", { trigger: { type: "moon_rise", conditions: {} } }, "Unknown trigger: moon_rise"],
    ["no action", { actions: [] }, "A rule needs at least one action"],
    ["a retry count of -1", { maxRetries: -1 }, "Retries must be a whole number"],
  ])("refuses a rule with %s and stores nothing", async (_label, change, message) => {
    const u = await account();
    await expect(createWorkflowRule(u, { ...rule("stock_low", "custom"), ...change })).rejects.toThrow(message);
    expect(await listWorkflowRules(u)).toEqual([]);
  });

  it("refuses rule changes to an account without the edit level on workflows", async () => {
    const u = await account();
    const created = await createWorkflowRule(u, rule("stock_low", "custom"), now);
    const viewer = await insertUser(`wf-viewer-${n}`, "viewer");
    await expect(createWorkflowRule(viewer, rule("stock_low", "custom"))).rejects.toThrow("common.notAllowed");
    await expect(setWorkflowRuleEnabled(viewer, created.id, false)).rejects.toThrow("common.notAllowed");
    expect(await listWorkflowRules(viewer)).toEqual([]);
    expect((await listWorkflowRules(u))[0].enabled).toBe(true);
  });

  it("updates only the fields given, and nothing without a change", async () => {
    const u = await account();
    const created = await createWorkflowRule(u, rule("stock_low", "custom"), now);
    expect(await updateWorkflowRule(u, created.id, {})).toBe(false);
    expect(await updateWorkflowRule(u, created.id, { name: " Renamed ", trigger: { type: "job_failed", conditions: { retryCount: 1 } } })).toBe(true);
    expect((await listWorkflowRules(u))[0]).toMatchObject({ name: "Renamed", trigger: { type: "job_failed", conditions: { retryCount: 1 } }, actions: [{ type: "custom" }], maxRetries: 3 });
    await expect(updateWorkflowRule(u, created.id, { name: "" })).rejects.toThrow("A rule needs a name");
    expect((await listWorkflowRules(u))[0].name).toBe("Renamed");
  });
});
