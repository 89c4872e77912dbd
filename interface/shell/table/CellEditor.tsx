import { useEffect, useRef, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { editorKind, editorOptions } from "./cellEditing";
import type { Column } from "./types";
import type { CellEditing } from "./useCellEditing";

interface Props<R> {
  column: Column<R>;
  edit: CellEditing;
}

export function CellEditor<R>({ column, edit }: Props<R>) {
  const { t } = useTranslation();
  const ref = useRef<HTMLInputElement & HTMLSelectElement>(null);
  const kind = editorKind(column);
  const text = edit.editing?.text ?? "";
  const label = `${typeof column.header === "string" ? column.header : column.key} – ${t("common.edit")}`;

  useEffect(() => {
    ref.current?.focus();
    if (ref.current && "select" in ref.current && typeof ref.current.select === "function") ref.current.select();
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    // The row's own keys (Enter, Space, Delete, arrows) stay with the editor.
    event.stopPropagation();
    if (event.key === "Enter") {
      event.preventDefault();
      void edit.commit("enter");
    } else if (event.key === "Escape") {
      event.preventDefault();
      edit.cancel();
    } else if (event.key === "Tab") {
      event.preventDefault();
      void edit.commit("tab");
    }
  };
  const common = { ref, "aria-label": label, onKeyDown, onBlur: () => void edit.commit("blur"), className: "cell-editor" };

  if (kind === "boolean") {
    const checked = text === "true" || text === "1";
    return (
      <input
        {...common}
        type="checkbox"
        checked={checked}
        onChange={(e) => void edit.commit("enter", String(e.target.checked))}
        onBlur={() => edit.cancel()}
      />
    );
  }
  if (kind === "select") {
    return (
      <select {...common} value={text} onChange={(e) => edit.setText(e.target.value)}>
        {editorOptions(column).map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    );
  }
  return (
    <input
      {...common}
      type={kind === "number" ? "number" : "text"}
      value={text}
      onChange={(e) => edit.setText(e.target.value)}
    />
  );
}
