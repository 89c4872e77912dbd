// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { initI18n } from "../i18n/i18n";
import { setLanguage } from "../i18n";
import { dateToText, textToDate } from "../format/dateText";
import { DateField } from "./DateField";

beforeAll(() => initI18n("pl"));
afterEach(async () => {
  cleanup();
  await act(() => setLanguage("pl"));
});

describe("dates as the interface language writes them", () => {
  it.each([
    ["pl", "2026-05-01", "01.05.2026"],
    ["de", "2026-12-31", "31.12.2026"],
    ["en", "2026-05-01", "01/05/2026"],
    ["pl", "", ""],
    ["pl", "2026-02-30", ""],
  ])("in %s, %j is shown as %j", (language, iso, text) => {
    expect(dateToText(iso, language)).toBe(text);
  });

  it.each([
    ["pl", "1.5.2026", "2026-05-01"],
    ["pl", " 01.05.2026 ", "2026-05-01"],
    ["de", "31.12.2026", "2026-12-31"],
    ["en", "1/5/2026", "2026-05-01"],
    ["en", "05/13/2026", null],
    ["pl", "", ""],
    ["pl", "29.02.2025", null],
    ["pl", "1.5.26", null],
    ["pl", "2026-05-01", null],
    ["pl", "1.5", null],
    ["pl", "a.b.cdef", null],
  ])("in %s, typing %j gives %j", (language, typed, iso) => {
    expect(textToDate(typed, language)).toBe(iso);
  });
});

function Holder({ start = "" }: { start?: string }) {
  const [value, setValue] = useState(start);
  return (
    <>
      <DateField name="from" label="Od dnia" value={value} onChange={setValue} />
      <output data-testid="value">{value}</output>
      <button type="button" onClick={() => setValue("")}>clear</button>
    </>
  );
}

describe("date field", () => {
  const field = () => screen.getByLabelText("Od dnia") as HTMLInputElement;
  const value = () => screen.getByTestId("value").textContent;

  it("shows the language's form with its pattern, takes a whole typed date and keeps a wrong one marked as typed", async () => {
    render(<Holder start="2026-05-01" />);
    expect([field().value, field().placeholder]).toEqual(["01.05.2026", "dd.mm.rrrr"]);
    fireEvent.change(field(), { target: { value: "3.6.2026" } });
    expect([field().value, value(), field().getAttribute("aria-invalid")]).toEqual(["3.6.2026", "2026-06-03", null]);
    fireEvent.change(field(), { target: { value: "31.6.2026" } });
    expect([field().value, value(), field().getAttribute("aria-invalid")]).toEqual(["31.6.2026", "2026-06-03", "true"]);
    fireEvent.change(field(), { target: { value: "" } });
    expect([field().value, value()]).toEqual(["", ""]);
  });

  it("writes the date anew when the language changes, and empties when the value is cleared", async () => {
    render(<Holder start="2026-05-01" />);
    await act(() => setLanguage("en"));
    expect([field().value, field().placeholder]).toEqual(["01/05/2026", "dd/mm/yyyy"]);
    fireEvent.click(screen.getByText("clear"));
    expect(field().value).toBe("");
  });
});
