import { useMemo, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useLatest } from "../components/useLatest";
import { TableSelectionBarContext, type TableSelectionBar } from "./selectionBarContext";

interface SelectionBarProps {
  count: number;
  /** The page's bulk actions. */
  actions: ReactNode;
  onClear(): void;
}

/**
 * The bar above a table while rows are selected: the count, the page's actions and a clear button.
 * A kit bulk bar among the actions brings its own count and clear; it claims the bar, so the
 * selection shows one count and one clear, never two bars.
 */
export function SelectionBar({ count, actions, onClear }: SelectionBarProps) {
  const { t } = useTranslation();
  const [claims, setClaims] = useState(0);
  const latestClear = useLatest(onClear);
  const bar = useMemo<TableSelectionBar>(
    () => ({
      clear: () => latestClear.current(),
      claim: () => {
        setClaims((c) => c + 1);
        return () => setClaims((c) => c - 1);
      },
    }),
    [latestClear],
  );
  const own = claims === 0;
  // The actions keep their place among the children, so a claim never remounts them.
  return (
    <TableSelectionBarContext.Provider value={bar}>
      <div className="table-bulk-bar" role={own ? "toolbar" : undefined}>
        {own && <span className="table-bulk-count">{`${count} ${t("common.selected")}`}</span>}
        {actions}
        {own && (
          <button type="button" aria-label={t("table.clearSelection")} onClick={onClear}>
            ✕
          </button>
        )}
      </div>
    </TableSelectionBarContext.Provider>
  );
}
