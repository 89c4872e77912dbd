// @vitest-environment jsdom
// The player's timing and keys with a fake clock (frames are pictures the test hands over).
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../shell/i18n";
import { frameList, type TimelapseRecording } from "../timelapse";
import { TimelapsePlayer } from "./TimelapsePlayer";

const recording = (frames: number): TimelapseRecording => ({
  id: "r", frame_count: frames, storage_path: "/data/tl/Benchy", total_size_bytes: 2048, started_at: "2026-01-01T10:00:00Z",
  finished_at: null, status: "completed", print_job_id: "j",
});
const mount = (frames: number, autoPlay = false) => {
  const r = recording(frames);
  return render(<TimelapsePlayer frames={frameList(r)} recording={r} autoPlay={autoPlay} onClose={() => {}} readFrame={async (p) => `blob:${p}`} />);
};
const frame = () => screen.getByTestId("timelapse-frame").textContent;
const meta = () => screen.getByTestId("timelapse-meta").textContent;
// Each frame's timer is set after the frame shows, so time runs frame by frame.
const run = async (ms: number) => {
  for (let at = 0; at < ms; at += 50) await act(async () => { await vi.advanceTimersByTimeAsync(50); });
};
const key = (k: string) => act(() => { fireEvent.keyDown(window, { key: k }); });

beforeAll(() => initI18n("en"));
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("timelapse player", () => {
  it("a recording of one frame shows frame 1 of 1 and an empty fill", () => {
    mount(1);
    expect(frame()).toBe("1 / 1");
    expect(screen.getByTestId("timelapse-fill").style.width).toBe("0%");
  });

  it("120 frames at the default speed reach the last after 11.9 s and stop; play again starts over", async () => {
    mount(120, true);
    await run(11_800);
    expect(frame()).toBe("119 / 120");
    await run(100);
    expect(frame()).toBe("120 / 120");
    await run(2_000);
    expect(frame()).toBe("120 / 120");
    expect(screen.getByRole("button", { name: "Play" })).toBeTruthy();
    key(" ");
    expect(frame()).toBe("1 / 120");
  });

  it("keys step, change speed within the ends, and are ignored in a text field", async () => {
    mount(10);
    key("ArrowRight");
    key("ArrowRight");
    key("ArrowLeft");
    expect(frame()).toBe("2 / 10");
    for (let i = 0; i < 5; i++) key("+");
    expect(meta()).toBe("2 / 10 · 8x · 10 fps");
    for (let i = 0; i < 6; i++) key("-");
    expect(meta()).toBe("2 / 10 · 0.5x · 10 fps");
    const input = document.createElement("input");
    document.body.appendChild(input);
    act(() => { fireEvent.keyDown(input, { key: "ArrowRight" }); });
    expect(frame()).toBe("2 / 10");
    input.remove();
    key("f");
    expect(screen.getByTestId("timelapse-player").className).toContain("is-fullscreen");
    key("Escape");
    expect(screen.getByTestId("timelapse-player").className).not.toContain("is-fullscreen");
  });

  it("the speed button goes from 8 back to 0.5; stop returns to the first frame", () => {
    mount(10);
    for (let i = 0; i < 3; i++) key("+");
    expect(meta()).toContain("8x");
    fireEvent.click(screen.getByRole("button", { name: /Speed/ }));
    expect(meta()).toContain("0.5x");
    key("ArrowRight");
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    expect(frame()).toBe("1 / 10");
  });
});
