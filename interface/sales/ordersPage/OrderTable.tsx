// The orders list: one page of orders with its columns, row actions and the bulk bar.
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Pencil, Plus, Printer, Repeat, Trash2 } from "lucide-react";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { BulkActionBar, type BulkResult } from "../../shell/components/BulkActionBar";
import { EmptyState } from "../../shell/components/EmptyState";
import { useLatest } from "../../shell/components/useLatest";
import { textsOnce } from "../../shell/i18n/textsOnce";
import { formatCurrency, formatDate } from "../../shell/format";
import { sortableKeys } from "../../shell/data/listOrder";
import { ORDER_LIST_ORDER, ORDER_STATUSES, orderName, orderPriorityKey, type OrderListRow, type VipData } from "../orders";
import { runOrdersBulkAction, type OrdersBulkAction } from "../ordersBulk";
import { ParcelIllustration } from "../salesIllustrations";
import { statusLabel } from "./ordersExport";
import type { OrdersList } from "./useOrdersList";

export interface OrderTableProps {
  accountId: string;
  list: OrdersList;
  canEdit: boolean;
  showVip: boolean;
  vip: VipData;
  onEdit(row: OrderListRow): void;
  onDelete(row: OrderListRow): void;
  onPrintJob(row: OrderListRow): void;
  onMakeRecurring(row: OrderListRow): void;
  /** Opens the dialog of a new order: the empty list's first action. */
  onAdd(): void;
}

const SORTABLE = sortableKeys(ORDER_LIST_ORDER);

export function OrderTable({ accountId, list, canEdit, showVip, vip, onEdit, onDelete, onPrintJob, onMakeRecurring, onAdd }: OrderTableProps) {
  const { t, i18n } = useTranslation();
  const [selected, setSelected] = useState<string[]>([]);
  const [target, setTarget] = useState("in_progress");
  const [epoch, setEpoch] = useState(0);
  const vipPercent = vip.percent;

  // Made again only when the language, the rights or the VIP terms change: a keystroke in the
  // search box draws no row again. The row buttons call the page's latest handlers.
  const handlers = useLatest({ onEdit, onDelete, onPrintJob, onMakeRecurring });
  const columns = useMemo((): Column<OrderListRow>[] => {
    const text = textsOnce(t);
    const status = textsOnce((s) => statusLabel(s, text));
    return [
      { key: "order_number", header: t("orders.orderNumber"), className: "cell-nowrap", render: (r) => <span translate="no">{orderName(r)}</span> },
      { key: "customer_name", header: t("orders.customer"), render: (r) => <span translate="no">{r.customer_name}</span> },
      {
        key: "status", header: t("orders.status"),
        render: (r) => <span className={`pill pill-${r.status.replace(/_/g, "")}`}>{status(r.status)}</span>,
      },
      { key: "priority", header: t("orders.priority"), render: (r) => text(orderPriorityKey(r.priority)) },
      {
        key: "total_amount", header: t("orders.totalAmount"), className: "num",
        render: (r) => (
          <>
            {formatCurrency(r.total_amount, r.currency || "PLN", i18n.language)}
            {showVip && Number(r.contact_vip) === 1 && <> <span className="pill pill-vip">{`VIP -${vipPercent}%`}</span></>}
          </>
        ),
      },
      {
        key: "vip_discount_applied", header: t("orders.vipDiscount"),
        render: (r) => (r.vip_discount_applied > 0 ? <span className="pill pill-vip">{`-${r.vip_discount_applied}%`}</span> : "—"),
      },
      { key: "due_date", header: t("orders.dueDate"), render: (r) => formatDate(r.due_date, i18n.language) },
      {
        key: "actions", header: t("common.actions"), width: 200, sortable: false,
        render: (r) => (
          <div className="row-actions">
            {canEdit && (r.status === "new" || r.status === "in_progress") && (
              <button type="button" className="icon-btn" title={text("orders.createPrintJob")} onClick={() => handlers.current.onPrintJob(r)}>
                <Printer size={14} aria-hidden="true" />{text("orders.createPrintJob")}
              </button>
            )}
            {canEdit && (
              <>
                <button type="button" className="icon-btn" title={text("orders.makeRecurring")} aria-label={text("orders.makeRecurring")} onClick={() => handlers.current.onMakeRecurring(r)}>
                  <Repeat size={14} aria-hidden="true" />
                </button>
                <button type="button" className="icon-btn" title={text("orders.edit")} aria-label={text("orders.edit")} onClick={() => handlers.current.onEdit(r)}>
                  <Pencil size={14} aria-hidden="true" />
                </button>
                <button type="button" className="icon-btn danger" title={text("common.delete")} aria-label={text("common.delete")} onClick={() => handlers.current.onDelete(r)}>
                  <Trash2 size={14} aria-hidden="true" />
                </button>
              </>
            )}
          </div>
        ),
      },
    ];
  }, [t, i18n, showVip, vipPercent, canEdit, handlers]);

  const runBulk = (action: string, ids: string[]): Promise<BulkResult> =>
    runOrdersBulkAction(accountId, action as OrdersBulkAction, ids, target);
  const clearSelection = () => {
    setSelected([]);
    setEpoch((e) => e + 1);
  };

  if (list.failed) return <EmptyState title={t("common.listReadFailed")} />;
  if (list.rows.length === 0 && !list.loading) {
    // A search that finds nothing is no reason to offer the first order.
    const first = canEdit && !list.search.trim() && (
      <button type="button" className="btn btn-primary" onClick={onAdd}><Plus size={14} aria-hidden="true" /> {t("orders.empty.action")}</button>
    );
    return <EmptyState illustration={<ParcelIllustration />} title={t("orders.empty.title")} hint={t("orders.empty.hint")} action={first || undefined} />;
  }
  const bulk = canEdit && selected.length > 0 && (
    <div className="sales-toolbar">
      <label className="sales-check">
        {t("bulk.selectStatus")}:
        <select style={{ width: 160 }} value={target} onChange={(e) => setTarget(e.target.value)} data-testid="bulk-status">
          {ORDER_STATUSES.map((s) => <option key={s} value={s}>{statusLabel(s, t)}</option>)}
        </select>
      </label>
      <BulkActionBar
        selectedCount={selected.length}
        selectedIds={selected}
        actions={[
          { id: "status_change", label: t("bulk.statusChange") },
          { id: "delete", label: t("bulk.delete"), variant: "danger", requiresConfirm: true },
        ]}
        onAction={runBulk}
        onClear={clearSelection}
        onSettled={() => {
          clearSelection();
          void list.reload();
        }}
      />
    </div>
  );
  return (
    <DataTable
      key={epoch}
      columns={columns}
      rows={list.rows}
      rowKey={(r) => r.id}
      selectable={canEdit}
      onSelectionChange={setSelected}
      bulkActions={bulk || undefined}
      serverPagination={{
        page: list.page, pageSize: list.pageSize, total: list.total, more: list.more, onPageChange: list.setPage, onPageSizeChange: list.setPageSize,
        sort: { by: list.sort, keys: SORTABLE, onChange: list.setSort },
      }}
    />
  );
}
