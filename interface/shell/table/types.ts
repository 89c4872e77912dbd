import type { HTMLAttributes, ReactNode } from "react";
import type { ListSort, SortDirection } from "../data/listOrder";

export type { ListSort, SortDirection };

export type Row = Record<string, unknown>;

export interface Option {
  value: string;
  label: string;
}

export type EditorKind = "text" | "number" | "select" | "boolean";

export interface Column<R = Row> {
  key: string;
  header: ReactNode;
  width?: number | string;
  className?: string;
  sortable?: boolean;
  sortValue?: (row: R) => unknown;
  render?: (row: R) => ReactNode;
  inlineEditable?: true | { type: EditorKind; options?: Option[] };
  meta?: { options?: Option[] };
}

export interface ServerPagination {
  page: number;
  pageSize: number;
  total: number;
  /** The count stopped at `total`: the list has more rows than that. */
  more?: boolean;
  onPageChange(page: number): void;
  onPageSizeChange?(size: number): void;
  /**
   * The list's order as its query sorts it. With it a header click asks for
   * another order of the whole list (and its first page) instead of sorting
   * the loaded rows; only the columns named in `keys` can be chosen.
   */
  sort?: ServerSort;
}

export interface ServerSort {
  by: ListSort | null;
  keys: readonly string[];
  onChange(sort: ListSort): void;
}

export interface DataTableProps<R = Row> {
  columns: Column<R>[];
  rows: R[];
  empty?: ReactNode;
  rowKey?: (row: R, index: number) => string;
  pageSize?: number;
  selectable?: boolean;
  onSelectionChange?(ids: string[]): void;
  bulkActions?: ReactNode;
  maxSelection?: number;
  virtualizeThreshold?: number;
  estimatedRowHeight?: number;
  /** Height in pixels of the scroll area of a virtual list. */
  virtualHeight?: number;
  serverPagination?: ServerPagination;
  onRowClick?(row: R): void;
  onDelete?(row: R): void;
  onInlineEdit?(row: R, key: string, value: unknown): void;
  editable?: boolean;
  editableColumns?: string[];
  onCellEdit?(id: string, key: string, value: unknown): void | Promise<void>;
  rowClassName?(row: R, index: number): string | undefined;
  rowProps?(row: R, index: number): HTMLAttributes<HTMLTableRowElement> & Record<string, unknown>;
  /** How a raw field is shown when its column has no `render`; by default its text, "—" when missing. */
  formatValue?(value: unknown, key: string, row: R): ReactNode;
}
