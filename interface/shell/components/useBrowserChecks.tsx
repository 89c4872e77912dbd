// A form keeps the browser's own checks (required, min, max, step, the type of
// an e-mail or address field), which stop the submit, but the browser's bubble
// speaks the browser's language and is gone at the next click. The reason is
// shown beside the field instead, in the interface's language, like the kit's
// other field messages, until the field is changed.
import { useCallback, useRef, useState, type FormEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";

type Checked = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

interface Shown {
  field: Checked;
  box: HTMLElement;
}

let counter = 0;

/** The dictionary key and values of the first check `field` fails, or null when it passes. */
export function browserCheckReason(field: Checked, language: string): { key: string; values: Record<string, string> } | null {
  const v = field.validity;
  const number = (text: string) => (text !== "" && Number.isFinite(Number(text)) ? Number(text).toLocaleString(language) : text);
  const attr = (name: string) => number(field.getAttribute(name) ?? "");
  if (v.valid) return null;
  if (v.badInput) return { key: "common.check.badInput", values: {} };
  if (v.valueMissing) return { key: "common.check.valueMissing", values: {} };
  if (v.rangeUnderflow) return { key: "common.check.rangeUnderflow", values: { min: attr("min") } };
  if (v.rangeOverflow) return { key: "common.check.rangeOverflow", values: { max: attr("max") } };
  if (v.stepMismatch) return { key: "common.check.stepMismatch", values: { step: attr("step") } };
  if (v.tooShort) return { key: "common.check.tooShort", values: { min: attr("minlength") } };
  if (v.typeMismatch) return { key: field.getAttribute("type") === "email" ? "common.check.email" : "common.check.address", values: {} };
  return { key: "common.check.pattern", values: {} };
}

export function useBrowserChecks(): {
  /** For the form: `onInvalidCapture` and `onInputCapture`/`onChangeCapture`. */
  handlers: { onInvalidCapture(event: FormEvent): void; onInputCapture(event: FormEvent): void; onChangeCapture(event: FormEvent): void };
  /** The reasons, drawn beside their fields. */
  messages: ReactNode;
  /** Drops every reason (the form is gone or starts anew). */
  clear(): void;
} {
  const { t, i18n } = useTranslation();
  // The boxes are the page's own elements beside the fields; a render only draws the texts into them.
  const shown = useRef<Shown[]>([]);
  const [, redraw] = useState(0);

  const drop = useCallback((entry: Shown) => {
    entry.box.remove();
    entry.field.removeAttribute("aria-invalid");
    if (entry.field.getAttribute("aria-describedby") === entry.box.id) entry.field.removeAttribute("aria-describedby");
    shown.current = shown.current.filter((s) => s !== entry);
  }, []);

  const onInvalidCapture = useCallback((event: FormEvent) => {
    const field = event.target as Checked;
    event.preventDefault(); // no bubble of the browser's own
    if (shown.current.some((s) => s.field === field)) return;
    const box = document.createElement("span");
    box.className = "field-error";
    box.setAttribute("role", "alert");
    box.id = `browser-check-${++counter}`;
    // Where the kit's messages go: at the end of the field's label, else right after the field.
    const label = field.closest("label");
    if (label) label.appendChild(box);
    else field.insertAdjacentElement("afterend", box);
    field.setAttribute("aria-invalid", "true");
    field.setAttribute("aria-describedby", box.id);
    if (shown.current.length === 0) field.focus();
    shown.current = [...shown.current, { field, box }];
    redraw((n) => n + 1);
  }, []);

  const onEdited = useCallback((event: FormEvent) => {
    const entry = shown.current.find((s) => s.field === event.target);
    if (!entry) return;
    drop(entry);
    redraw((n) => n + 1);
  }, [drop]);

  const clear = useCallback(() => {
    if (shown.current.length === 0) return;
    [...shown.current].forEach(drop);
    redraw((n) => n + 1);
  }, [drop]);

  const messages = shown.current.map(({ field, box }) => {
    const reason = browserCheckReason(field, i18n.language);
    return reason ? createPortal(t(reason.key, reason.values), box, box.id) : null;
  });
  return { handlers: { onInvalidCapture, onInputCapture: onEdited, onChangeCapture: onEdited }, messages, clear };
}
