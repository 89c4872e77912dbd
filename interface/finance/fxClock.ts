// The timers and the clock the exchange-rate code runs on. Tests put a
// manual clock in its place so that retries and refresh timers can be
// stepped through without waiting.

export interface FxClock {
  now(): Date;
  sleep(ms: number): Promise<void>;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

// Each call looks the global timers up again, so fake timers installed later still apply.
export const systemClock: FxClock = {
  now: () => new Date(),
  sleep: (ms) => new Promise((resolve) => globalThis.setTimeout(resolve, ms)),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
};

let current: FxClock = systemClock;

export function fxClock(): FxClock {
  return current;
}

/** Replaces the clock (tests); `null` restores the system clock. */
export function setFxClock(clock: FxClock | null): void {
  current = clock ?? systemClock;
}
