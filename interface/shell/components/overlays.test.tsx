// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { initI18n } from "../i18n/i18n";
import en from "../i18n/en.json";
import { Modal, MODAL_WIDTHS, type ModalSize } from "./Modal";
import { SidePanel } from "./SidePanel";

beforeAll(() => initI18n("en"));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("Modal", () => {
  it("draws nothing while closed", () => {
    render(<Modal open={false} title="T" onClose={() => {}}>body</Modal>);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each(Object.entries(MODAL_WIDTHS))("size %s is at most %i px wide", (size, width) => {
    render(<Modal open title="T" size={size as ModalSize} onClose={() => {}} />);
    expect(screen.getByRole("dialog").style.maxWidth).toBe(`${width}px`);
  });

  it("Escape and the close button close it; an overlay click does not; presses stop at the overlay", () => {
    const onClose = vi.fn();
    const pageHeard = vi.fn();
    document.addEventListener("mousedown", pageHeard);
    render(<Modal open title="Edit" onClose={onClose}>body</Modal>);
    const overlay = document.querySelector(".modal-overlay")!;
    fireEvent.mouseDown(overlay);
    fireEvent.click(overlay);
    expect(onClose).not.toHaveBeenCalled();
    expect(pageHeard).not.toHaveBeenCalled();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(2);
    document.removeEventListener("mousedown", pageHeard);
  });

  it("without onSubmit, Enter submits nothing, not even a page form around it", () => {
    const pageSubmit = vi.fn((e: { preventDefault(): void }) => e.preventDefault());
    render(
      <form onSubmit={pageSubmit}>
        <Modal open title="T" onClose={() => {}}>
          <input aria-label="name" />
        </Modal>
      </form>,
    );
    expect(screen.getByLabelText("name").closest("form")).toBeNull();
  });

  it("with onSubmit, body and footer are one form; submitting calls it and stays open", () => {
    const onSubmit = vi.fn();
    function Page() {
      const [open] = useState(true);
      return (
        <Modal open={open} title="T" onClose={() => {}} onSubmit={onSubmit} footer={<button type="submit">Save</button>}>
          <input aria-label="name" />
        </Modal>
      );
    }
    render(<Page />);
    const form = screen.getByLabelText("name").closest("form")!;
    expect(form.contains(screen.getByRole("button", { name: "Save" }))).toBe(true);
    fireEvent.submit(form);
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onSubmit).toHaveBeenCalledTimes(2);
    expect(screen.getByRole("dialog")).toBeTruthy();
  });
});

describe("SidePanel", () => {
  function Page({ outside, onClose }: { outside: boolean; onClose?: () => void }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" onMouseDown={() => setOpen(true)}>open</button>
        <p>page text</p>
        <SidePanel isOpen={open} title="Details" width="30%" accent="red" dismissOnOutsideClick={outside}
          onClose={() => { onClose?.(); setOpen(false); }}>
          <button type="button">inside</button>
        </SidePanel>
      </>
    );
  }
  const panel = () => document.querySelector("aside.side-panel") as HTMLElement;
  const isOpen = () => panel().classList.contains("side-panel--open");

  it("the press that opened it does not close it; a later press outside does, inside does not", () => {
    vi.useFakeTimers();
    render(<Page outside />);
    fireEvent.mouseDown(screen.getByText("open"));
    expect(isOpen()).toBe(true);
    act(() => vi.advanceTimersByTime(49));
    fireEvent.mouseDown(screen.getByText("page text"));
    expect(isOpen()).toBe(true); // listener not yet attached
    act(() => vi.advanceTimersByTime(1));
    fireEvent.mouseDown(screen.getByText("inside"));
    expect(isOpen()).toBe(true);
    fireEvent.mouseDown(screen.getByText("page text"));
    expect(isOpen()).toBe(false);
  });

  it("without outside dismissal only Escape and the close button close it", () => {
    vi.useFakeTimers();
    render(<Page outside={false} />);
    fireEvent.mouseDown(screen.getByText("open"));
    act(() => vi.advanceTimersByTime(500));
    fireEvent.mouseDown(screen.getByText("page text"));
    expect(isOpen()).toBe(true);
    expect(screen.getByRole("complementary", { name: "Details" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(isOpen()).toBe(false);
    fireEvent.mouseDown(screen.getByText("open"));
    fireEvent.click(screen.getByRole("button", { name: en.common.closePanel }));
    expect(isOpen()).toBe(false);
  });

  it("stays in the page while closed, ignores Escape then, and passes width and accent", () => {
    const onClose = vi.fn();
    render(<Page outside onClose={onClose} />);
    expect(panel()).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
    expect(panel().style.getPropertyValue("--side-panel-width")).toBe("30%");
    expect(panel().style.getPropertyValue("--side-panel-accent")).toBe("red");
  });
});
