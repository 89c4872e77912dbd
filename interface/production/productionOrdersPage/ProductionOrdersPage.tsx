// The production plan: orders to make models, paged and searched in SQL, with a
// printer and window taken from the auto-schedule for a new unassigned order.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, Pencil, Plus, Trash2 } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { PageHeader } from "../../shell/components/PageHeader";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatCount, formatDateTime } from "../../shell/format";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { errorText } from "../../shell/notices/errorText";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { useAutoSchedule } from "../../planning/useAutoSchedule";
import { storeAutoSchedule } from "../autoScheduledOrder";
import {
  allProductionOrders, deleteProductionOrder, emptyProductionOrderForm, isoToLocalInput, loadPrinterChoices, loadProductionOrders,
  PRODUCTION_ORDER_ORDER, shouldAutoSchedule, type ProductionOrderForm, type ProductionOrderRow,
} from "../productionOrders";
import { sortableKeys, type ListSort } from "../../shell/data/listOrder";
import { ProductionOrderDialog } from "./ProductionOrderDialog";
import { priorityText, statusText } from "./orderTexts";
import "../productionPages.css";

const PILL: Record<string, string> = { in_progress: "prod-pill-inprogress", finished: "prod-pill-finished", cancelled: "prod-pill-cancelled" };

const formOf = (r: ProductionOrderRow): ProductionOrderForm => ({
  order_id: r.order_id ?? "", model_id: r.model_id ?? "", printer_id: r.printer_id ?? "", quantity: r.quantity, status: r.status,
  priority: r.priority, scheduled_start: isoToLocalInput(r.scheduled_start), scheduled_end: isoToLocalInput(r.scheduled_end),
  notes: r.notes ?? "", external_cost: r.external_cost ?? 0, external_cost_currency: r.external_cost_currency || "PLN",
});

