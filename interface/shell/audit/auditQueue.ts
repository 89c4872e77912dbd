// Audit entries are queued and written in one batch shortly after the first
// one arrives; callers never wait for the database and never see a failure.
import { v4 as uuidv4 } from "uuid";
import type { ExecuteResult, SqlValue } from "../data/db";

export type AuditOperation = "create" | "update" | "delete" | "login" | "login_failed" | "logout" | "generate_next";

export interface ChangedField {
  field: string;
  oldValue: string | null;
  newValue: string | null;
}

export interface AuditEntry {
  userId: string;
  module: string;
  recordId?: string | null;
  operation: AuditOperation | string;
  changedFields?: ChangedField[] | null;
}

export const AUDIT_VALUE_CUT = 10_000;
export const AUDIT_BATCH_DELAY_MS = 100;
export const AUDIT_RETRY_DELAY_MS = 1_000;

export interface AuditQueueDeps {
  execute: (sql: string, params: SqlValue[]) => Promise<ExecuteResult>;
  now?: () => Date;
  newId?: () => string;
  setTimer?: (fn: () => void, ms: number) => unknown;
  log?: (...args: unknown[]) => void;
}

const INSERT_SQL =
  "INSERT INTO audit_log (id, user_id, module, record_id, operation, changed_fields, created_at) " +
  "VALUES (?, ?, ?, ?, ?, ?, ?)";

function cutValue(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  // The stored form keeps texts only; anything else is the caller's mistake.
  if (typeof value !== "string") throw new Error("audit field values must be text or null");
  return value.length > AUDIT_VALUE_CUT ? value.slice(0, AUDIT_VALUE_CUT) : value;
}

/** The parameters of the row written for one entry, at write time. */
export function auditRowParams(entry: AuditEntry, id: string, writtenAt: Date): SqlValue[] {
  const fields = entry.changedFields ?? [];
  const changed = fields.length
    ? JSON.stringify(
        fields.map((f) => ({ field: f.field, oldValue: cutValue(f.oldValue), newValue: cutValue(f.newValue) })),
      )
    : null;
  return [
    id,
    entry.userId ?? null,
    entry.module ?? null,
    entry.recordId ?? null,
    entry.operation ?? null,
    changed,
    writtenAt.toISOString(),
  ];
}

export interface AuditQueue {
  logAudit(entry: AuditEntry): Promise<void>;
  logAuditBulk(entries: AuditEntry[]): Promise<void>;
  /** Resolves when every batch and retry started so far has finished. */
  settled(): Promise<void>;
}

export function createAuditQueue(deps: AuditQueueDeps): AuditQueue {
  const now = deps.now ?? (() => new Date());
  const newId = deps.newId ?? uuidv4;
  const setTimer = deps.setTimer ?? ((fn: () => void, ms: number) => setTimeout(fn, ms));
  const log = deps.log ?? ((...args: unknown[]) => console.error(...args));

  let queue: AuditEntry[] = [];
  let timerPending = false;
  const inFlight = new Set<Promise<void>>();

  function track(work: Promise<void>): void {
    inFlight.add(work);
    void work.finally(() => inFlight.delete(work));
  }

  // Writes entries in order; returns the index of the first one that failed.
  async function writeFrom(batch: AuditEntry[], start: number): Promise<{ failedAt: number; error?: unknown }> {
    for (let i = start; i < batch.length; i++) {
      try {
        await deps.execute(INSERT_SQL, auditRowParams(batch[i], newId(), now()));
      } catch (error) {
        return { failedAt: i, error };
      }
    }
    return { failedAt: -1 };
  }

  async function runBatch(batch: AuditEntry[]): Promise<void> {
    const first = await writeFrom(batch, 0);
    if (first.failedAt < 0) return;
    log("[audit] batch insert failed, retrying once in", AUDIT_RETRY_DELAY_MS, "ms", first.error);
    await new Promise<void>((resolve) => setTimer(resolve, AUDIT_RETRY_DELAY_MS));
    const retry = await writeFrom(batch, first.failedAt);
    if (retry.failedAt < 0) return;
    log("[audit] retry failed, discarding", batch.length - retry.failedAt, "entries", retry.error);
  }

  function flush(): void {
    const batch = queue;
    queue = [];
    timerPending = false;
    if (batch.length === 0) return;
    track(runBatch(batch));
  }

  function enqueue(entries: AuditEntry[]): void {
    queue.push(...entries);
    if (!timerPending) {
      timerPending = true;
      const timer = new Promise<void>((resolve) =>
        setTimer(() => {
          flush();
          resolve();
        }, AUDIT_BATCH_DELAY_MS),
      );
      track(timer);
    }
  }

  return {
    logAudit(entry) {
      try {
        enqueue([entry]);
      } catch (error) {
        log("[audit] failed to enqueue entry", error);
      }
      return Promise.resolve();
    },
    logAuditBulk(entries) {
      try {
        enqueue([...entries]);
      } catch (error) {
        log("[audit] failed to enqueue bulk entries", error);
      }
      return Promise.resolve();
    },
    async settled() {
      while (inFlight.size > 0) await Promise.all([...inFlight]);
    },
  };
}
