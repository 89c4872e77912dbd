import { useCallback, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../notices/ToastProvider";
import { convertEditorText, editorKind, fieldText, nextEditTarget, type EditTarget } from "./cellEditing";
import type { Column, DataTableProps } from "./types";

const NOTICE_MS = 5_000;

export interface Editing extends EditTarget {
  text: string;
}

interface Options<R> {
  columns: Column<R>[];
  shown: R[];
  identity: (row: R, shownIndex: number) => string;
  props: Pick<DataTableProps<R>, "editable" | "editableColumns" | "onInlineEdit" | "onCellEdit">;
}

export function useCellEditing<R extends object>({ columns, shown, identity, props }: Options<R>) {
  const { t } = useTranslation();
  const toast = useToast();
  const [editing, setEditing] = useState<Editing | null>(null);
  const [saving, setSaving] = useState(false);
  // The open editor as the event handlers see it; cleared the moment a save starts,
  // so the blur that follows Enter or Tab does not save twice.
  const current = useRef<Editing | null>(null);
  const savingRef = useRef(false);

  const canEdit = Boolean(props.onInlineEdit || props.onCellEdit);
  const isEditable = useCallback(
    (column: Column<R>) =>
      canEdit && Boolean(column.inlineEditable || (props.editable && props.editableColumns?.includes(column.key))),
    [canEdit, props.editable, props.editableColumns],
  );
  const editableKeys = columns.filter(isEditable).map((c) => c.key);

  const show = (next: Editing | null) => {
    current.current = next;
    setEditing(next);
  };

  const open = (target: EditTarget) => {
    if (savingRef.current) return;
    const row = shown[target.rowIndex] as Record<string, unknown> | undefined;
    const column = columns.find((c) => c.key === target.key);
    if (!row || !column || !isEditable(column)) return;
    show({ ...target, text: fieldText(row[target.key]) });
  };

  const setText = (text: string) => {
    if (!current.current) return;
    show({ ...current.current, text });
  };

  const cancel = () => show(null);

  /** Saves `text` (the open editor's text by default); `then` is where Tab goes next. */
  const commit = async (how: "enter" | "tab" | "blur", text?: string) => {
    const open_ = current.current;
    if (!open_ || savingRef.current) return;
    const column = columns.find((c) => c.key === open_.key)!;
    const row = shown[open_.rowIndex];
    const kind = editorKind(column);
    const edited = text ?? open_.text;
    const old = fieldText((row as Record<string, unknown>)[open_.key]);
    const next = how === "tab" ? nextEditTarget(open_, editableKeys, shown.length) : null;
    const proceed = () => (next ? open(next) : show(null));
    if (kind !== "boolean" && edited === old) return proceed();
    const converted = convertEditorText(kind, edited);
    if (!converted.ok) {
      toast.error(t("table.invalidNumber"), NOTICE_MS);
      if (how === "blur") show(null);
      return;
    }
    if (props.onCellEdit) {
      current.current = null;
      savingRef.current = true;
      setSaving(true);
      try {
        await props.onCellEdit(identity(row, open_.rowIndex), open_.key, converted.value);
        savingRef.current = false;
        proceed();
      } catch (error) {
        const message = error instanceof Error && error.message ? error.message : t("common.errorNoReason");
        toast.error(message, NOTICE_MS);
        show(null);
      } finally {
        savingRef.current = false;
        setSaving(false);
      }
      return;
    }
    props.onInlineEdit?.(row, open_.key, converted.value);
    proceed();
  };

  return { editing, saving, isEditable, open, setText, cancel, commit };
}

export type CellEditing = ReturnType<typeof useCellEditing>;
