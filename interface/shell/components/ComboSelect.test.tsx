// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { ComboSelect } from "./ComboSelect";

afterEach(cleanup);

const OPTIONS = ["PLA", "PLA+", "PETG", "ABS", "Silk PLA"];
let reported: string[] = [];

function Field({ initial = "" }: { initial?: string }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <p>outside</p>
      <ComboSelect value={value} options={OPTIONS} placeholder="Material"
        onChange={(v) => { reported.push(v); setValue(v); }} />
    </>
  );
}
const input = () => screen.getByRole("combobox") as HTMLInputElement;
const shown = () => screen.queryAllByRole("option").map((o) => o.textContent);

describe("ComboSelect", () => {
  it.each([
    ["", OPTIONS],
    ["pla", ["PLA", "PLA+", "Silk PLA"]], // ignoring case, anywhere in the text
    ["PET", ["PETG"]],
  ])("focus with value %j lists %j", (initial, expected) => {
    reported = [];
    render(<Field initial={initial} />);
    fireEvent.focus(input());
    expect(shown()).toEqual(expected);
  });

  it("typing filters, reports every text at once and accepts text that is no option", () => {
    reported = [];
    render(<Field />);
    fireEvent.focus(input());
    fireEvent.change(input(), { target: { value: "ab" } });
    expect(shown()).toEqual(["ABS"]);
    fireEvent.change(input(), { target: { value: "Nylon" } });
    expect(shown()).toEqual([]);
    expect(reported).toEqual(["ab", "Nylon"]);
    expect(input().value).toBe("Nylon");
  });

  it("a press on an option chooses it, marks it next time and closes the list", () => {
    reported = [];
    render(<Field />);
    fireEvent.focus(input());
    fireEvent.change(input(), { target: { value: "silk" } });
    fireEvent.mouseDown(screen.getByRole("option", { name: "Silk PLA" }));
    expect(input().value).toBe("Silk PLA");
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.focus(input());
    expect(screen.getByRole("option", { name: "Silk PLA" }).getAttribute("aria-selected")).toBe("true");
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(input(), { key: "Escape" })],
    ["Tab", () => fireEvent.keyDown(input(), { key: "Tab" })],
    ["a press outside", () => fireEvent.mouseDown(screen.getByText("outside"))],
  ])("%s closes the list", (_name, close) => {
    render(<Field />);
    fireEvent.focus(input());
    fireEvent.change(input(), { target: { value: "P" } });
    expect(screen.getByRole("listbox")).toBeTruthy();
    close();
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(input().getAttribute("aria-expanded")).toBe("false");
  });

  it("after Escape the filter is cleared: the list follows the value again", () => {
    render(<Field initial="PETG" />);
    fireEvent.focus(input());
    fireEvent.keyDown(input(), { key: "Escape" });
    fireEvent.change(input(), { target: { value: "PETG" } });
    fireEvent.keyDown(input(), { key: "Escape" });
    fireEvent.focus(input());
    expect(shown()).toEqual(["PETG"]);
  });
});
