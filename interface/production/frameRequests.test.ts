// Frames on request: nothing is drawn while nothing asks, and many requests before
// the next display frame give one drawing.
import { describe, expect, it } from "vitest";
import { frameRequests } from "./frameRequests";

function fakeFrames() {
  const queued = new Map<number, () => void>();
  let next = 1;
  return {
    schedule: (cb: () => void) => {
      queued.set(next, cb);
      return next++;
    },
    cancel: (h: number) => void queued.delete(h),
    /** Runs one display frame: the callbacks queued before it. */
    tick() {
      const now = [...queued.values()];
      queued.clear();
      for (const cb of now) cb();
    },
    waiting: () => queued.size,
  };
}

describe("frameRequests", () => {
  it("draws once per display frame that was asked for, and never while nothing asks", () => {
    const display = fakeFrames();
    let draws = 0;
    const frames = frameRequests(() => void draws++, display.schedule, display.cancel);
    for (let i = 0; i < 10; i++) display.tick();
    expect(draws).toBe(0);
    frames.request();
    frames.request();
    frames.request();
    expect(display.waiting()).toBe(1);
    display.tick();
    display.tick();
    expect([draws, frames.drawn()]).toEqual([1, 1]);
  });

  it("a request made while drawing (easing out) draws the next frame, and the chain stops when it stops asking", () => {
    const display = fakeFrames();
    let easing = 3;
    const frames = frameRequests(() => {
      if (easing-- > 0) frames.request();
    }, display.schedule, display.cancel);
    frames.request();
    for (let i = 0; i < 10; i++) display.tick();
    expect(frames.drawn()).toBe(4);
    expect(display.waiting()).toBe(0);
  });

  it("after dispose a queued frame is dropped and requests are ignored", () => {
    const display = fakeFrames();
    const frames = frameRequests(() => {}, display.schedule, display.cancel);
    frames.request();
    frames.dispose();
    frames.request();
    display.tick();
    expect([frames.drawn(), display.waiting()]).toEqual([0, 0]);
  });
});
