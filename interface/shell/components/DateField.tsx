// A calendar date typed and shown in the interface language, whatever the web
// view's own locale would make of a date input. The value is "YYYY-MM-DD" or "".
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { dateToText, textToDate } from "../format/dateText";

export interface DateFieldProps {
  /** "YYYY-MM-DD", or "" for no date. */
  value: string;
  /** Called with each date typed in full, and with "" when the field is cleared. */
  onChange(value: string): void;
  label: string;
  name?: string;
}

export function DateField({ value, onChange, label, name }: DateFieldProps) {
  const { t, i18n } = useTranslation();
  const language = i18n.language;
  const [text, setText] = useState(() => dateToText(value, language));
  const shown = useRef({ value, language });
  useEffect(() => {
    const before = shown.current;
    shown.current = { value, language };
    if (before.language !== language) {
      // A whole date is written anew in the new language; a date still being typed stays as typed.
      setText((typed) => (typed.trim() === "" || textToDate(typed, before.language) !== null ? dateToText(value, language) : typed));
    } else {
      // A value set from outside replaces the text; the echo of what is being typed leaves it as typed.
      setText((typed) => (textToDate(typed, language) === value ? typed : dateToText(value, language)));
    }
  }, [value, language]);
  const read = textToDate(text, language);
  return (
    <label className="date-field">
      <span>{label}</span>
      <input
        type="text"
        inputMode="numeric"
        name={name}
        placeholder={t("common.datePattern")}
        value={text}
        aria-invalid={read === null || undefined}
        onChange={(e) => {
          setText(e.target.value);
          const date = textToDate(e.target.value, language);
          if (date !== null && date !== value) onChange(date);
        }}
      />
    </label>
  );
}
