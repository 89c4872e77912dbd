// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { initI18n } from "../i18n/i18n";
import { ConfirmProvider, ToastProvider } from "../notices";
import { DataTable } from "../table/DataTable";
import { BulkActionBar, type BulkAction, type BulkResult } from "./BulkActionBar";

beforeAll(() => initI18n("en"));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const ACTIONS: BulkAction[] = [
  { id: "archive", label: "Archive" },
  { id: "delete", label: "Delete", variant: "danger", requiresConfirm: true },
];

function renderBar(count: number, onAction: (id: string, ids: string[]) => Promise<BulkResult>) {
  const ids = Array.from({ length: Math.max(0, count) }, (_, i) => `id-${i}`);
  return render(
    <ToastProvider>
      <ConfirmProvider>
        <BulkActionBar selectedCount={count} totalCount={200} actions={ACTIONS} selectedIds={ids}
          onAction={onAction} onClear={() => {}} />
      </ConfirmProvider>
    </ToastProvider>,
  );
}

function deferred() {
  let resolve!: (r: BulkResult) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<BulkResult>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => act(async () => {});

describe("BulkActionBar", () => {
  it.each([0, -1])("draws nothing for %i selected", (count) => {
    renderBar(count, async () => ({ success: 0, skipped: 0, failed: 0 }));
    expect(screen.queryByRole("toolbar")).toBeNull();
  });

  it.each([
    [{ success: 3, skipped: 0, failed: 0 }, "Done: 3", "toast-success"],
    [{ success: 2, skipped: 1, failed: 0 }, "Done: 2, Skipped: 1", "toast-success"],
    [{ success: 0, skipped: 1, failed: 2 }, "Skipped: 1, Failed: 2", "toast-error"],
    [{ success: 0, skipped: 0, failed: 0 }, "Done: 0", "toast-success"],
  ])("result %o gives one notice %s for 8 s", async (result, message, kind) => {
    vi.useFakeTimers();
    const onAction = vi.fn(async () => result);
    renderBar(3, onAction);
    expect(screen.getByRole("toolbar", { name: "Bulk actions" }).textContent).toContain("Selected: 3");
    fireEvent.click(screen.getByRole("button", { name: "Archive" }));
    await flush();
    expect(onAction).toHaveBeenCalledWith("archive", ["id-0", "id-1", "id-2"]);
    const toast = screen.getByTestId("toast");
    expect(toast.textContent).toBe(message);
    expect(toast.classList.contains(kind)).toBe(true);
    act(() => vi.advanceTimersByTime(7_999));
    expect(screen.queryByTestId("toast")).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByTestId("toast")).toBeNull();
  });

  it("a confirmed action asks with the lower-cased label and count; refusing runs nothing", async () => {
    const onAction = vi.fn(async () => ({ success: 1, skipped: 0, failed: 0 }));
    renderBar(2, onAction);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await flush();
    expect(screen.getByRole("dialog").textContent).toContain("Do you really want to delete the selection? Selected items: 2");
    const confirmButtons = screen.getAllByRole("button", { name: "Delete" });
    expect(confirmButtons.at(-1)!.className).toContain("btn-danger");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await flush();
    expect(onAction).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await flush();
    fireEvent.click(screen.getAllByRole("button", { name: "Delete" }).at(-1)!);
    await flush();
    expect(onAction).toHaveBeenCalledTimes(1);
  });

  it("over 50 rows a progress bar creeps towards 90, jumps to 100 and goes 300 ms later", async () => {
    vi.useFakeTimers();
    const pending = deferred();
    renderBar(51, () => pending.promise);
    fireEvent.click(screen.getByRole("button", { name: "Archive" }));
    await flush();
    const bar = () => screen.queryByRole("progressbar");
    expect(bar()!.getAttribute("aria-valuenow")).toBe("0");
    expect(screen.getByRole("button", { name: "Archive" })).toHaveProperty("disabled", true);
    act(() => vi.advanceTimersByTime(200));
    expect(bar()!.getAttribute("aria-valuenow")).toBe("9"); // 0 + (90 - 0) / 10
    act(() => vi.advanceTimersByTime(200));
    expect(bar()!.getAttribute("aria-valuenow")).toBe("17"); // 9 + 81 / 10 = 17.1
    act(() => vi.advanceTimersByTime(200 * 100));
    expect(Number(bar()!.getAttribute("aria-valuenow"))).toBeLessThanOrEqual(90);
    await act(async () => pending.resolve({ success: 51, skipped: 0, failed: 0 }));
    expect(bar()!.getAttribute("aria-valuenow")).toBe("100");
    expect(screen.getByRole("button", { name: "Archive" })).toHaveProperty("disabled", false);
    act(() => vi.advanceTimersByTime(299));
    expect(bar()).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(bar()).toBeNull();
  });

  it("50 rows show a spinner instead; a thrown failure gives the error notice with its reason", async () => {
    const pending = deferred();
    renderBar(50, () => pending.promise);
    fireEvent.click(screen.getByRole("button", { name: "Archive" }));
    await flush();
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(document.querySelector(".bulk-spinner")).not.toBeNull();
    await act(async () => pending.reject(new Error("db down")));
    expect(document.querySelector(".bulk-spinner")).toBeNull();
    const toast = screen.getByTestId("toast");
    expect(toast.textContent).toBe("Error: db down");
    expect(toast.classList.contains("toast-error")).toBe(true);
  });

  // A page that clears its selection (or reloads) while the action runs takes the
  // bar away before the result is in; the notice must still reach the user.
  function PageDroppingTheBar({ outcome, onSettled }: { outcome: () => Promise<BulkResult>; onSettled?: () => void }) {
    const [selected, setSelected] = useState(["a", "b"]);
    return (
      <BulkActionBar selectedCount={selected.length} selectedIds={selected} actions={ACTIONS} onClear={() => setSelected([])}
        onSettled={onSettled}
        onAction={async () => {
          setSelected([]);
          return outcome();
        }} />
    );
  }

  it.each([
    ["a result", async () => ({ success: 1, skipped: 0, failed: 1 }), "Done: 1, Failed: 1"],
    ["a thrown failure", async () => Promise.reject(new Error("locked")), "Error: locked"],
  ])("%s is reported after the page unmounted the bar, then the page is told", async (_name, outcome, message) => {
    const onSettled = vi.fn();
    render(<ToastProvider><ConfirmProvider><PageDroppingTheBar outcome={outcome} onSettled={onSettled} /></ConfirmProvider></ToastProvider>);
    fireEvent.click(screen.getByRole("button", { name: "Archive" }));
    await flush();
    expect(screen.queryByRole("toolbar")).toBeNull();
    const toast = screen.getByTestId("toast");
    expect(toast.textContent).toBe(message);
    expect(toast.classList.contains("toast-error")).toBe(true);
    expect(onSettled).toHaveBeenCalledTimes(1);
  });

  // Pages hand the bar to their table as its bulk actions; the clear is the page's own and
  // does not remount the table.
  function TableWithBar({ onClear }: { onClear: () => void }) {
    const [selected, setSelected] = useState<string[]>([]);
    const rows = [{ id: "a" }, { id: "b" }, { id: "c" }];
    return (
      <DataTable columns={[{ key: "id", header: "Id" }]} rows={rows} rowKey={(r) => r.id} selectable onSelectionChange={setSelected}
        bulkActions={selected.length > 0 ? (
          <BulkActionBar selectedCount={selected.length} selectedIds={selected} actions={ACTIONS} onAction={async () => ({ success: 0, skipped: 0, failed: 0 })}
            onClear={onClear} />
        ) : undefined} />
    );
  }

  it("given to a table, it is the one selection bar: one count, one clear that clears the table's rows", () => {
    const onClear = vi.fn();
    render(<ToastProvider><ConfirmProvider><TableWithBar onClear={onClear} /></ConfirmProvider></ToastProvider>);
    const boxes = () => screen.getAllByRole("checkbox", { name: "Select row" }) as HTMLInputElement[];
    fireEvent.click(boxes()[0]);
    fireEvent.click(boxes()[2]);
    expect(screen.getAllByRole("toolbar").map((bar) => bar.getAttribute("aria-label"))).toEqual(["Bulk actions"]);
    expect(screen.getAllByText(/selected/i).map((el) => el.textContent)).toEqual(["Selected: 2"]);
    const clears = screen.getAllByRole("button", { name: /clear/i });
    expect(clears).toHaveLength(1);
    fireEvent.click(clears[0]);
    expect(onClear).toHaveBeenCalledTimes(1);
    expect(boxes().map((b) => b.checked)).toEqual([false, false, false]);
    expect(screen.queryByRole("toolbar")).toBeNull();
  });
});
