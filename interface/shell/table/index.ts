export { DataTable, defaultFormatValue } from "./DataTable";
export { sortRows, compareValues, pageCount } from "./sortRows";
export { toggleOne, toggleAll, allSelected } from "./selection";
export type { Column, DataTableProps, EditorKind, ListSort, Option, Row, ServerPagination, ServerSort, SortDirection } from "./types";
