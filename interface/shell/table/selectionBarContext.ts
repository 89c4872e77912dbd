import { createContext } from "react";

/** What a table's selection bar offers the bulk bar a page puts into it. */
export interface TableSelectionBar {
  /** Clears the table's selection, as the table's own clear button does. */
  clear(): void;
  /** Takes the bar over: the table draws no count or clear of its own until the returned release. */
  claim(): () => void;
}

export const TableSelectionBarContext = createContext<TableSelectionBar | null>(null);
