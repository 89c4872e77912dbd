// Retrying a request to the e-invoicing service: transient failures (429,
// 5xx, no reply) wait 30 s, 60 s ... 480 s between attempts; a permanent one
// ends at once. Waits run on a replaceable clock so tests step through them.
import { systemClock, type FxClock } from "./fxClock";
import { KsefApiError } from "./ksefTransport";

export interface KsefRetryPolicy {
  maxRetries: number;
  initialDelayMs: number;
  multiplier: number;
  maxDelayMs: number;
}

export const ksefRetryPolicy: KsefRetryPolicy = { maxRetries: 5, initialDelayMs: 30_000, multiplier: 2, maxDelayMs: 480_000 };

export type KsefErrorClass = "transient" | "permanent";

export function classifyKsefStatus(status: number): KsefErrorClass {
  return status === 429 || (status >= 500 && status <= 599) ? "transient" : "permanent";
}

/** The HTTP status of a failure, or null when it had none. */
export function statusOf(error: unknown): number | null {
  return error instanceof KsefApiError ? error.httpStatus : null;
}

export function classifyKsefError(error: unknown): KsefErrorClass {
  const status = statusOf(error);
  return status === null ? "transient" : classifyKsefStatus(status);
}

export const ksefRetryDelay = (n: number, policy: KsefRetryPolicy = ksefRetryPolicy) =>
  Math.min(policy.initialDelayMs * policy.multiplier ** (n - 1), policy.maxDelayMs);

let clock: FxClock = systemClock;

export function ksefClock(): FxClock {
  return clock;
}

/** Replaces the clock of the e-invoicing client (tests); null restores the system clock. */
export function setKsefClock(replacement: FxClock | null): void {
  clock = replacement ?? systemClock;
}

/** The failure of the last attempt, with the number of attempts made. */
export class KsefRetryExhausted extends Error {
  constructor(
    readonly cause: unknown,
    readonly attempts: number,
  ) {
    super(cause instanceof Error ? cause.message : String(cause));
    this.name = "KsefRetryExhausted";
  }
}

/**
 * Runs `operation` until it succeeds, a permanent failure occurs or the
 * retries are used up; gives its value and the attempts made.
 */
export async function withKsefRetry<T>(
  operation: () => Promise<T>,
  policy: KsefRetryPolicy = ksefRetryPolicy,
  onRetry?: (n: number, delayMs: number) => void | Promise<void>,
): Promise<{ value: T; attempts: number }> {
  for (let n = 1; ; n += 1) {
    try {
      return { value: await operation(), attempts: n };
    } catch (error) {
      if (classifyKsefError(error) === "permanent" || n > policy.maxRetries) throw new KsefRetryExhausted(error, n);
      const delay = ksefRetryDelay(n, policy);
      await onRetry?.(n, delay);
      await clock.sleep(delay);
    }
  }
}
