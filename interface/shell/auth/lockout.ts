// The password step's brute-force guard, per account. It is kept in the
// window's session storage, so that neither leaving the step nor reloading
// the page resets it; a new start of the application begins afresh.
export const MAX_FAILURES = 5;
export const LOCK_MS = 60_000;
export const LOCKOUT_STORAGE_KEY = "quorvane:sign-in-lockout";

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

type Store = Pick<Storage, "getItem" | "setItem">;

function readStore(store: Store | null): Map<string, AccountAttempts> {
  const accounts = new Map<string, AccountAttempts>();
  let parsed: unknown = null;
  try {
    parsed = JSON.parse(store?.getItem(LOCKOUT_STORAGE_KEY) ?? "null");
  } catch {
    // An unreadable record counts as no record.
  }
  if (parsed && typeof parsed === "object") {
    for (const [id, value] of Object.entries(parsed as Record<string, unknown>)) {
      const v = value as Partial<AccountAttempts> | null;
      const failures = Number(v?.failures);
      const lockedUntil = Number(v?.lockedUntil);
      if (Number.isFinite(failures) && Number.isFinite(lockedUntil)) accounts.set(id, { failures, lockedUntil });
    }
  }
  return accounts;
}

function sessionStore(): Store | null {
  try {
    return typeof sessionStorage === "undefined" ? null : sessionStorage;
  } catch {
    return null;
  }
}

export class SignInLockout {
  private readonly accounts: Map<string, AccountAttempts>;

  constructor(
    private readonly now: () => number = () => Date.now(),
    private readonly store: Store | null = null,
  ) {
    this.accounts = readStore(store);
  }

  private save(): void {
    try {
      this.store?.setItem(LOCKOUT_STORAGE_KEY, JSON.stringify(Object.fromEntries(this.accounts)));
    } catch {
      // Storage refused: the guard still holds for the life of the page.
    }
  }

  private entry(accountId: string): AccountAttempts {
    let entry = this.accounts.get(accountId);
    if (!entry) {
      entry = { failures: 0, lockedUntil: 0 };
      this.accounts.set(accountId, entry);
    }
    // A clock set back must not stretch a lock past its minute.
    if (entry.lockedUntil > this.now() + LOCK_MS) entry.lockedUntil = this.now() + LOCK_MS;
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
      this.save();
    }
    return this.state(accountId);
  }

  recordSuccess(accountId: string): void {
    this.accounts.delete(accountId);
    this.save();
  }
}

export const signInLockout = new SignInLockout(() => Date.now(), sessionStore());
