// Heavy pure functions (mesh parsing, geometry of large files) run in a dedicated
// worker so that the page keeps drawing. Where no worker can start (a test runner
// without workers, a web view that refuses the script) the same function runs on
// the page's thread instead, so the caller gets the same answer either way.

export type Where = "worker" | "page";

interface Call<A, R> {
  arg: A;
  resolve: (value: R) => void;
  reject: (error: Error) => void;
}

/** What a worker sends back for one call. */
export type WorkerReply<R> = { id: number; ok: R } | { id: number; err: { name: string; message: string } };

function errorFrom(err: { name: string; message: string }): Error {
  const error = new Error(err.message);
  error.name = err.name;
  return error;
}

export interface WorkerCall<A, R> {
  /** Runs the function on `arg`; the argument is copied to the worker, never taken from the caller. */
  (arg: A): Promise<R>;
  /** Where the last call ran (for tests and benchmarks). */
  where(): Where | null;
}

/**
 * `start` creates the worker (its `new Worker(new URL(...))` must be written where the
 * bundler sees it); `here` is the same function for the page's thread.
 */
export function workerCall<A, R>(start: () => Worker, here: (arg: A) => R): WorkerCall<A, R> {
  let worker: Worker | null = null;
  let broken = typeof Worker === "undefined";
  let nextId = 1;
  let last: Where | null = null;
  const pending = new Map<number, Call<A, R>>();

  const runHere = (call: Call<A, R>) => {
    last = "page";
    try {
      call.resolve(here(call.arg));
    } catch (error) {
      call.reject(error instanceof Error ? error : new Error(String(error)));
    }
  };

  // A worker that cannot load its script fails every call it holds: they run here instead.
  const giveUp = () => {
    broken = true;
    worker?.terminate();
    worker = null;
    const calls = [...pending.values()];
    pending.clear();
    for (const call of calls) runHere(call);
  };

  const ensureWorker = (): Worker | null => {
    if (worker || broken) return worker;
    try {
      worker = start();
    } catch {
      broken = true;
      return null;
    }
    worker.onmessage = (event: MessageEvent<WorkerReply<R>>) => {
      const reply = event.data;
      const call = pending.get(reply.id);
      if (!call) return;
      pending.delete(reply.id);
      last = "worker";
      if ("ok" in reply) call.resolve(reply.ok);
      else call.reject(errorFrom(reply.err));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      giveUp();
    };
    worker.onmessageerror = giveUp;
    return worker;
  };

  const call = ((arg: A) =>
    new Promise<R>((resolve, reject) => {
      const entry = { arg, resolve, reject };
      const w = ensureWorker();
      if (!w) {
        // Still asynchronous, like the worker's answer, so callers see one behaviour.
        queueMicrotask(() => runHere(entry));
        return;
      }
      const id = nextId++;
      pending.set(id, entry);
      try {
        w.postMessage({ id, arg });
      } catch {
        pending.delete(id);
        queueMicrotask(() => runHere(entry));
      }
    })) as WorkerCall<A, R>;
  call.where = () => last;
  return call;
}

interface WorkerScope {
  onmessage: ((event: MessageEvent<{ id: number; arg: unknown }>) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

/** The worker's side: answers each call with `run`, handing the buffers `transfer` names over without a copy. */
export function serveWorkerCalls<A, R>(run: (arg: A) => R, transfer: (result: R) => Transferable[] = () => []): void {
  const scope = globalThis as unknown as WorkerScope;
  scope.onmessage = (event) => {
    const { id, arg } = event.data;
    let reply: WorkerReply<R>;
    let moved: Transferable[] = [];
    try {
      const ok = run(arg as A);
      reply = { id, ok };
      moved = transfer(ok);
    } catch (error) {
      const e = error instanceof Error ? error : new Error(String(error));
      reply = { id, err: { name: e.name, message: e.message } };
    }
    scope.postMessage(reply, moved);
  };
}
