// One row of the table and its cells. A row is drawn again only when what it shows changes (its
// row object, the columns, its selection, focus or open editor): a keystroke in a page's search
// box, which re-renders the page while the list is read, leaves its fifty rows alone.
import { memo, type HTMLAttributes, type ReactNode, type RefObject } from "react";
import { MISSING, formatDateTime } from "../format";
import { CellEditor } from "./CellEditor";
import type { EditTarget } from "./cellEditing";
import type { Column, DataTableProps } from "./types";
import type { CellEditing } from "./useCellEditing";

// The column of row buttons (edit, delete...) by its key: it stays in view while a wide table scrolls sideways.
export const ACTIONS_KEY = "actions";

/** A raw field as text; "—" when it is missing or no finite number. */
export function defaultFormatValue(value: unknown, language?: string): ReactNode {
  if (value === null || value === undefined || value === "") return MISSING;
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : MISSING;
  if (value instanceof Date) return formatDateTime(value, language);
  return typeof value === "object" ? JSON.stringify(value) : String(value);
}

/** What a row reports to its table; one object for the table's lifetime, so it never draws a row again. */
export interface RowEvents<R> {
  click(row: R): void;
  focus(index: number): void;
  toggle(id: string): void;
  openEditor(target: EditTarget): void;
}

export interface TableRowProps<R> {
  row: R;
  /** Its place among the shown rows. */
  index: number;
  id: string;
  columns: Column<R>[];
  selectable: boolean;
  selected: boolean;
  focused: boolean;
  /** The row Tab reaches in the table. */
  tabbable: boolean;
  /** The virtual list's class of the row, and the page's (`rowClassName`). */
  virtualClass?: string;
  pageClass?: string;
  /** The page's own attributes of the row (`rowProps`). */
  extra?: HTMLAttributes<HTMLTableRowElement> & Record<string, unknown>;
  /** The table's editor, for the row whose cell it edits only. */
  editor: CellEditing | null;
  isEditable(column: Column<R>): boolean;
  formatValue?: DataTableProps<R>["formatValue"];
  language: string;
  selectLabel: string;
  events: RowEvents<R>;
  /** The drawn rows by index, and the index waiting for the focus until its row is drawn. */
  rowEls: RefObject<Map<number, HTMLTableRowElement>>;
  pendingFocus: RefObject<number>;
  measure?: (el: Element | null) => void;
}

function TableRowView<R extends object>(props: TableRowProps<R>) {
  const { row, index, id, columns, editor, events } = props;
  const classes = [props.virtualClass, props.selected && "row-selected", props.focused && "row-focused", props.pageClass].filter(Boolean);
  const cell = (column: Column<R>) => {
    const editable = props.isEditable(column);
    const editingHere = editor?.editing?.key === column.key;
    const classes = [column.className, column.key === ACTIONS_KEY && "table-actions-cell", editable && "cell-editable", editingHere && "cell-editing"].filter(Boolean);
    const value = (row as Record<string, unknown>)[column.key];
    return (
      <td
        key={column.key}
        className={classes.join(" ") || undefined}
        onDoubleClick={editable ? () => events.openEditor({ rowIndex: index, key: column.key }) : undefined}
      >
        {editingHere && editor ? (
          <CellEditor column={column} edit={editor} />
        ) : column.render ? (
          column.render(row)
        ) : (
          props.formatValue ? props.formatValue(value, column.key, row) : defaultFormatValue(value, props.language)
        )}
      </td>
    );
  };
  return (
    <tr
      {...props.extra}
      data-index={index}
      ref={(el) => {
        if (el) props.rowEls.current.set(index, el);
        else props.rowEls.current.delete(index);
        if (el && props.pendingFocus.current === index) {
          props.pendingFocus.current = -1;
          el.focus();
        }
        props.measure?.(el);
      }}
      tabIndex={props.tabbable ? 0 : -1}
      className={classes.join(" ") || undefined}
      onClick={() => events.click(row)}
      onFocus={(e) => e.target === e.currentTarget && events.focus(index)}
    >
      {props.selectable && (
        <td className="table-select-cell" onClick={(e) => e.stopPropagation()}>
          <input type="checkbox" aria-label={props.selectLabel} checked={props.selected} onChange={() => events.toggle(id)} />
        </td>
      )}
      {columns.map(cell)}
    </tr>
  );
}

const sameAttributes = (a: object | undefined, b: object | undefined) => {
  if (a === b) return true;
  if (!a || !b) return false;
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((k) => Object.is((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]));
};

// The page's `rowProps` makes a new object for every row on every render: its attributes are compared instead.
function sameRow<R>(a: TableRowProps<R>, b: TableRowProps<R>) {
  const keys = Object.keys(b) as (keyof TableRowProps<R>)[];
  return keys.length === Object.keys(a).length && keys.every((k) => (k === "extra" ? sameAttributes(a.extra, b.extra) : Object.is(a[k], b[k])));
}

export const TableRow = memo(TableRowView, sameRow) as <R extends object>(props: TableRowProps<R> & { key?: string }) => ReactNode;
