import { describe, expect, it } from "vitest";
import { SignInLockout } from "./lockout";

function memoryStore(initial: string | null = null) {
  let text = initial;
  return { getItem: () => text, setItem: (_k: string, v: string) => void (text = v) };
}

describe("sign-in lockout", () => {
  it("locks an account for 60 s at the fifth failure, keeps others free and restarts the count after", () => {
    let now = 1_000_000;
    const lockout = new SignInLockout(() => now);
    for (let i = 1; i <= 4; i++) expect(lockout.recordFailure("a")).toEqual({ locked: false, secondsLeft: 0, failures: i });
    expect(lockout.recordFailure("a")).toEqual({ locked: true, secondsLeft: 60, failures: 5 });
    expect(lockout.state("b").locked).toBe(false);
    now += 59_001;
    expect(lockout.state("a")).toEqual({ locked: true, secondsLeft: 1, failures: 5 });
    expect(lockout.recordFailure("a").failures).toBe(5); // counting stops while locked
    now += 999;
    expect(lockout.state("a")).toEqual({ locked: false, secondsLeft: 0, failures: 0 });
    expect(lockout.recordFailure("a")).toEqual({ locked: false, secondsLeft: 0, failures: 1 });
  });

  it("forgets the count after a successful sign-in", () => {
    const lockout = new SignInLockout(() => 0);
    lockout.recordFailure("a");
    lockout.recordSuccess("a");
    expect(lockout.state("a").failures).toBe(0);
  });

  it("holds over a reload of the page: a new guard over the same storage sees the lock", () => {
    let now = 5_000_000;
    const store = memoryStore();
    const before = new SignInLockout(() => now, store);
    for (let i = 0; i < 5; i++) before.recordFailure("a");
    now += 10_000; // 10 s into the minute
    const after = new SignInLockout(() => now, store);
    expect(after.state("a")).toEqual({ locked: true, secondsLeft: 50, failures: 5 });
    now += 50_000;
    expect(new SignInLockout(() => now, store).state("a").locked).toBe(false);
  });

  it.each([
    ["text that is not JSON", "{oops"],
    ["a record of the wrong shape", JSON.stringify({ a: { failures: "x", lockedUntil: null } })],
  ])("reads %s as no failures", (_what, text) => {
    expect(new SignInLockout(() => 0, memoryStore(text)).state("a")).toEqual({ locked: false, secondsLeft: 0, failures: 0 });
  });

  it("never locks longer than the minute when the clock was set back", () => {
    // Locked until 10 minutes from now, as a clock moved back by 9 minutes would leave it.
    const store = memoryStore(JSON.stringify({ a: { failures: 5, lockedUntil: 600_000 } }));
    expect(new SignInLockout(() => 0, store).state("a")).toEqual({ locked: true, secondsLeft: 60, failures: 5 });
  });
});
