// @vitest-environment jsdom
// The print jobs table's columns outlive the page's renders (so its rows are not drawn again at every
// keystroke) without holding on to the page's old handlers, rights or language.
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { initI18n } from "../../shell/i18n/i18n";
import en from "../i18n/en.json";
import de from "../i18n/de.json";
import type { PrintJobRow } from "../printJobs";
import { usePrintJobColumns, type PrintJobColumnsOptions } from "./usePrintJobColumns";

afterEach(() => {
  cleanup();
  initI18n("en");
});

const job = {
  id: "j1", status: "queued", failed: 0, model_id: "m1", model_name: "Vase", notes: null, gcode_path: "/jobs/vase.gcode",
  recording_count: 0, frame_count: 0, unit_cost: 1, total_cost: 2, min_price: 3, duration_minutes: 90, quantity: 2,
} as unknown as PrintJobRow;

let shown: { unmount(): void } | null = null;
/** Draws the job's cells of these columns in place of the ones drawn before. */
function cells(columns: ReturnType<typeof usePrintJobColumns>, ...keys: string[]) {
  shown?.unmount();
  shown = render(<table><tbody><tr>{keys.map((k) => <td key={k}>{columns.find((c) => c.key === k)!.render!(job)}</td>)}</tr></tbody></table>);
}

describe("the print jobs table's columns", () => {
  it("stay the same across the page's renders, call its latest handlers, and are made anew for other rights or another language", async () => {
    const i18n = initI18n("en");
    const options = () => ({ canEdit: true, canDelete: true, onAction: vi.fn(), onRevealGcode: vi.fn() });
    const first = options();
    const { result, rerender } = renderHook((props: PrintJobColumnsOptions) => usePrintJobColumns(props), { initialProps: first });
    const columns = result.current;
    const latest = options();
    rerender(latest);
    expect(result.current).toBe(columns);
    cells(result.current, "extras", "actions");
    fireEvent.click(screen.getByRole("button", { name: en.jobsPage.action.edit }));
    fireEvent.click(screen.getByRole("button", { name: en.jobsPage.showGcode }));
    expect([first.onAction, first.onRevealGcode].map((f) => f.mock.calls.length)).toEqual([0, 0]);
    expect([latest.onAction.mock.calls, latest.onRevealGcode.mock.calls]).toEqual([[["edit", job]], [["/jobs/vase.gcode"]]]);

    rerender({ ...latest, canDelete: false });
    expect(result.current).not.toBe(columns);
    cells(result.current, "actions");
    expect(screen.getAllByRole("button").map((b) => b.getAttribute("aria-label"))).toEqual([en.jobsPage.action.moveToStock, en.jobsPage.action.edit]);

    await act(() => i18n.changeLanguage("de"));
    cells(result.current, "status", "actions");
    expect(screen.getByText(de.printJobs.statusQueued)).toBeTruthy();
    expect(screen.getAllByRole("button").map((b) => b.getAttribute("aria-label"))).toEqual([de.jobsPage.action.moveToStock, de.jobsPage.action.edit]);
  });
});
