// @vitest-environment jsdom
// A dialog's first frame shows what it was opened on, never the state it was left in.
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { useState } from "react";
import { useOpening } from "./useOpening";

const drawn: string[] = [];

function Field({ value }: { value: string }) {
  drawn.push(value);
  return <input readOnly value={value} />;
}

function Dialog({ open, subject }: { open: boolean; subject: string | null }) {
  const [form, setForm] = useState("blank");
  useOpening(open, subject, (s) => setForm(s ?? "blank"));
  return open ? <Field value={form} /> : null;
}

afterEach(() => {
  cleanup();
  drawn.length = 0;
});

describe("a dialog reset as it opens", () => {
  it("draws only what each opening is for", () => {
    const view = render(<Dialog open={false} subject={null} />);
    const steps: [boolean, string | null, string[]][] = [
      [true, "Anna", ["Anna"]],
      [true, "Bartek", ["Bartek"]],
      [false, "Bartek", []],
      [true, null, ["blank"]],
      [false, null, []],
      [true, "Bartek", ["Bartek"]],
    ];
    for (const [open, subject, expected] of steps) {
      drawn.length = 0;
      view.rerender(<Dialog open={open} subject={subject} />);
      expect(drawn, `${open ? "open" : "closed"} on ${subject}`).toEqual(expected);
    }
  });

  it("keeps what was typed while it stays open on the same subject", () => {
    let type: (value: string) => void = () => undefined;
    function Typed({ subject }: { subject: string }) {
      const [form, setForm] = useState("");
      type = setForm;
      useOpening(true, subject, setForm);
      return <Field value={form} />;
    }
    const view = render(<Typed subject="Anna" />);
    drawn.length = 0;
    act(() => type("Anna Nowak"));
    view.rerender(<Typed subject="Anna" />);
    expect(drawn.at(-1)).toBe("Anna Nowak");
  });
});
