// The recurring tab: templates with their actions, what falls due within a week, and the revenue forecast.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { History, Pause, Play, XCircle, Zap } from "lucide-react";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { Modal } from "../../shell/components/Modal";
import { Skeleton } from "../../shell/components/Skeleton";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { formatCurrency, formatDate, formatDateTime } from "../../shell/format";
import {
  cancelRecurringOrder, forecastRecurringRevenue, generateDueOrders, generateFromRecurring, getRecurringHistory,
  getUpcomingRecurring, listRecurringOrders, pauseRecurringOrder, resumeRecurringOrder,
  type ForecastMonth, type HistoryEntry, type RecurringOrder,
} from "../recurringOrders";
import { frequencyKey } from "../recurringSchedule";
import { errorText } from "../errorText";
import { statusLabel } from "./ordersExport";

const STATUS_STYLE: Record<string, [string, string]> = {
  active: ["orders.statusActive", "pill-completed"],
  paused: ["orders.statusPaused", "pill-inprogress"],
  cancelled: ["orders.statusCancelled2", "pill-cancelled"],
  completed: ["orders.statusCompleted", "pill-new"],
};

export interface RecurringOrdersTabProps {
  accountId: string;
  canEdit: boolean;
  /** Called after orders were generated, so that the orders list is read again. */
  onOrdersChanged(): void;
}

