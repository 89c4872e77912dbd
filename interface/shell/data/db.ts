// The five functions through which every page and domain module reads and
// writes quorvane.db. Errors are passed through untouched: callers show them.
import { sqlFacility, type ExecuteResult, type Row, type SqlValue } from "./hostSql";
import { withoutFinalOrderBy } from "./countQuery";

export type { ExecuteResult, Row, SqlValue };

export const DB_URL = "sqlite:quorvane.db";

export interface DbHandle {
  readonly url: string;
  select<T extends Row = Row>(sql: string, params: SqlValue[]): Promise<T[]>;
  execute(sql: string, params: SqlValue[]): Promise<ExecuteResult>;
}

export interface PageResult<T> {
  rows: T[];
  total: number;
  /** Set by a count that stops past the page: true when the list has more rows than `total`. */
  more?: boolean;
  /** Set by a search too short for an index: it looked at the newest so many rows only. */
  newestOnly?: number | null;
}

export interface TransactionStatement {
  sql: string;
  params?: SqlValue[];
}

let handle: DbHandle | null = null;
let opening: Promise<DbHandle> | null = null;

function makeHandle(url: string): DbHandle {
  return {
    url,
    select: <T extends Row>(sql: string, params: SqlValue[]) =>
      sqlFacility.select(url, sql, params) as Promise<T[]>,
    execute: (sql, params) => sqlFacility.execute(url, sql, params),
  };
}

/** The one connection handle, opened (and migrated) on first use. */
export function getDb(): Promise<DbHandle> {
  if (handle) return Promise.resolve(handle);
  if (!opening) {
    opening = (async () => {
      try {
        const h = makeHandle(DB_URL);
        // The pragma goes right behind the load, a round trip sooner: the host runs a page's
        // statements in the order they were sent, so it still meets the opened database.
        const loaded = sqlFacility.load(DB_URL);
        const pragma = h.execute("PRAGMA foreign_keys = ON", []);
        try {
          await loaded;
        } catch (error) {
          // Without a database the pragma fails too; the load's failure is the one to hear.
          pragma.catch(() => {});
          throw error;
        }
        await pragma;
        handle = h;
        return h;
      } finally {
        // A failed opening is retried from scratch by the next caller.
        opening = null;
      }
    })();
  }
  return opening;
}

// While a transaction is open its statements share the connection with
// everybody else's; other callers therefore wait until it has ended, so that
// their statements are neither part of it nor undone with it.
let transactionsPending = 0;
let transactionTail: Promise<void> = Promise.resolve();

async function outsideTransactions(): Promise<void> {
  while (transactionsPending > 0) await transactionTail;
}

// Callers' statements sent or waiting to be sent, not yet answered, and who waits for none.
let statementsPending = 0;
let idleWaiters: (() => void)[] = [];

function wakeIdleWaiters(): void {
  if (statementsPending > 0 || transactionsPending > 0) return;
  const waiting = idleWaiters;
  idleWaiters = [];
  for (const wake of waiting) wake();
}

async function counted<T>(run: () => Promise<T>): Promise<T> {
  statementsPending += 1;
  try {
    return await run();
  } finally {
    statementsPending -= 1;
    wakeIdleWaiters();
  }
}

export function query<T extends Row = Row>(sql: string, params: SqlValue[] = []): Promise<T[]> {
  return counted(async () => {
    await outsideTransactions();
    const db = await getDb();
    return db.select<T>(sql, params);
  });
}

export function execute(sql: string, params: SqlValue[] = []): Promise<ExecuteResult> {
  return counted(async () => {
    await outsideTransactions();
    const db = await getDb();
    return db.execute(sql, params);
  });
}

const idle = () => statementsPending === 0 && transactionsPending === 0;

/**
 * Resolves once the tasks queued now have run: a message to itself, which a hidden window
 * does not slow down as it does timers.
 */