export default function ProductionOrdersPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const autoSchedule = useAutoSchedule();
  const accountId = user?.id ?? null;
  const canEdit = canAccess("production_orders", "edit");
  const canDelete = canAccess("production_orders", "delete");
  const [rows, setRows] = useState<ProductionOrderRow[]>([]);
  const [counted, setCounted] = useState({ total: 0, more: false });
  const [sort, setSort] = useState<ListSort | null>(null);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(50);
  const [search, setSearch] = useState("");
  const [loading, setLoading] = useState(true);
  const [dialog, setDialog] = useState<{ id: string | null; form: ProductionOrderForm; row?: ProductionOrderRow } | null>(null);

  const latest = useRef(0);
  const load = useCallback(async () => {
    if (!accountId) return;
    // Keystrokes may overtake each other: only the newest read is shown.
    const mine = ++latest.current;
    setLoading(true);
    try {
      const list = await loadProductionOrders(accountId, { page, pageSize, search, sort });
      if (mine !== latest.current) return;
      setRows(list.rows);
      setCounted({ total: list.total, more: list.more ?? false });
    } catch (error) {
      if (mine === latest.current) toast.error(errorText(error, t));
    } finally {
      if (mine === latest.current) setLoading(false);
    }
  }, [accountId, page, pageSize, search, sort]); // eslint-disable-line react-hooks/exhaustive-deps -- the notice texts do not reload the list

  useEffect(() => {
    void load();
  }, [load]);
  if (!accountId) return null;

  const saved = async (id: string, form: ProductionOrderForm, isNew: boolean) => {
    setDialog(null);
    await load();
    if (!shouldAutoSchedule(isNew, form, autoSchedule.enabled)) return;
    const result = await autoSchedule.triggerAutoSchedule(id).catch(() => null);
    const printerId = await storeAutoSchedule(accountId, id, result).catch(() => null);
    if (printerId) {
      const printers = await loadPrinterChoices(accountId).catch(() => []);
      const name = printers.find((p) => p.id === printerId)?.name ?? printerId;
      toast.success(`${t("agents.autoScheduleSuccess")} ${name}`);
      await load();
    } else toast.error(t("agents.autoScheduleFailed"));
  };
  const remove = async (r: ProductionOrderRow) => {
    if (!(await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") }))) return;
    try {
      await deleteProductionOrder(accountId, r.id);
      await load();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  const exportAll = async () => {
    try {
      const all = await allProductionOrders(accountId);
      await exportToExcel("production_orders", t("productionOrders.title"), all.map((r) => ({
        [t("productionOrders.order")]: r.order_number ?? "", [t("jobsPage.model")]: r.model_name ?? "", [t("jobsPage.printer")]: r.printer_name ?? "",
        [t("jobsPage.quantity")]: r.quantity, [t("common.status")]: statusText(t, r.status), [t("productionOrders.priority")]: priorityText(t, r.priority),
        [t("productionOrders.start")]: r.scheduled_start ?? "", [t("productionOrders.end")]: r.scheduled_end ?? "",
      })), [14, 22, 18, 10, 14, 12, 18, 18]);
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const dash = (v: string | null) => (v ? <span translate="no">{v}</span> : "—");
  const columns: Column<ProductionOrderRow>[] = [
    { key: "order_number", header: t("productionOrders.order"), render: (r) => dash(r.order_number) },
    { key: "model_name", header: t("jobsPage.model"), render: (r) => dash(r.model_name) },
    { key: "printer_name", header: t("jobsPage.printer"), render: (r) => dash(r.printer_name) },
    { key: "quantity", header: t("jobsPage.quantity"), className: "prod-num", render: (r) => formatCount(r.quantity, i18n.language) },
    { key: "status", header: t("common.status"), render: (r) => <span className={`prod-pill ${PILL[r.status] ?? "prod-pill-planned"}`}>{statusText(t, r.status)}</span> },
    { key: "priority", header: t("productionOrders.priority"), render: (r) => priorityText(t, r.priority) },
    { key: "scheduled_start", header: t("productionOrders.start"), render: (r) => (r.scheduled_start ? formatDateTime(r.scheduled_start, i18n.language) : "—") },
    {
      key: "actions", header: t("common.actions"), width: 100, sortable: false,
      render: (r) => (
        <div className="prod-actions">
          {canEdit && <button type="button" className="prod-icon-btn" title={t("productionOrders.edit")} aria-label={t("productionOrders.edit")} onClick={() => setDialog({ id: r.id, form: formOf(r), row: r })}><Pencil size={14} aria-hidden="true" /></button>}
          {canDelete && <button type="button" className="prod-icon-btn danger" title={t("common.delete")} aria-label={t("common.delete")} onClick={() => remove(r)}><Trash2 size={14} aria-hidden="true" /></button>}
        </div>
      ),
    },
  ];
  const actions = (
    <div className="prod-row">
      <input className="search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={search} onChange={(e) => { setSearch(e.target.value); setPage(1); }} />
      <button type="button" className="btn" disabled={counted.total === 0} onClick={exportAll}><Download size={14} aria-hidden="true" /> {t("common.exportXlsx")}</button>
      {canEdit && <button type="button" className="btn btn-primary" onClick={() => setDialog({ id: null, form: emptyProductionOrderForm() })}><Plus size={14} aria-hidden="true" /> {t("productionOrders.add")}</button>}
    </div>
  );
  let body;
  if (loading && rows.length === 0) body = <Skeleton variant="line" count={8} />;
  else if (counted.total === 0 && !search) body = <EmptyState title={t("productionOrders.empty")} hint={t("productionOrders.emptyHint")} />;
  else {
    body = (
      <DataTable columns={columns} rows={rows} rowKey={(r) => r.id} pageSize={pageSize}
        serverPagination={{
          page, pageSize, ...counted, onPageChange: setPage, onPageSizeChange: (size) => { setPageSize(size); setPage(1); },
          sort: { by: sort, keys: sortableKeys(PRODUCTION_ORDER_ORDER), onChange: setSort },
        }} />
    );
  }
  return (
    <div className="prod-page">
      <PageHeader title={t("productionOrders.title")} subtitle={t("productionOrders.subtitle")} actions={actions} />
      {body}
      {dialog && (
        <ProductionOrderDialog accountId={accountId} id={dialog.id} initial={dialog.form} row={dialog.row} onClose={() => setDialog(null)}
          onSaved={(id, form) => void saved(id, form, dialog.id === null)} />
      )}
    </div>
  );
}