export function RecurringOrdersTab({ accountId, canEdit, onOrdersChanged }: RecurringOrdersTabProps) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const { confirm } = useConfirm();
  const [templates, setTemplates] = useState<RecurringOrder[]>([]);
  const [forecast, setForecast] = useState<ForecastMonth[]>([]);
  const [upcoming, setUpcoming] = useState<RecurringOrder[]>([]);
  const [loading, setLoading] = useState(true);
  const [history, setHistory] = useState<{ title: string; entries: HistoryEntry[] } | null>(null);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const [list, months] = await Promise.all([listRecurringOrders(accountId), forecastRecurringRevenue(accountId, 6)]);
      setTemplates(list);
      setForecast(months);
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setLoading(false);
    }
  }, [accountId]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    void load();
  }, [load]);
  useEffect(() => {
    getUpcomingRecurring(7, accountId).then(setUpcoming, () => setUpcoming([]));
  }, [templates, accountId]);

  const act = async (run: () => Promise<unknown>, done?: string, ordersChanged = false) => {
    try {
      await run();
      if (done) toast.success(t(done));
      await load();
      if (ordersChanged) onOrdersChanged();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const cancel = async (row: RecurringOrder) => {
    const yes = await confirm({ message: `${t("orders.cancelRecurring")}?`, danger: true, confirmText: t("common.confirm") });
    if (yes) await act(() => cancelRecurringOrder(row.id, accountId), "orders.recurringCancelled");
  };

  const generateDue = async () => {
    try {
      const entries = await generateDueOrders(accountId);
      if (entries.length === 0) {
        toast.notify(t("orders.generateDueEmpty"), "info");
        return;
      }
      toast.success(t("orders.generateDueSuccess", { count: entries.length }));
      await load();
      onOrdersChanged();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const showHistory = async (row: RecurringOrder) => {
    const title = row.contact_name || "—";
    try {
      setHistory({ title, entries: await getRecurringHistory(row.id, accountId) });
    } catch {
      setHistory({ title, entries: [] });
    }
  };

  const columns: Column<RecurringOrder>[] = [
    { key: "contact_name", header: t("orders.customer"), render: (r) => (r.contact_name ? <span translate="no">{r.contact_name}</span> : "—") },
    { key: "frequency", header: t("orders.frequency"), render: (r) => t(frequencyKey(r.frequency)) },
    { key: "next_due_date", header: t("orders.nextDue"), render: (r) => formatDate(r.next_due_date, i18n.language) },
    { key: "total_generated", header: t("orders.totalGenerated"), className: "num" },
    {
      key: "status", header: t("common.status"),
      render: (r) => {
        const [label, style] = STATUS_STYLE[r.status] ?? [null, ""];
        return <span className={`pill ${style}`}>{label ? t(label) : r.status}</span>;
      },
    },
    {
      key: "actions", header: t("common.actions"), width: 180, sortable: false,
      render: (r) => (
        <div className="row-actions">
          {canEdit && r.status === "active" && (
            <button type="button" className="icon-btn" title={t("orders.generateNow")} aria-label={t("orders.generateNow")}
              onClick={() => act(() => generateFromRecurring(r.id, accountId), undefined, true)}><Zap size={14} aria-hidden="true" /></button>
          )}
          {canEdit && r.status === "active" && (
            <button type="button" className="icon-btn" title={t("orders.pause")} aria-label={t("orders.pause")}
              onClick={() => act(() => pauseRecurringOrder(r.id, accountId), "orders.recurringPaused")}><Pause size={14} aria-hidden="true" /></button>
          )}
          {canEdit && r.status === "paused" && (
            <button type="button" className="icon-btn" title={t("orders.resume")} aria-label={t("orders.resume")}
              onClick={() => act(() => resumeRecurringOrder(r.id, accountId), "orders.recurringResumed")}><Play size={14} aria-hidden="true" /></button>
          )}
          <button type="button" className="icon-btn" title={t("orders.history")} aria-label={t("orders.history")} onClick={() => showHistory(r)}>
            <History size={14} aria-hidden="true" />
          </button>
          {canEdit && (r.status === "active" || r.status === "paused") && (
            <button type="button" className="icon-btn danger" title={t("orders.cancelRecurring")} aria-label={t("orders.cancelRecurring")}
              onClick={() => cancel(r)}><XCircle size={14} aria-hidden="true" /></button>
          )}
        </div>
      ),
    },
  ];

  if (loading && templates.length === 0) return <Skeleton variant="line" count={5} />;
  return (
    <div className="sales-page" data-testid="recurring-tab">
      {canEdit && (
        <div className="sales-toolbar">
          <button type="button" className="btn btn-primary" onClick={generateDue}>{t("orders.generateDue")}</button>
        </div>
      )}
      {templates.length === 0 ? (
        <p className="muted">{t("orders.noRecurring")}</p>
      ) : (
        <DataTable columns={columns} rows={templates} rowKey={(r) => r.id} />
      )}
      <h3 className="sales-section-title">{t("orders.upcomingTitle")}</h3>
      {upcoming.length === 0 ? (
        <p className="muted">{t("orders.upcomingEmpty")}</p>
      ) : (
        <ul className="upcoming-list" data-testid="upcoming-list">
          {upcoming.map((r) => (
            <li key={r.id}>
              <span translate="no">{r.contact_name || r.contact_id || "—"}</span>
              <span className="pill">{t(frequencyKey(r.frequency))}</span>
              <span>{formatDate(r.next_due_date, i18n.language)}</span>
            </li>
          ))}
        </ul>
      )}
      <h3 className="sales-section-title">{t("orders.revenueForecast")}</h3>
      <DataTable
        columns={[
          { key: "month", header: t("common.date") },
          { key: "revenue", header: t("orders.totalAmount"), className: "num", render: (m: ForecastMonth) => formatCurrency(m.revenue, "PLN", i18n.language) },
        ]}
        rows={forecast}
        rowKey={(m) => m.month}
      />
      <Modal open={!!history} title={<span translate="no">{history?.title ?? ""}</span>} onClose={() => setHistory(null)}>
        {history && history.entries.length === 0 && <p className="muted">{t("orders.historyEmpty")}</p>}
        {history && history.entries.length > 0 && (
          <DataTable
            columns={[
              { key: "status", header: t("orders.status"), render: (h: HistoryEntry) => statusLabel(h.status, t) },
              { key: "total_amount", header: t("orders.totalAmount"), className: "num", render: (h: HistoryEntry) => formatCurrency(h.total_amount, "PLN", i18n.language) },
              { key: "created_at", header: t("common.date"), render: (h: HistoryEntry) => formatDateTime(h.created_at, i18n.language) },
            ]}
            rows={history.entries}
            rowKey={(h) => h.id}
          />
        )}
      </Modal>
    </div>
  );
}
