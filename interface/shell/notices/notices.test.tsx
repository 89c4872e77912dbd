// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { initI18n } from "../i18n/i18n";
import en from "../i18n/en.json";
import de from "../i18n/de.json";
import { ToastProvider, useToast, type ToastApi } from "./ToastProvider";
import { ConfirmProvider, useConfirm } from "./ConfirmProvider";

beforeAll(() => initI18n("en"));
afterEach(() => {
  cleanup();
  initI18n("en");
  vi.useRealTimers();
});

function renderToasts() {
  let api!: ToastApi;
  function Probe() {
    api = useToast();
    return null;
  }
  render(
    <ToastProvider>
      <Probe />
    </ToastProvider>,
  );
  return () => api;
}

const shown = () => screen.queryAllByTestId("toast").map((t) => t.querySelector(".toast-message")?.textContent);

describe("toasts", () => {
  it.each([
    ["notify", (api: ToastApi) => api.notify("m"), 4_000],
    ["success", (api: ToastApi) => api.success("m"), 4_000],
    ["error with its own duration", (api: ToastApi) => api.error("m", 1_500), 1_500],
    ["notifyWithAction", (api: ToastApi) => api.notifyWithAction("m", { label: "Undo", onClick: () => {} }), 8_000],
  ])("%s stays for its duration", (_name, show, duration) => {
    vi.useFakeTimers();
    const api = renderToasts();
    act(() => show(api()));
    act(() => void vi.advanceTimersByTime(duration - 1));
    expect(shown()).toEqual(["m"]);
    act(() => void vi.advanceTimersByTime(1));
    expect(shown()).toEqual([]);
  });

  it("closes two notices shown 1 s apart about 1 s apart, the first first", () => {
    vi.useFakeTimers();
    const api = renderToasts();
    act(() => api().notify("first"));
    act(() => void vi.advanceTimersByTime(1_000));
    act(() => api().notify("second", "success"));
    expect(shown()).toEqual(["first", "second"]);
    act(() => void vi.advanceTimersByTime(3_000));
    expect(shown()).toEqual(["second"]);
    act(() => void vi.advanceTimersByTime(1_000));
    expect(shown()).toEqual([]);
  });

  it("runs an action once and removes its notice; the close button removes at once", () => {
    const api = renderToasts();
    const onClick = vi.fn();
    act(() => api().notifyWithAction("saved", { label: "Undo", onClick }));
    act(() => api().notify("other"));
    fireEvent.click(screen.getByText("Undo"));
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(shown()).toEqual(["other"]);
    fireEvent.click(screen.getByLabelText(en.common.close));
    expect(shown()).toEqual([]);
  });

  it("a notice made of dictionary texts follows a change of language while it shows; the caller's own words stay", async () => {
    const api = renderToasts();
    const i18n = initI18n("en");
    const { t } = i18n;
    act(() => api().success(`${t("common.saved")}: PLA Matte White, ${t("bulk.success", { count: 3 })}`));
    act(() => api().notifyWithAction(t("common.success"), { label: t("common.close"), onClick: () => {} }));
    await act(() => i18n.changeLanguage("de"));
    expect(shown()).toEqual([`${de.common.saved}: PLA Matte White, ${de.bulk.success.replace("{{count}}", "3")}`, de.common.success]);
    expect(document.querySelector(".toast-action")?.textContent).toBe(de.common.close);
    await act(() => i18n.changeLanguage("en"));
    expect(shown()[0]).toBe(`${en.common.saved}: PLA Matte White, Done: 3`);
  });

  it("a notice asked for after the provider is gone leaves no timer behind", () => {
    vi.useFakeTimers();
    const api = renderToasts();
    const late = api();
    cleanup();
    act(() => late.success("saved after the page went"));
    expect(vi.getTimerCount()).toBe(0);
  });

  it("refuses use outside its provider", () => {
    expect(() => renderHook(() => useToast())).toThrow("useToast must be used within ToastProvider");
    expect(() => renderHook(() => useConfirm())).toThrow("useConfirm must be used within ConfirmProvider");
  });
});

describe("confirm dialog", () => {
  const wrapper = ({ children }: { children: ReactNode }) => <ConfirmProvider>{children}</ConfirmProvider>;

  it("answers the open question with false when a new one is asked, and Escape answers false", async () => {
    const { result } = renderHook(() => useConfirm(), { wrapper });
    let first!: Promise<boolean>;
    let second!: Promise<boolean>;
    act(() => void (first = result.current.confirm({ message: "Delete A?" })));
    act(() => void (second = result.current.confirm({ message: "Delete B?", danger: true, confirmText: "Delete" })));
    await expect(first).resolves.toBe(false);
    expect(screen.getByText("Delete B?")).toBeTruthy();
    expect(screen.queryByText("Delete A?")).toBeNull();
    expect(document.activeElement?.textContent).toBe("Delete");
    act(() => void fireEvent.keyDown(window, { key: "Escape" }));
    await expect(second).resolves.toBe(false);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("answers true on Enter and on the confirm button, with the default texts", async () => {
    const { result } = renderHook(() => useConfirm(), { wrapper });
    let answer!: Promise<boolean>;
    act(() => void (answer = result.current.confirm({ message: "Go?" })));
    expect(screen.getByText("Cancel")).toBeTruthy();
    act(() => void fireEvent.keyDown(window, { key: "Enter" }));
    await expect(answer).resolves.toBe(true);
    act(() => void (answer = result.current.confirm({ message: "Again?" })));
    fireEvent.click(screen.getAllByText("Confirm").at(-1)!);
    await expect(answer).resolves.toBe(true);
  });
});
