// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { renderHook } from "@testing-library/react";
import { isPrinterMonitorRunning } from "../../printers/printerMonitor";
import { isFxAutoRefreshRunning } from "../../finance/fxAutoRefresh";
import { eventBus } from "../notices/eventBus";
import { isAllegroTokenRefreshRunning, startAllegroTokenRefresh } from "../../marketplaces/allegro/allegroTokenRefresh";
import { useShellEffects, DAILY_SUMMARY_CHECK_MS } from "./useShellEffects";
import { waitUntil } from "../testing/waitDeadline";

const prune = vi.hoisted(() => vi.fn(async () => 0));
const summary = vi.hoisted(() => vi.fn(async () => false));
vi.mock("../../finance/ksefSendLog", () => ({ pruneKsefSendLog: prune }));
vi.mock("../../planning/autoPrintSummary", () => ({ sendAutoPrintDailySummary: summary }));

afterEach(() => vi.useRealTimers());

const running = () => ({
  printers: isPrinterMonitorRunning(),
  fx: isFxAutoRefreshRunning(),
  workflowHandlers: eventBus.listenerCount("order_paid"),
});

describe("shell start-up effects", () => {
  it("start at sign-in, stop at sign-out, and start once again at the next sign-in", async () => {
    vi.useFakeTimers();
    const { rerender, unmount } = renderHook(({ userId }) => useShellEffects(userId), {
      initialProps: { userId: null as string | null },
    });
    expect(running()).toEqual({ printers: false, fx: false, workflowHandlers: 0 });
    expect(prune).not.toHaveBeenCalled();

    rerender({ userId: "u1" });
    // The work's module is fetched at the first sign-in.
    await waitUntil(() => expect(running()).toEqual({ printers: true, fx: true, workflowHandlers: 1 }));
    expect(prune).toHaveBeenCalledTimes(1);
    expect(summary).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(DAILY_SUMMARY_CHECK_MS);
    expect(summary).toHaveBeenCalledTimes(2);

    rerender({ userId: null });
    expect(running()).toEqual({ printers: false, fx: false, workflowHandlers: 0 });
    await vi.advanceTimersByTimeAsync(DAILY_SUMMARY_CHECK_MS);
    expect(summary).toHaveBeenCalledTimes(2);

    rerender({ userId: "u2" });
    await waitUntil(() => expect(running()).toEqual({ printers: true, fx: true, workflowHandlers: 1 }));
    expect(prune).toHaveBeenCalledTimes(2);
    expect(summary.mock.calls.at(-1)).toEqual(["u2"]);
    unmount();
    expect(running()).toEqual({ printers: false, fx: false, workflowHandlers: 0 });
  });

  it("stop the Allegro token refresh a page started, at sign-out and when another user signs in", async () => {
    vi.useFakeTimers();
    const { rerender, unmount } = renderHook(({ userId }) => useShellEffects(userId), { initialProps: { userId: "u1" as string | null } });
    await waitUntil(() => expect(isPrinterMonitorRunning()).toBe(true));
    await startAllegroTokenRefresh(() => []);
    expect(isAllegroTokenRefreshRunning()).toBe(true);
    rerender({ userId: "u2" });
    expect(isAllegroTokenRefreshRunning()).toBe(false);
    await startAllegroTokenRefresh(() => []);
    rerender({ userId: null });
    expect(isAllegroTokenRefreshRunning()).toBe(false);
    unmount();
  });
});
