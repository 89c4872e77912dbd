// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { setHostClient } from "../shell/host";
import { fakeUpdateHost, type Answers } from "./testing/updateHost";
import { startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { execute, query, resetDbForTests } from "../shell/data/db";
import { LAST_UPDATE_CHECK_KEY, UPDATE_CHECK_INTERVAL_MS, checksumsMatch, toInfo, useUpdater } from "./useUpdater";
import { DOWNLOAD_RETRY_WAIT_MS, readUpdateState, resetUpdaterPageForTests, runUpdateCheck } from "./updateState";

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
// What the core answers when the update service cannot be reached.
const fallback = { current_version: "2.1.0", has_update: false };

let real: HeadlessHost;
beforeAll(async () => {
  real = await startHeadlessHost({ install: false });
}, 30_000);
afterAll(async () => real?.stop());

const fakeHost = (answers: Answers) => fakeUpdateHost(real, answers);
const row = () => query("SELECT id, current_version, last_check_at, available_version, download_path, status FROM app_update_state");
// Fake clocks for the schedule; the real host's sockets keep their own.
const fakeClock = () => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
const realSetTimeout = globalThis.setTimeout;
/** Retries the assertion while the real host answers (testing-library's waitFor would wait on the fake clock). */
async function eventually(assertion: () => void, tries = 3000): Promise<void> {
  for (let i = 0; ; i++) {
    try {
      assertion();
      return;
    } catch (error) {
      if (i >= tries) throw error;
      await act(() => new Promise<void>((r) => realSetTimeout(r, 5)));
    }
  }
}

beforeEach(async () => {
  localStorage.clear();
  resetUpdaterPageForTests();
  await real.client.invoke("sql|load", { db: "sqlite:quorvane.db" });
  await real.client.invoke("sql|execute", { db: "sqlite:quorvane.db", query: "DELETE FROM app_update_state", values: [] });
});
afterEach(() => {
  // Unmounted, a hook starts no more checks; without a host the work still on
  // its way would make a client of its own that never answers.
  cleanup();
  vi.useRealTimers();
  setHostClient(null);
  resetDbForTests();
});

describe("update answers", () => {
  it.each([
    ["a newer version", newer, { version: "2.2.0", downloadUrl: newer.download_url, checksum: "ab12", changelog: "Fixes", releaseDate: "" }],
    ["the running version", same, null],
    ["an update flag without a version", { has_update: true }, null],
    ["an update without a checksum", { ...newer, checksum: "" }, null],
    ["an update without an address", { ...newer, download_url: null }, null],
    ["no answer", null, null],
  ])("reads %s", (_what, answer, expected) => {
    expect(toInfo(answer)).toEqual(expected);
  });

  it.each([
    ["AB12", "ab12", true],
    [" ab12\n", "AB12 ", true],
    ["ab12", "ab13", false],
    ["", "", false],
    [null, "ab12", false],
  ])("checksum %j against %j: %s", (expected, returned, match) => {
    expect(checksumsMatch(expected, returned)).toBe(match);
  });
});

describe("update state row", () => {
  it("goes from no row to idle, checking, idle with a stamp, and to failed when the service cannot be asked", async () => {
    let answer: unknown = newer;
    fakeHost({ check_for_update: () => answer, "app|version": () => "2.1.0" });
    expect(await row()).toEqual([]);
    expect((await readUpdateState())?.status).toBe("idle");
    expect(await row()).toEqual([
      { id: "singleton", current_version: "2.1.0", last_check_at: null, available_version: null, download_path: null, status: "idle" },
    ]);
    const at = new Date("2026-05-04T03:02:01.000Z");
    expect((await runUpdateCheck(() => at))?.version).toBe("2.2.0");
    expect(await row()).toEqual([expect.objectContaining({ last_check_at: "2026-05-04T03:02:01.000Z", available_version: "2.2.0", status: "idle" })]);

    answer = same;
    expect(await runUpdateCheck(() => new Date("2026-05-05T00:00:00.000Z"))).toBeNull();
    // A check without an update keeps the version found before.
    expect(await row()).toEqual([expect.objectContaining({ last_check_at: "2026-05-05T00:00:00.000Z", available_version: "2.2.0" })]);

    answer = fallback;
    await expect(runUpdateCheck(() => new Date("2026-05-06T00:00:00.000Z"))).rejects.toThrow(/could not be reached/);
    expect(await row()).toEqual([expect.objectContaining({ last_check_at: "2026-05-05T00:00:00.000Z", status: "failed" })]);
  });

  it("writes the row once on the first start and not at all on the next ones, while nobody is signed in", async () => {
    const writes: string[] = [];
    fakeUpdateHost(real, { "app|version": () => "2.1.0" }, writes);
    const start = async () => {
      resetUpdaterPageForTests();
      const { result, unmount } = renderHook(() => useUpdater({ autoStart: false }));
      await waitFor(() => expect(result.current.state?.status).toBe("idle"));
      await act(() => readUpdateState());
      unmount();
    };
    await start();
    expect(writes.filter((w) => w.includes("app_update_state"))).toEqual([expect.stringMatching(/^INSERT OR IGNORE INTO app_update_state/)]);
    writes.length = 0;
    await start();
    expect(writes).toEqual([]);
  });

  it("rewrites the running version, and a stale checking or downloading becomes failed at a page's first read", async () => {
    fakeHost({ "app|version": () => "2.3.0" });
    await execute("INSERT INTO app_update_state (id, current_version, available_version, status) VALUES ('singleton', '2.1.0', '2.3.0', 'downloading')");
    const { result } = renderHook(() => useUpdater({ autoStart: false }));
    await waitFor(() => expect(result.current.state?.status).toBe("failed"));
    expect(result.current.state?.currentVersion).toBe("2.3.0");
    // The version once offered is the running one now: no update.
    expect(result.current.hasUpdate).toBe(false);
    expect(result.current.downloading).toBe(false);
    // Later reads of the same page leave a running status alone.
    await execute("UPDATE app_update_state SET status = 'checking'");
    expect((await readUpdateState())?.status).toBe("checking");
  });
});

describe("useUpdater", () => {
  it("checks at once without a last check, every 24 h after, and stops when automatic checks go off", async () => {
    fakeClock();
    const calls = fakeHost({ check_for_update: () => newer });
    const onUpdateAvailable = vi.fn();
    const { result, rerender } = renderHook(({ on }) => useUpdater({ autoStart: on, onUpdateAvailable }), {
      initialProps: { on: true },
    });
    await eventually(() => expect(calls).toEqual(["check_for_update"]));
    await eventually(() => expect(onUpdateAvailable).toHaveBeenCalledWith(expect.objectContaining({ version: "2.2.0", checksum: "ab12" })));
    expect(result.current.hasUpdate).toBe(true);
    expect(localStorage.getItem(LAST_UPDATE_CHECK_KEY)).toMatch(/^\d{4}-\d\d-\d\dT.*Z$/);

    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS));
    await eventually(() => expect(calls).toHaveLength(2));
    // The second check has settled once its stamp has been read back.
    const secondCheckAt = new Date().toISOString();
    await eventually(() => expect(result.current.state?.lastCheckAt).toBe(secondCheckAt));
    rerender({ on: false });
    await act(() => vi.advanceTimersByTimeAsync(2 * UPDATE_CHECK_INTERVAL_MS));
    expect(calls).toHaveLength(2);
  });

  it.each([
    { stored: () => String(Date.now() - 3_600_000), form: "milliseconds, 1 h ago", atOnce: false },
    { stored: () => new Date(Date.now() - 23 * 3_600_000).toISOString(), form: "ISO text, 23 h ago", atOnce: false },
    { stored: () => new Date(Date.now() - 24 * 3_600_000).toISOString(), form: "ISO text, 24 h ago", atOnce: true },
    { stored: () => "not a time", form: "text that is no time", atOnce: true },
  ])("with the last check stored as $form, checks at once: $atOnce", async ({ stored, atOnce }) => {
    fakeClock();
    const calls = fakeHost({ check_for_update: () => same });
    localStorage.setItem(LAST_UPDATE_CHECK_KEY, stored());
    const onUpdateAvailable = vi.fn();
    const { result } = renderHook(() => useUpdater({ autoStart: true, onUpdateAvailable }));
    await eventually(() => expect(result.current.state).not.toBeNull());
    if (atOnce) await eventually(() => expect(calls).toEqual(["check_for_update"]));
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS));
    await eventually(() => expect(calls).toHaveLength(atOnce ? 2 : 1));
    // Once the last check has settled, no other one is on its way.
    await eventually(() => expect(result.current.state?.status).toBe("idle"));
    await act(() => new Promise<void>((r) => realSetTimeout(r, 50)));
    expect(calls).toHaveLength(atOnce ? 2 : 1);
    expect(onUpdateAvailable).not.toHaveBeenCalled();
  });

  it("downloads after two rejections and two waits of 60 s, then reports the package ready", async () => {
    fakeClock();
    let attempts = 0;
    const paths: unknown[] = [];
    const calls = fakeHost({
      check_for_update: () => newer,
      download_update: (args) => {
        paths.push(args.savePath);
        if (++attempts < 3) throw new Error("Update server returned HTTP 503");
        return { save_path: args.savePath, checksum: " AB12 ", size: 4 };
      },
    });
    const onDownloadComplete = vi.fn();
    const { result } = renderHook(() => useUpdater({ autoStart: false, onDownloadComplete }));
    await eventually(() => expect(result.current.state).not.toBeNull());
    // No details yet: the download checks first.
    let done: Promise<boolean> | undefined;
    act(() => {
      done = result.current.download();
    });
    await eventually(() => expect(attempts).toBe(1));
    await eventually(() => expect(result.current.downloading).toBe(true));
    await act(() => vi.advanceTimersByTimeAsync(DOWNLOAD_RETRY_WAIT_MS - 1));
    expect(attempts).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    await eventually(() => expect(attempts).toBe(2));
    await act(() => vi.advanceTimersByTimeAsync(DOWNLOAD_RETRY_WAIT_MS));
    await eventually(() => expect(attempts).toBe(3));
    expect(await done).toBe(true);
    expect(calls).toEqual(["check_for_update", "download_update", "download_update", "download_update"]);
    expect(new Set(paths).size).toBe(1);
    expect(String(paths[0])).toMatch(/\/updates\/quorvane-update-\d+\.bin$/);
    await eventually(() => expect(result.current.ready).toBe(true));
    expect(onDownloadComplete).toHaveBeenCalledTimes(1);
    expect(await row()).toEqual([expect.objectContaining({ status: "ready", download_path: paths[0] })]);
  });

  it("removes only the file it named when the returned digest differs, and is never ready", async () => {
    const elsewhere = `${real.appData}/keep-me.txt`;
    await real.client.invoke("fs|write_text_file", { path: elsewhere, contents: "not ours" });
    let named = "";
    fakeHost({
      check_for_update: () => newer,
      download_update: (args) => {
        named = String(args.savePath);
        return { save_path: elsewhere, checksum: "ffff", size: 4 };
      },
      "fs|remove": (args) => {
        if (args.path !== named) throw new Error(`removed a file it did not name: ${String(args.path)}`);
        return null;
      },
    });
    const { result } = renderHook(() => useUpdater({ autoStart: false }));
    await act(async () => {
      await result.current.check();
    });
    let ok: boolean | undefined;
    await act(async () => {
      ok = await result.current.download();
    });
    expect(ok).toBe(false);
    expect(result.current.ready).toBe(false);
    expect(await real.client.invoke("fs|exists", { path: elsewhere })).toBe(true);
    expect(await row()).toEqual([expect.objectContaining({ status: "failed", download_path: null })]);
  });

  it("restarts through the process facility, and settles when the relaunch is refused", async () => {
    const calls = fakeHost({
      "process|restart": () => {
        throw new Error("restart refused");
      },
    });
    const { result } = renderHook(() => useUpdater({ autoStart: false }));
    await expect(result.current.restart()).resolves.toBeUndefined();
    expect(calls).toEqual(["process|restart"]);
  });
});
