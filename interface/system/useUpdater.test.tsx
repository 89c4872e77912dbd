// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { HostClient, setHostClient, type HostMessage, type Transport } from "../shell/host";
import { LAST_UPDATE_CHECK_KEY, UPDATE_CHECK_INTERVAL_MS, toInfo, useUpdater } from "./useUpdater";

// The core's answers, as check_for_update gives them.
const newer = {
  available_version: "2.2.0",
  changelog: "Fixes",
  checksum: "ab12",
  current_version: "2.1.0",
  download_url: "https://example.invalid/q-2.2.0.exe",
  has_update: true,
};
const same = { available_version: "2.1.0", changelog: null, checksum: null, current_version: "2.1.0", download_url: null, has_update: false };

/** A host that answers from a table and records every call. */
function fakeHost(answers: Record<string, () => unknown>) {
  const calls: string[] = [];
  let deliver: (m: HostMessage) => void = () => {};
  const transport: Transport = {
    send(text) {
      const { id, cmd } = JSON.parse(text) as { id: number; cmd: string };
      calls.push(cmd);
      queueMicrotask(() => {
        try {
          deliver({ id, ok: (answers[cmd] ?? (() => null))() });
        } catch (e) {
          deliver({ id, err: e instanceof Error ? e.message : String(e) });
        }
      });
    },
    onMessage: (h) => (deliver = h),
    onClose: () => {},
    close: () => {},
  };
  setHostClient(new HostClient(transport));
  return calls;
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.useRealTimers();
  setHostClient(null);
});

describe("update answers", () => {
  it.each([
    ["a newer version", newer, { version: "2.2.0", downloadUrl: newer.download_url, checksum: "ab12", changelog: "Fixes", releaseDate: "" }],
    ["the running version", same, null],
    ["an update flag without a version", { has_update: true }, null],
    ["no answer", null, null],
  ])("reads %s", (_what, answer, expected) => {
    expect(toInfo(answer)).toEqual(expected);
  });
});

describe("useUpdater", () => {
  it("checks at once without a last check, every 24 h after, and stops when automatic checks go off", async () => {
    vi.useFakeTimers();
    const calls = fakeHost({ check_for_update: () => newer });
    const onUpdateAvailable = vi.fn();
    const { result, rerender } = renderHook(({ on }) => useUpdater({ autoStart: on, onUpdateAvailable }), {
      initialProps: { on: true },
    });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(calls).toEqual(["check_for_update"]);
    expect(onUpdateAvailable).toHaveBeenCalledWith(expect.objectContaining({ version: "2.2.0", checksum: "ab12" }));
    expect(result.current.hasUpdate).toBe(true);
    expect(Number(localStorage.getItem(LAST_UPDATE_CHECK_KEY))).toBeGreaterThan(0);

    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS));
    expect(calls).toHaveLength(2);
    rerender({ on: false });
    await act(() => vi.advanceTimersByTimeAsync(2 * UPDATE_CHECK_INTERVAL_MS));
    expect(calls).toHaveLength(2);
  });

  it("waits for the 24 h when the last check is recent, and reports nothing for the running version", async () => {
    vi.useFakeTimers();
    const calls = fakeHost({ check_for_update: () => same });
    // Last check one hour ago: no check at once.
    localStorage.setItem(LAST_UPDATE_CHECK_KEY, String(Date.now() - 3_600_000));
    const onUpdateAvailable = vi.fn();
    renderHook(() => useUpdater({ autoStart: true, onUpdateAvailable }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(calls).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS));
    expect(calls).toEqual(["check_for_update"]);
    expect(onUpdateAvailable).not.toHaveBeenCalled();
  });

  it("restarts through the process facility, and settles when the relaunch is refused", async () => {
    const calls = fakeHost({
      "process|restart": () => {
        throw new Error("restart refused");
      },
    });
    const { result } = renderHook(() => useUpdater());
    await expect(result.current.restart()).resolves.toBeUndefined();
    expect(calls).toEqual(["process|restart"]);
  });
});
