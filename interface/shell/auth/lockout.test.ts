import { describe, expect, it } from "vitest";
import { SignInLockout } from "./lockout";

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
});
