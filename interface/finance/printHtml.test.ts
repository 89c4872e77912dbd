// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { FRAME_REMOVAL_MS, PRINT_DELAY_MS, PRINT_FRAME_ID, printHtml } from "./printHtml";

describe("printHtml", () => {
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = "";
  });

  it("prints the last of two quick prints in one off-screen A4 frame, then removes it", () => {
    vi.useFakeTimers();
    const printed: string[] = [];
    const watch = () => {
      const frame = document.getElementById(PRINT_FRAME_ID) as HTMLIFrameElement;
      frame.contentWindow!.print = () => printed.push(frame.contentDocument!.title + "|" + frame.contentDocument!.body.innerHTML);
      return frame;
    };
    printHtml("FV FV/001/2026", "<p>first</p>");
    watch();
    printHtml('FV <b>"2"</b>', "<p>second</p>");
    const frame = watch();
    expect(document.querySelectorAll(`#${PRINT_FRAME_ID}`)).toHaveLength(1);
    expect(frame.style.position).toBe("fixed");
    expect([frame.style.top, frame.style.left, frame.style.width, frame.style.height]).toEqual(["-10000px", "-10000px", "210mm", "297mm"]);
    expect(frame.contentDocument!.head.innerHTML).toContain("<title>FV &lt;b&gt;\"2\"&lt;/b&gt;</title>");

    vi.advanceTimersByTime(PRINT_DELAY_MS - 1);
    expect(printed).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(printed).toEqual(['FV <b>"2"</b>|<p>second</p>']);
    vi.advanceTimersByTime(FRAME_REMOVAL_MS);
    expect(document.getElementById(PRINT_FRAME_ID)).toBeNull();
    expect(printed).toHaveLength(1);
  });
});
