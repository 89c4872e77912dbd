// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { initI18n } from "../i18n/i18n";
import en from "../i18n/en.json";
import de from "../i18n/de.json";
import { FieldError } from "./fieldError";
import { useFieldErrors } from "./useFieldErrors";

afterEach(() => {
  cleanup();
  initI18n("en");
});

function Form({ failure }: { failure: unknown }) {
  const fields = useFieldErrors();
  return (
    <form>
      <label>Name<input name="name" {...fields.input("name")} /></label>
      {fields.message("name")}
      <button type="button" onClick={() => fields.take(failure)}>save</button>
      <output>{fields.field ?? "none"}</output>
    </form>
  );
}

describe("a refusal beside its field", () => {
  it("marks the field, describes it by the reason, focuses it, reads the reason in the language of the moment, until the field is changed", async () => {
    const i18n = initI18n("en");
    render(<Form failure={new FieldError("name", "common.error")} />);
    fireEvent.click(screen.getByText("save"));
    const input = screen.getByLabelText("Name");
    expect(input.getAttribute("aria-invalid")).toBe("true");
    expect(document.getElementById(input.getAttribute("aria-describedby")!)?.textContent).toBe(en.common.error);
    expect(document.activeElement).toBe(input);
    await act(() => i18n.changeLanguage("de"));
    expect(screen.getByRole("alert").textContent).toBe(de.common.error);
    fireEvent.input(input, { target: { value: "Vase" } });
    expect(input.hasAttribute("aria-invalid")).toBe(false);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("leaves a failure of a field the form does not show to the caller", () => {
    initI18n("en");
    render(<Form failure={new FieldError("price", "common.error")} />);
    fireEvent.click(screen.getByText("save"));
    expect(screen.getByRole("status").textContent).toBe("none");
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
