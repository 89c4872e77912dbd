// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { initI18n } from "../i18n/i18n";
import en from "../i18n/en.json";
import de from "../i18n/de.json";
import { Modal } from "./Modal";

afterEach(() => {
  cleanup();
  initI18n("en");
});

function Dialog({ onSubmit }: { onSubmit(): void }) {
  return (
    <Modal open title="Add" onClose={() => {}} onSubmit={onSubmit} footer={<button type="submit">Save</button>}>
      <label>Name<input name="name" required /></label>
      <label>Pieces<input name="pieces" type="number" min={1} step={1} defaultValue="0" /></label>
      <input name="mail" type="email" aria-label="Mail" defaultValue="not-an-address" />
    </Modal>
  );
}

const reasonOf = (name: string) => document.getElementById(screen.getByLabelText(new RegExp(`^${name}`)).getAttribute("aria-describedby") ?? "")?.textContent;

describe("the browser's checks in a dialog", () => {
  it("stop the save and show each reason beside its field in the interface's language, until the field is changed", async () => {
    const i18n = initI18n("en");
    const onSubmit = vi.fn();
    render(<Dialog onSubmit={onSubmit} />);
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onSubmit).not.toHaveBeenCalled();
    expect(reasonOf("Name")).toBe(en.common.check.valueMissing);
    expect(reasonOf("Pieces")).toBe("Enter at least 1");
    expect(reasonOf("Mail")).toBe(en.common.check.email);
    expect(screen.getByLabelText(/^Name/).getAttribute("aria-invalid")).toBe("true");
    expect(document.activeElement).toBe(screen.getByLabelText(/^Name/));
    await act(() => i18n.changeLanguage("de"));
    expect(reasonOf("Name")).toBe(de.common.check.valueMissing);
    fireEvent.input(screen.getByLabelText(/^Name/), { target: { value: "Vase" } });
    expect(screen.getByLabelText(/^Name/).hasAttribute("aria-invalid")).toBe(false);
    expect(screen.getAllByRole("alert")).toHaveLength(2);
  });
});
