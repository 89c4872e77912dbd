// @vitest-environment jsdom
// The viewer's boxes around the drawing (the drawing itself is checked in a real browser):
// the empty box, and a surface that cannot be made shows the load error instead of throwing.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { initI18n } from "../shell/i18n";
import StlViewer from "./StlViewer";
import { asciiStl, boxTriangles } from "./testing/stlFixtures";

beforeAll(() => {
  initI18n("en");
  globalThis.ResizeObserver ??= class { observe() {} disconnect() {} unobserve() {} } as unknown as typeof ResizeObserver;
});
afterEach(cleanup);

describe("StlViewer", () => {
  it.each([undefined, null])("without data (%s) shows the empty box of the given height", (data) => {
    const { container } = render(<StlViewer data={data} height={120} />);
    expect(screen.getByText("No STL file")).toBeTruthy();
    expect((container.firstChild as HTMLElement).style.height).toBe("120px");
  });

  it("a surface the web view cannot make shows the load error and the hint, and calls back nothing", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const ready = vi.fn();
    render(<StlViewer data={asciiStl(boxTriangles([0, 0, 0], [1, 1, 1]))} onCanvasReady={ready} />);
    // the mesh is parsed off the page's thread first, so the error comes a moment later
    expect((await screen.findByRole("alert")).textContent).toBe("Failed to load STL file");
    expect(screen.getByText("Drag to rotate, scroll to zoom")).toBeTruthy();
    expect(ready).not.toHaveBeenCalled();
    errors.mockRestore();
  });
});
