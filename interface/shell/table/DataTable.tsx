import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { ChevronDown, ChevronUp } from "lucide-react";
import { useToast } from "../notices/ToastProvider";
import { useLatest } from "../components/useLatest";
import { TableBody } from "./TableBody";
import { ACTIONS_KEY, TableRow, type RowEvents } from "./TableRow";
import { SelectionBar } from "./SelectionBar";
import { TablePager } from "./TablePager";
import { allSelected, toggleAll, toggleOne } from "./selection";
import { pageCount, sortedPositions } from "./sortRows";
import type { Column, DataTableProps, Row, SortDirection } from "./types";
import { useCellEditing } from "./useCellEditing";
import "./table.css";

const NOTICE_MS = 5_000;
const IGNORED_TARGETS = new Set(["INPUT", "TEXTAREA", "SELECT"]);
export { defaultFormatValue } from "./TableRow";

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

  // The rows' handlers act on the table as last drawn; the object itself stays, so it never draws a row again.
  const latest = useLatest({ onRowClick: props.onRowClick, open: edit.open, selected, changeSelection, maxSelection });
  const events = useMemo<RowEvents<R>>(() => ({
    click: (row) => latest.current.onRowClick?.(row),
    focus: setFocused,
    toggle: (id) => {
      const { selected, changeSelection, maxSelection } = latest.current;
      const change = toggleOne(selected, id, maxSelection);
      changeSelection(change.next, change.limited);
    },
    openEditor: (target) => latest.current.open(target),
  }), [latest]);
  const selectLabel = t("table.selectRow");

  const renderRow = (index: number, virtualRow?: { className: string; measure: (el: Element | null) => void }) => {
    const row = shown[index];
    const at = positionAt(index);
    const id = props.rowKey ? props.rowKey(row, at) : String(at);
    return (
      <TableRow<R>
        key={id} row={row} index={index} id={id} columns={columns}
        selectable={selectable} selected={selected.has(id)} focused={focused === index} tabbable={focused === index || (focused < 0 && index === 0)}
        virtualClass={virtualRow?.className || undefined} pageClass={props.rowClassName?.(row, at)} extra={props.rowProps?.(row, at)}
        editor={edit.editing?.rowIndex === index ? edit : null} isEditable={edit.isEditable} formatValue={props.formatValue} language={i18n.language}
        selectLabel={selectLabel} events={events} rowEls={rowEls} pendingFocus={pendingFocus} measure={virtualRow?.measure}
      />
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