function afterQueuedTasks(): Promise<void> {
  if (typeof MessageChannel === "undefined") return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * Resolves once no other caller has a statement or transaction waiting or running, or at the
 * latest after `maxWaitMs`: work done in the background awaits it between its steps, so that
 * the pages' reads go first and a page that reads without pause still lets it on. Idle means
 * idle still after the tasks queued at that moment: a page whose next statement follows the
 * answer to its last (a page of rows, then their count) sends it before the background goes on.
 * No timer runs while nobody waits (a hidden window slows timers down).
 */
export async function afterOtherStatements(maxWaitMs = 250): Promise<void> {
  const until = Date.now() + maxWaitMs;
  for (;;) {
    if (idle()) {
      await afterQueuedTasks();
      if (idle()) return;
    }
    const left = until - Date.now();
    if (left <= 0) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const woken = await Promise.race([
      new Promise<boolean>((resolve) => idleWaiters.push(() => resolve(true))),
      new Promise<boolean>((resolve) => (timer = setTimeout(() => resolve(false), left))),
    ]);
    clearTimeout(timer);
    if (!woken) return;
  }
}

/** How a page's rows are counted when the list's own statement costs more than its count needs. */
export interface CountedBy {
  /** A statement answering the row count of the whole list as `total`. */
  sql: string;
  params: SqlValue[];
}

/**
 * A count that stops a little past the page, for lists whose matches cost a walk
 * over the whole table to count exactly: `matching` selects the list's rows (any
 * column, without order), and at most so many of them are counted.
 */
export interface CountedUpTo {
  matching: string;
  params: SqlValue[];
}

/** How many rows past the page's last a stopping count looks for. */
export const COUNT_AHEAD = 1000;

async function countUpTo(count: CountedUpTo, limit: number): Promise<{ total: number; more: boolean }> {
  const [row] = await query<{ total: number }>(`SELECT COUNT(*) AS total FROM (${count.matching} LIMIT ?)`, [...count.params, limit + 1]);
  const counted = Number(row?.total ?? 0);
  return counted > limit ? { total: limit, more: true } : { total: counted, more: false };
}

/**
 * One page (numbered from 1) of a SELECT, with the row count of the whole result.
 * The count and the page are two statements: counting with a window over the
 * whole result makes SQLite build all of it first, which costs far more than
 * the page itself. `count` replaces the derived count where the list joins or
 * computes what cannot change how many rows there are; a `CountedUpTo` makes
 * the count stop past the page, its result then says whether there are `more`.
 * Once `superseded` is aborted (a newer read of the list began), the count is
 * not sent: the read rejects with the signal's reason instead.
 */
export async function queryPaginated<T extends Row = Row>(
  sql: string,
  params: SqlValue[] = [],
  page = 1,
  pageSize = 50,
  count?: CountedBy | CountedUpTo,
  superseded?: AbortSignal,
): Promise<PageResult<T>> {
  const offset = (page - 1) * pageSize;
  // The page first: one that is not full ends the list, so its rows are the count, and a search
  // that few rows match does not walk its rows a second time to count them.
  const rows = await query<T>(`SELECT * FROM (${sql}) LIMIT ? OFFSET ?`, [...params, pageSize, offset]);
  if (rows.length < pageSize && (rows.length > 0 || offset === 0)) return { rows, total: offset + rows.length, ...(count && "matching" in count ? { more: false } : {}) };
  superseded?.throwIfAborted();
  if (count && "matching" in count) return { rows, ...(await countUpTo(count, offset + pageSize + COUNT_AHEAD)) };
  const [counted] = count
    ? await query<{ total: number }>(count.sql, count.params)
    : await query<{ total: number }>(`SELECT COUNT(*) AS total FROM (${withoutFinalOrderBy(sql)})`, params);
  return { rows, total: Number(counted?.total ?? 0) };
}

/** The connection as an action holding the data layer uses it: its statements do not wait. */
export interface HeldDb {
  select<T extends Row = Row>(sql: string, params?: SqlValue[]): Promise<T[]>;
  execute(sql: string, params?: SqlValue[]): Promise<ExecuteResult>;
  /** Closes the connection; the next opening loads the file again (and runs pending migrations). */
  close(): Promise<void>;
  /** Opens the file when it is closed. */
  open(): Promise<void>;
}

const heldDb: HeldDb = {
  select: async <T extends Row>(sql: string, params: SqlValue[] = []) => (await getDb()).select<T>(sql, params),
  execute: async (sql, params = []) => (await getDb()).execute(sql, params),
  async close() {
    handle = null;
    await sqlFacility.close(DB_URL);
  },
  async open() {
    await getDb();
  },
};

/**
 * Runs the action while every other caller of the data layer waits (the queue
 * transactions use), so that nobody's statement runs in the middle of it: a
 * backup copies a file no write is changing, a restore swaps the file unseen.
 */
export async function whileDataLayerHeld<T>(action: (db: HeldDb) => Promise<T>): Promise<T> {
  const previous = transactionTail;
  let release!: () => void;
  transactionTail = new Promise<void>((resolve) => (release = resolve));
  transactionsPending += 1;
  try {
    await previous;
    return await action(heldDb);
  } finally {
    transactionsPending -= 1;
    release();
    wakeIdleWaiters();
  }
}

/**
 * Runs the statements as one transaction; the first failure undoes them all and is thrown.
 * `onStatement` hears of each statement done (long writes report progress through it).
 */
export function transaction(
  statements: TransactionStatement[],
  onStatement?: (index: number, result: ExecuteResult) => void,
): Promise<ExecuteResult[]> {
  return whileDataLayerHeld(async (db) => {
    await db.execute("BEGIN TRANSACTION");
    const results: ExecuteResult[] = [];
    try {
      for (const statement of statements) {
        const result = await db.execute(statement.sql, statement.params ?? []);
        results.push(result);
        onStatement?.(results.length - 1, result);
      }
      await db.execute("COMMIT");
    } catch (error) {
      try {
        await db.execute("ROLLBACK");
      } catch {
        // The statement's own error is the one worth reporting.
      }
      throw error;
    }
    return results;
  });
}

/** The same functions as one object, for modules that load them on demand. */
export const db = { getDb, query, execute, queryPaginated, transaction, whileDataLayerHeld, afterOtherStatements };

/** Forgets the open handle; for tests that start a fresh host. */
export function resetDbForTests(): void {
  handle = null;
  opening = null;
}
