import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { ChevronDown, ChevronUp } from "lucide-react";
import { MISSING, formatDateTime } from "../format";
import { useToast } from "../notices/ToastProvider";
import { CellEditor } from "./CellEditor";
import { TableBody } from "./TableBody";
import { SelectionBar } from "./SelectionBar";
import { TablePager } from "./TablePager";
import { allSelected, toggleAll, toggleOne } from "./selection";
import { pageCount, sortedPositions } from "./sortRows";
import type { Column, DataTableProps, Row, SortDirection } from "./types";
import { useCellEditing } from "./useCellEditing";
import "./table.css";

const NOTICE_MS = 5_000;
const IGNORED_TARGETS = new Set(["INPUT", "TEXTAREA", "SELECT"]);
// The column of row buttons (edit, delete...) by its key: it stays in view while a wide table scrolls sideways.
const ACTIONS_KEY = "actions";

/** A raw field as text; "—" when it is missing or no finite number. */
export function defaultFormatValue(value: unknown, language?: string): ReactNode {
  if (value === null || value === undefined || value === "") return MISSING;
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : MISSING;
  if (value instanceof Date) return formatDateTime(value, language);
  return typeof value === "object" ? JSON.stringify(value) : String(value);
}

export function DataTable<R extends object = Row>(props: DataTableProps<R>) {
  const { columns, rows, selectable = false, serverPagination } = props;
  const pageSize = props.pageSize ?? 50;
  const maxSelection = props.maxSelection ?? 500;
  const threshold = props.virtualizeThreshold ?? 200;
  const rowHeight = props.estimatedRowHeight ?? 44;
  const { t, i18n } = useTranslation();
  const toast = useToast();

  const [localKey, setLocalKey] = useState<string | null>(null);
  const [localDirection, setLocalDirection] = useState<SortDirection>("asc");
  // A list sorted by its query shows the order it was read in; the loaded rows are not sorted again.
  const serverSort = serverPagination?.sort;
  const sortKey = serverSort ? (serverSort.by?.key ?? null) : localKey;
  const direction = serverSort ? (serverSort.by?.direction ?? "asc") : localDirection;
  const canSort = (column: Column<R>) => column.sortable !== false && (!serverSort || serverSort.keys.includes(column.key));
  const [pageIndex, setPageIndex] = useState(0);
  const [selected, setSelected] = useState<Set<string>>(() => new Set());
  const [focused, setFocused] = useState(-1);
  // Held as state, not a ref: the virtual list must be drawn again once its scroll area exists,
  // or it would never hear that area scroll (its rows keep the estimated height, so nothing
  // else draws it again).
  const [scrollArea, setScrollArea] = useState<HTMLDivElement | null>(null);
  const rowEls = useRef(new Map<number, HTMLTableRowElement>());

  // The sorted order as positions in the page's list (none while unsorted): a row's identity
  // and its index for the page's callbacks come from its position, found per drawn row, so a
  // long list is not walked before its first rows are drawn.
  const order = useMemo(() => {
    if (serverSort) return null;
    const column = columns.find((c) => c.key === sortKey);
    if (!column) return null;
    const value = column.sortValue ?? ((row: R) => (row as Record<string, unknown>)[column.key]);
    return sortedPositions(rows, value, direction, i18n.language);
  }, [serverSort, rows, columns, sortKey, direction, i18n.language]);

  const clientPages = pageCount(rows.length, pageSize);
  const page = serverPagination ? 0 : Math.max(0, Math.min(pageIndex, clientPages - 1));
  const first = serverPagination ? 0 : page * pageSize;
  const positionAt = (shownIndex: number) => (order ? order[first + shownIndex] : first + shownIndex);
  // Kept across renders: a long list is not copied again on every scroll frame.
  const shown = useMemo(() => {
    const end = serverPagination ? rows.length : Math.min(rows.length, first + pageSize);
    if (order) return order.slice(first, end).map((p) => rows[p]);
    return first === 0 && end === rows.length ? rows : rows.slice(first, end);
  }, [serverPagination, rows, order, first, pageSize]);
  const identity = (row: R, shownIndex: number) => {
    const at = positionAt(shownIndex);
    return props.rowKey ? props.rowKey(row, at) : String(at);
  };
  // Only the selection's header box needs every shown identity at once.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const shownIds = useMemo(() => (selectable ? shown.map(identity) : []), [selectable, shown, order, first, props.rowKey]);
  const virtual = shown.length > threshold;

  const edit = useCellEditing({ columns, shown, identity, props });

  useEffect(() => setFocused(-1), [page, serverPagination?.page, sortKey, direction, rows.length]);
  // In a virtual list the row moved to may not be drawn yet; it takes the focus once it is.
  const pendingFocus = useRef(-1);
  useEffect(() => {
    if (focused < 0) return;
    const el = rowEls.current.get(focused);
    if (el) el.focus();
    pendingFocus.current = el ? -1 : focused;
  }, [focused]);

  const changeSelection = (next: Set<string>, limited: boolean) => {
    if (limited) toast.error(t("bulk.maxSelectionReached", { max: maxSelection }), NOTICE_MS);
    if (next.size === selected.size && [...next].every((id) => selected.has(id))) return;
    setSelected(next);
    props.onSelectionChange?.([...next]);
  };

  // Text sorted by the query follows the interface's language: a switch reads the list again in the new one's order.
  useEffect(() => {
    const by = serverSort?.by;
    if (by && by.language !== i18n.language) serverSort.onChange({ ...by, language: i18n.language });
  }, [serverSort, i18n.language]);

  const sortBy = (column: Column<R>) => {
    if (!canSort(column)) return;
    const next: SortDirection = sortKey === column.key && direction === "asc" ? "desc" : "asc";
    if (serverSort) {
      serverSort.onChange({ key: column.key, direction: next, language: i18n.language });
      if (serverPagination.page !== 1) serverPagination.onPageChange(1);
      return;
    }
    setLocalKey(column.key);
    setLocalDirection(next);
    setPageIndex(0);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTableSectionElement>) => {
    const target = event.target as HTMLElement;
    if (IGNORED_TARGETS.has(target.tagName) || target.isContentEditable) return;
    const last = shown.length - 1;
    const moves: Record<string, () => number> = {
      ArrowDown: () => Math.min(last, focused + 1),
      ArrowUp: () => Math.max(0, focused - 1),
      Home: () => 0,
      End: () => last,
    };
    if (moves[event.key] && last >= 0) {
      event.preventDefault();
      setFocused(moves[event.key]());
      return;
    }
    const row = shown[focused];
    if (!row) return;
    if (event.key === "Enter") props.onRowClick?.(row);
    else if (event.key === " " && selectable) {
      event.preventDefault();
      const change = toggleOne(selected, identity(row, focused), maxSelection);
      changeSelection(change.next, change.limited);
    } else if (event.key === "Delete") props.onDelete?.(row);
  };

  const cell = (row: R, index: number, column: Column<R>) => {
    const editable = edit.isEditable(column);
    const editingHere = edit.editing?.rowIndex === index && edit.editing.key === column.key;
    const classes = [column.className, column.key === ACTIONS_KEY && "table-actions-cell", editable && "cell-editable", editingHere && "cell-editing"].filter(Boolean);
    const value = (row as Record<string, unknown>)[column.key];
    return (
      <td
        key={column.key}
        className={classes.join(" ") || undefined}
        onDoubleClick={editable ? () => edit.open({ rowIndex: index, key: column.key }) : undefined}
      >
        {editingHere ? (
          <CellEditor column={column} edit={edit} />
        ) : column.render ? (
          column.render(row)
        ) : (
          props.formatValue ? props.formatValue(value, column.key, row) : defaultFormatValue(value, i18n.language)
        )}
      </td>
    );
  };

  const renderRow = (index: number, virtualRow?: { className: string; measure: (el: Element | null) => void }) => {
    const row = shown[index];
    const at = positionAt(index);
    const id = props.rowKey ? props.rowKey(row, at) : String(at);
    const classes = [
      virtualRow?.className,
      selected.has(id) && "row-selected",
      focused === index && "row-focused",
      props.rowClassName?.(row, at),
    ].filter(Boolean);
    return (
      <tr
        key={id}
        {...props.rowProps?.(row, at)}
        data-index={index}
        ref={(el) => {
          if (el) rowEls.current.set(index, el);
          else rowEls.current.delete(index);
          if (el && pendingFocus.current === index) {
            pendingFocus.current = -1;
            el.focus();
          }
          virtualRow?.measure(el);
        }}
        tabIndex={focused === index || (focused < 0 && index === 0) ? 0 : -1}
        className={classes.join(" ") || undefined}
        onClick={() => props.onRowClick?.(row)}
        onFocus={(e) => e.target === e.currentTarget && setFocused(index)}
      >
        {selectable && (
          <td className="table-select-cell" onClick={(e) => e.stopPropagation()}>
            <input
              type="checkbox"
              aria-label={t("table.selectRow")}
              checked={selected.has(id)}
              onChange={() => {
                const change = toggleOne(selected, id, maxSelection);
                changeSelection(change.next, change.limited);
              }}
            />
          </td>
        )}
        {columns.map((column) => cell(row, index, column))}
      </tr>
    );
  };

  const pager = serverPagination ? (
    <TablePager
      page={serverPagination.page}
      pages={pageCount(serverPagination.total, serverPagination.pageSize)}
      total={serverPagination.total}
      onPage={serverPagination.onPageChange}
      pageSize={serverPagination.pageSize}
      onPageSizeChange={serverPagination.onPageSizeChange}
      more={serverPagination.more}
    />
  ) : (
    <TablePager page={page + 1} pages={clientPages} total={rows.length} onPage={(p) => setPageIndex(p - 1)} />
  );

  return (
    <div className="data-table-container">
      {selectable && selected.size > 0 && props.bulkActions && (
        <SelectionBar count={selected.size} actions={props.bulkActions} onClear={() => changeSelection(new Set(), false)} />
      )}
      <div
        ref={setScrollArea}
        className={virtual ? "data-table-scroll data-table-virtual" : "data-table-scroll"}
        style={virtual ? { height: props.virtualHeight ?? 600, overflow: "auto" } : undefined}
      >
        <table className="data-table">
          <thead>
            <tr>
              {selectable && (
                <th style={{ width: 36 }} className="table-select-cell">
                  <input
                    type="checkbox"
                    aria-label={t("table.selectAll")}
                    checked={allSelected(selected, shownIds)}
                    onChange={() => {
                      const change = toggleAll(selected, shownIds, maxSelection);
                      changeSelection(change.next, change.limited);
                    }}
                  />
                </th>
              )}
              {columns.map((column) => {
                const sortable = canSort(column);
                const active = sortKey === column.key;
                return (
                  <th
                    key={column.key}
                    style={column.width !== undefined ? { width: column.width } : undefined}
                    className={[column.className, column.key === ACTIONS_KEY && "table-actions-cell", sortable && "sortable"].filter(Boolean).join(" ") || undefined}
                    aria-sort={active ? (direction === "asc" ? "ascending" : "descending") : undefined}
                    onClick={sortable ? () => sortBy(column) : undefined}
                  >
                    {column.header}
                    {active && (direction === "asc" ? <ChevronUp size={14} aria-hidden="true" /> : <ChevronDown size={14} aria-hidden="true" />)}
                  </th>
                );
              })}
            </tr>
          </thead>
          <TableBody
            count={shown.length}
            virtual={virtual}
            scrollArea={scrollArea}
            estimatedRowHeight={rowHeight}
            viewportHeight={props.virtualHeight ?? 600}
            colSpan={columns.length + (selectable ? 1 : 0)}
            focusedIndex={focused}
            empty={props.empty ?? t("common.empty")}
            renderRow={renderRow}
            onKeyDown={onKeyDown}
          />
        </table>
      </div>
      {pager}
    </div>
  );
}
