// Calls into a worker: answers and errors come back by call, and a worker that cannot
// run its script hands its calls to the page's thread, which then answers the same.
import { afterEach, describe, expect, it, vi } from "vitest";
import { workerCall, type WorkerReply } from "./workerCalls";

const square = (n: number) => {
  if (n < 0) throw new RangeError("negative");
  return n * n;
};

// A stand-in for a dedicated worker: `answer` decides what it does with each message.
class FakeWorker {
  onmessage: ((e: MessageEvent<WorkerReply<number>>) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  onmessageerror: (() => void) | null = null;
  terminated = false;
  constructor(private answer: (w: FakeWorker, msg: { id: number; arg: number }) => void) {}
  postMessage(msg: { id: number; arg: number }) {
    setTimeout(() => this.answer(this, msg), 0);
  }
  terminate() {
    this.terminated = true;
  }
  reply(data: WorkerReply<number>) {
    this.onmessage?.({ data } as MessageEvent<WorkerReply<number>>);
  }
}

afterEach(() => vi.unstubAllGlobals());

describe("workerCall", () => {
  it("answers each call from the worker, in any order, with errors under their own name", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const held: Array<{ id: number; arg: number }> = [];
    let worker!: FakeWorker;
    const call = workerCall(() => (worker = new FakeWorker((w, msg) => {
      held.push(msg);
      if (held.length === 2) for (const m of held.reverse()) {
        w.reply(m.arg < 0 ? { id: m.id, err: { name: "RangeError", message: "negative" } } : { id: m.id, ok: square(m.arg) });
      }
    })) as unknown as Worker, square);
    const [good, bad] = [call(3), call(-1)];
    expect(await good).toBe(9);
    await expect(bad).rejects.toMatchObject({ name: "RangeError", message: "negative" });
    expect(call.where()).toBe("worker");
    expect(worker.terminated).toBe(false);
  });

  it("a worker whose script fails hands its calls to the page's thread, and later calls stay there", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    let started = 0;
    const call = workerCall(() => {
      started++;
      return new FakeWorker((w) => w.onerror?.({ preventDefault() {} } as ErrorEvent)) as unknown as Worker;
    }, square);
    expect(await Promise.all([call(2), call(4)])).toEqual([4, 16]);
    expect(call.where()).toBe("page");
    await expect(call(-2)).rejects.toThrow("negative");
    expect(started).toBe(1);
  });

  it("without workers at all the function runs on the page's thread, still answering later", async () => {
    const call = workerCall(() => {
      throw new Error("no workers here");
    }, square);
    const answer = call(5);
    expect(call.where()).toBeNull();
    expect(await answer).toBe(25);
    expect(call.where()).toBe("page");
  });
});
