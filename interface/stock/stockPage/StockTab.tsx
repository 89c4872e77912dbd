// The stock list: search, edit, delete, export and selling from stock.
import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Pencil, ShoppingCart, Trash2 } from "lucide-react";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { formatCount, formatCurrency } from "../../shell/format";
import { errorText } from "../../shell/notices/errorText";
import { STOCK_EXPORT_WIDTHS, deleteStockRow, filterStockRows, listStockRows, stockSheetRows, stockValue, type StockRow } from "../stockRows";
import { useAccountRows } from "../useAccountRows";
import { SellDialog } from "./SellDialog";
import { StockEditDialog } from "./StockEditDialog";

export interface StockTabProps {
  accountId: string;
  search: string;
  /** Rises each time the page's export button is pressed. */
  exportRequest: number;
  lastMutation: number;
  onMutate(): void;
}

export function StockTab({ accountId, search, exportRequest, lastMutation, onMutate }: StockTabProps) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const { confirm } = useConfirm();
  const { canAccess } = usePermissions();
  const canEdit = canAccess("stock", "edit");
  const { data: rows, loading, reload } = useAccountRows(() => listStockRows(accountId), [] as StockRow[], [accountId, lastMutation],
    (error) => toast.error(errorText(error, t)));
  const [selling, setSelling] = useState<StockRow | null>(null);
  const [editing, setEditing] = useState<StockRow | null>(null);
  const shown = useMemo(() => filterStockRows(rows, search), [rows, search]);

  // The export covers every loaded row, whatever the search shows.
  const exported = useRef(exportRequest);
  useEffect(() => {
    if (exportRequest === exported.current) return;
    exported.current = exportRequest;
    exportToExcel("stock", t("stock.title"), stockSheetRows(rows, t), STOCK_EXPORT_WIDTHS).catch((error: unknown) => toast.error(errorText(error, t)));
  }, [exportRequest]); // eslint-disable-line react-hooks/exhaustive-deps

  const changed = () => {
    onMutate();
    void reload();
  };
  const remove = async (row: StockRow) => {
    if (!(await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") }))) return;
    try {
      await deleteStockRow(accountId, row.id);
      changed();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const money = (v: number) => formatCurrency(v, "PLN", i18n.language);
  const columns: Column<StockRow>[] = [
    { key: "model_name", header: t("stock.model"), render: (r) => (r.model_name ? <span translate="no">{r.model_name}</span> : "—") },
    { key: "quantity", header: t("stock.quantity"), className: "num", render: (r) => formatCount(r.quantity, i18n.language) },
    { key: "unit_cost", header: t("stock.unitCost"), className: "num", render: (r) => money(r.unit_cost) },
    { key: "unit_price", header: t("stock.unitPrice"), className: "num", render: (r) => money(r.unit_price) },
    { key: "value", header: t("stock.totalValue"), className: "num", sortValue: stockValue, render: (r) => money(stockValue(r)) },
    { key: "shelf_location", header: t("stock.location"), render: (r) => (r.shelf_location ? <span translate="no">{r.shelf_location}</span> : "—") },
    {
      key: "actions", header: t("common.actions"), sortable: false, width: 150,
      render: (r) => canEdit && (
        <div className="stock-row-actions">
          <button type="button" className="stock-icon-btn" onClick={() => setSelling(r)} disabled={r.quantity < 1}>
            <ShoppingCart size={14} aria-hidden="true" /> {t("stock.sell")}
          </button>
          <button type="button" className="stock-icon-btn" title={t("stock.edit")} aria-label={t("stock.edit")} onClick={() => setEditing(r)}>
            <Pencil size={14} aria-hidden="true" />
          </button>
          <button type="button" className="stock-icon-btn danger" title={t("common.delete")} aria-label={t("common.delete")} onClick={() => void remove(r)}>
            <Trash2 size={14} aria-hidden="true" />
          </button>
        </div>
      ),
    },
  ];

  let body;
  if (loading && rows.length === 0) body = <Skeleton variant="line" count={6} />;
  else if (shown.length === 0) body = <EmptyState title={t(rows.length === 0 ? "stock.empty" : "stock.noMatches")} hint={t("stock.emptyHint")} />;
  else body = <DataTable columns={columns} rows={shown} rowKey={(r) => r.id} rowProps={(r) => ({ "data-stock-id": r.id })} />;
  return (
    <div className="stock-tab" data-testid="stock-list">
      {body}
      <SellDialog accountId={accountId} row={selling} onClose={() => setSelling(null)} onSold={() => { setSelling(null); changed(); }} />
      <StockEditDialog accountId={accountId} row={editing} onClose={() => setEditing(null)} onSaved={() => { setEditing(null); changed(); }} />
    </div>
  );
}
