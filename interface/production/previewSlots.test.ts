import { describe, expect, it, vi } from "vitest";
import { createOnceCache, createPreviewSlots } from "./previewSlots";

describe("preview slots", () => {
  it("never lets more than the maximum live, and hands freed slots on in order", async () => {
    const slots = createPreviewSlots(2);
    const order: number[] = [];
    const releases = await Promise.all([slots.acquire(), slots.acquire()]);
    const third = slots.acquire().then((r) => { order.push(3); return r; });
    const fourth = slots.acquire().then((r) => { order.push(4); return r; });
    await Promise.resolve();
    expect(slots.live()).toBe(2);
    expect(order).toEqual([]);
    releases[0]();
    releases[0](); // a second release of the same slot frees nothing more
    await third;
    expect(order).toEqual([3]);
    expect(slots.live()).toBe(2);
    releases[1]();
    (await fourth)();
    (await third)();
    expect(order).toEqual([3, 4]);
    expect(slots.live()).toBe(0);
  });

  it("a wait given up before its turn leaves the queue and frees nothing; the next in line gets the slot", async () => {
    const slots = createPreviewSlots(1);
    const first = await slots.acquire();
    const away = new AbortController();
    const scrolledAway = slots.acquire(away.signal);
    const onScreen = slots.acquire();
    away.abort();
    (await scrolledAway)();
    expect(slots.live()).toBe(1);
    first();
    const turn = await onScreen;
    expect(slots.live()).toBe(1);
    turn();
    expect(slots.live()).toBe(0);
    const gone = new AbortController();
    gone.abort();
    (await slots.acquire(gone.signal))();
    expect(slots.live()).toBe(0);
  });

  it("reads each key once, and tries a failed read again", async () => {
    const load = vi.fn(async (key: string) => (key === "bad" ? null : `bytes of ${key}`));
    const read = createOnceCache(load);
    expect(await Promise.all([read("a"), read("a"), read("b")])).toEqual(["bytes of a", "bytes of a", "bytes of b"]);
    await read("bad");
    await read("bad");
    expect(load.mock.calls.map((c) => c[0])).toEqual(["a", "b", "bad", "bad"]);
  });
});
