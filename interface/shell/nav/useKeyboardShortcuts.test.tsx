// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { useKeyboardShortcuts } from "./useKeyboardShortcuts";

function Page({ dialog }: { dialog: boolean }) {
  useKeyboardShortcuts();
  return (
    <>
      <input className="search-input" aria-label="page box" defaultValue="old" />
      {dialog && (
        <div role="dialog" aria-modal="true">
          <input aria-label="dialog field" autoFocus />
        </div>
      )}
    </>
  );
}

const press = (key: string) => window.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true }));

describe("the page search chord", () => {
  afterEach(cleanup);

  it.each([
    // [key, a modal dialog open, the field focused afterwards]
    ["k", false, "body"], // Ctrl+K is the global search's: the page box behind its dialog stays unfocused
    ["f", false, "page box"],
    ["f", true, "dialog field"], // a box behind an open dialog is out of reach
  ] as const)("Ctrl+%s (a dialog open: %s) focuses %s", (key, dialog, expected) => {
    const { getByLabelText } = render(
      <MemoryRouter>
        <Page dialog={dialog} />
      </MemoryRouter>,
    );
    if (dialog) getByLabelText("dialog field").focus();
    press(key);
    const focused = document.activeElement;
    expect(focused === document.body ? "body" : focused?.getAttribute("aria-label")).toBe(expected);
  });
});
