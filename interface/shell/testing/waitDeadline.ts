// Test set-up: how long a test waits for a state it needs before it fails.
// Components and modules here read and write through a real host process, so a
// state comes after a few round trips, not within one render; on a loaded
// two-core machine those take seconds. The default deadlines of Testing Library
// and of vi.waitFor (1 s) suit in-memory updates only. The deadline catches a
// state that never comes; it is not a measure of speed.
import { configure } from "@testing-library/dom";
import { vi } from "vitest";

export const WAIT_DEADLINE_MS = 15_000;

configure({ asyncUtilTimeout: WAIT_DEADLINE_MS });

/** Retries `check` until it passes, within the suite's deadline. */
export function waitUntil<T>(check: () => T | Promise<T>): Promise<T> {
  return vi.waitFor(check, { timeout: WAIT_DEADLINE_MS, interval: 20 });
}
