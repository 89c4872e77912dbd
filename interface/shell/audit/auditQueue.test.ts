import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { execute, getDb, query, type SqlValue } from "../data/db";
import { createAuditQueue, type AuditEntry } from "./auditQueue";

let host: HeadlessHost;
beforeAll(async () => {
  host = await startHeadlessHost();
  await getDb(); // opening and migrating the database is not part of what is timed
});
afterAll(async () => host?.stop());
afterEach(() => {
  vi.useRealTimers();
});

const entry = (userId: string, operation = "update", changed?: AuditEntry["changedFields"]): AuditEntry => ({
  userId,
  module: "stock",
  recordId: "r1",
  operation,
  changedFields: changed,
});

function recordingQueue(failFirst = 0) {
  const calls: number[] = [];
  const logs: unknown[][] = [];
  let failures = failFirst;
  const queue = createAuditQueue({
    execute: (sql: string, params: SqlValue[]) => {
      calls.push(Date.now());
      if (failures > 0) {
        failures -= 1;
        return Promise.reject(new Error("database is locked"));
      }
      return execute(sql, params);
    },
    log: (...args) => logs.push(args),
  });
  return { queue, calls, logs };
}

const rowsOf = (userId: string) =>
  query<{ operation: string; changed_fields: string | null }>(
    "SELECT operation, changed_fields FROM audit_log WHERE user_id = ? ORDER BY created_at, rowid",
    [userId],
  );

describe("audit queue", () => {
  it("writes several entries as one batch 100 ms after the first", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const start = Date.now();
    const { queue, calls } = recordingQueue();
    void queue.logAudit(entry("batch-user"));
    await vi.advanceTimersByTimeAsync(20);
    void queue.logAudit(entry("batch-user"));
    await vi.advanceTimersByTimeAsync(30);
    void queue.logAuditBulk([entry("batch-user"), entry("batch-user")]);
    await vi.advanceTimersByTimeAsync(49); // 99 ms after the first entry
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    // The clock stands still while the batch is written, so every write shows when the batch began.
    await queue.settled();
    expect(calls.map((t) => t - start)).toEqual([100, 100, 100, 100]);
    expect(await rowsOf("batch-user")).toHaveLength(4);
  });

  it("retries a failed write once, 1,000 ms later, writing each entry once", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const { queue, calls, logs } = recordingQueue(1);
    void queue.logAuditBulk([entry("retry-user"), entry("retry-user", "create")]);
    await vi.advanceTimersByTimeAsync(100);
    expect(calls).toHaveLength(1);
    expect(logs[0]?.slice(0, 4)).toEqual(["[audit] batch insert failed, retrying once in", 1000, "ms", expect.any(Error)]);
    await vi.advanceTimersByTimeAsync(999);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    vi.useRealTimers();
    await queue.settled();
    expect(calls).toHaveLength(3);
    expect((await rowsOf("retry-user")).map((r) => r.operation).sort()).toEqual(["create", "update"]);
  });

  it("cuts values to 10,000 characters and stores an empty list as NULL", async () => {
    const { queue } = recordingQueue();
    const long = "x".repeat(12_000);
    void queue.logAudit(entry("cut-user", "update", [{ field: "notes", oldValue: null, newValue: long }]));
    void queue.logAudit(entry("cut-user", "delete", []));
    await new Promise((r) => setTimeout(r, 150));
    await queue.settled();
    const rows = await rowsOf("cut-user");
    const fields = JSON.parse(rows.find((r) => r.operation === "update")!.changed_fields!);
    expect(fields).toEqual([{ field: "notes", oldValue: null, newValue: "x".repeat(10_000) }]);
    expect(rows.find((r) => r.operation === "delete")!.changed_fields).toBeNull();
  });

  it("drops a refused entry and those after it in its batch after one retry; those before stay, once", async () => {
    const { queue, logs } = recordingQueue();
    // The caller never sees the refusal.
    await expect(
      queue.logAuditBulk([entry("refused-user", "create"), entry("refused-user", "export"), entry("refused-user", "update")]),
    ).resolves.toBeUndefined();
    await new Promise((r) => setTimeout(r, 1_300));
    await queue.settled();
    expect((await rowsOf("refused-user")).map((r) => r.operation)).toEqual(["create"]);
    expect(logs.map((l) => l[0])).toEqual([
      "[audit] batch insert failed, retrying once in",
      "[audit] retry failed, discarding",
    ]);
    expect(logs[1].slice(1, 3)).toEqual([2, "entries"]);
  });
});
