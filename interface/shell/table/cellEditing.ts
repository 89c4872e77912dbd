import type { Column, EditorKind, Option, Row } from "./types";

export interface EditTarget {
  rowIndex: number;
  key: string;
}

export function editorKind(column: Column<never> | Column<Row>): EditorKind {
  const inline = column.inlineEditable;
  if (inline && typeof inline === "object") return inline.type;
  if (column.meta?.options) return "select";
  return "text";
}

export function editorOptions(column: Column<never> | Column<Row>): Option[] {
  const inline = column.inlineEditable;
  if (inline && typeof inline === "object" && inline.options) return inline.options;
  return column.meta?.options ?? [];
}

/** The editor's text of a field: empty for none. */
export const fieldText = (value: unknown): string => (value === null || value === undefined ? "" : String(value));

export type Converted = { ok: true; value: unknown } | { ok: false };

/** Editor text to the saved value; a number field that does not read as a number is refused. */
export function convertEditorText(kind: EditorKind, text: string): Converted {
  if (kind === "boolean") return { ok: true, value: text === "true" || text === "1" };
  if (kind === "number") {
    const trimmed = text.trim();
    if (trimmed === "") return { ok: true, value: null };
    const n = Number(trimmed.replace(",", "."));
    return Number.isFinite(n) ? { ok: true, value: n } : { ok: false };
  }
  return { ok: true, value: text };
}

/**
 * Where Tab goes from `from`: the next editable column of the same row, else the
 * first editable column of the next row; null after the last row.
 */
export function nextEditTarget(from: EditTarget, editableKeys: readonly string[], rowCount: number): EditTarget | null {
  if (editableKeys.length === 0) return null;
  const at = editableKeys.indexOf(from.key);
  if (at >= 0 && at + 1 < editableKeys.length) return { rowIndex: from.rowIndex, key: editableKeys[at + 1] };
  if (from.rowIndex + 1 >= rowCount) return null;
  return { rowIndex: from.rowIndex + 1, key: editableKeys[0] };
}
