// The password step's brute-force guard, per account and kept for the life of
// the page, so that leaving the step and coming back resets nothing.
export const MAX_FAILURES = 5;
export const LOCK_MS = 60_000;

interface AccountAttempts {
  failures: number;
  lockedUntil: number;
}

export interface LockState {
  locked: boolean;
  /** Whole seconds left of the lock, 0 when not locked. */
  secondsLeft: number;
  failures: number;
}

export class SignInLockout {
  private readonly accounts = new Map<string, AccountAttempts>();

  constructor(private readonly now: () => number = () => Date.now()) {}

  private entry(accountId: string): AccountAttempts {
    let entry = this.accounts.get(accountId);
    if (!entry) {
      entry = { failures: 0, lockedUntil: 0 };
      this.accounts.set(accountId, entry);
    }
    // A lock that has run out starts a fresh count.
    if (entry.lockedUntil && this.now() >= entry.lockedUntil) {
      entry.failures = 0;
      entry.lockedUntil = 0;
    }
    return entry;
  }

  state(accountId: string): LockState {
    const entry = this.entry(accountId);
    const left = entry.lockedUntil ? entry.lockedUntil - this.now() : 0;
    return { locked: left > 0, secondsLeft: left > 0 ? Math.ceil(left / 1000) : 0, failures: entry.failures };
  }

  /** Counts one wrong password; the fifth locks the account for 60 seconds. */
  recordFailure(accountId: string): LockState {
    const entry = this.entry(accountId);
    if (!entry.lockedUntil) {
      entry.failures += 1;
      if (entry.failures >= MAX_FAILURES) entry.lockedUntil = this.now() + LOCK_MS;
    }
    return this.state(accountId);
  }

  recordSuccess(accountId: string): void {
    this.accounts.delete(accountId);
  }
}

export const signInLockout = new SignInLockout();
