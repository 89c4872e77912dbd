import { describe, expect, it } from "vitest";
import { formatRecordingSize, frameIntervalMs, frameList, nextSpeed, playedFraction, recordingTitle, scrubFrame, stepSpeed } from "./timelapse";

describe("timelapse rules", () => {
  it("frames are numbered from 1 in four digits inside the recording's folder", () => {
    expect(frameList({ storage_path: "/data/tl/job1", frame_count: 2, started_at: "2026-01-01T10:00:00Z" })).toEqual([
      { index: 0, image_path: "/data/tl/job1/frame_0001.jpg", timestamp: "2026-01-01T10:00:00Z" },
      { index: 1, image_path: "/data/tl/job1/frame_0002.jpg", timestamp: "2026-01-01T10:00:00Z" },
    ]);
    expect(frameList({ storage_path: "/x", frame_count: 0, started_at: "" })).toEqual([]);
  });

  it.each([
    ["/data/timelapse/Benchy-2026", "Benchy-2026"],
    ["C:\\Users\\a\\timelapse\\Plate 3", "Plate 3"],
    ["/data/timelapse/run/", "run"],
    ["", null],
  ])("the title of %j is %j", (path, title) => {
    expect(recordingTitle(path)).toBe(title);
  });

  it.each([[512, "512 B"], [1023, "1023 B"], [1536, "1.5 KB"], [5 * 1024 * 1024 + 200_000, "5.2 MB"]])("%d bytes read %s", (bytes, text) => {
    expect(formatRecordingSize(bytes)).toBe(text);
  });

  it("speeds: the button wraps from 8 to 0.5, the keys stop at the ends; 8x at 10 fps is 12.5 ms a frame", () => {
    expect([0.5, 1, 2, 4, 8].map(nextSpeed)).toEqual([1, 2, 4, 8, 0.5]);
    expect([stepSpeed(8, 1), stepSpeed(0.5, -1), stepSpeed(2, 1), stepSpeed(2, -1)]).toEqual([8, 0.5, 4, 1]);
    expect(frameIntervalMs(10, 8)).toBe(12.5);
    expect(frameIntervalMs(10, 1) * 119).toBeCloseTo(11_900);
  });

  it.each([[0.5, 120, 60], [-0.2, 120, 0], [1.7, 120, 119], [0.5, 1, 0], [0.5, 0, 0]])("a click at %d of %d frames goes to frame %d", (f, total, frame) => {
    expect(scrubFrame(f, total)).toBe(frame);
  });

  it("a recording of one frame shows an empty fill", () => {
    expect(playedFraction(0, 1)).toBe(0);
    expect(playedFraction(119, 120)).toBe(1);
  });
});
