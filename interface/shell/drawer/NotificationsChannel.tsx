import { useCallback, useState } from "react";
import { useTranslation } from "react-i18next";
import { usePermissions } from "../permissions/usePermissions";
import { useToast } from "../notices/ToastProvider";
import { formatDateTime } from "../format";
import { markAllNotificationsRead, queryNotifications, type NotificationRecord } from "./notifications";
import { DataTable, type Column } from "../table";
import { SkeletonLines } from "./ChannelParts";
import { useLatestPage } from "./useLatestPage";

const PAGE_SIZE = 50;

export function NotificationsChannel({ userId, active }: { userId: string; active: boolean }) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const { canAccess } = usePermissions();
  const allowed = canAccess("notifications", "view");
  const mayWrite = canAccess("notifications", "edit");
  const [page, setPage] = useState(1);
  const fetchPage = useCallback(() => queryNotifications(userId, {}, page, PAGE_SIZE), [userId, page]);
  const { rows, total, loading, reload } = useLatestPage(fetchPage, active && allowed, "NotificationsChannel");

  if (!allowed) return <p className="muted">{t("common.noPermission")}</p>;

  const columns: Column<NotificationRecord>[] = [
    { key: "timestamp", header: t("auditLogPage.date"), render: (n) => formatDateTime(n.timestamp, i18n.language) },
    {
      key: "severity",
      header: "",
      render: (n) => <strong className={n.severity === "critical" ? "text-danger" : undefined}>{t(`notificationsPage.sev_${n.severity}`)}</strong>,
    },
    { key: "message", header: "", render: (n) => <span className={n.isRead ? "muted" : undefined}>{n.message}</span> },
  ];

  const markAll = async () => {
    try {
      await markAllNotificationsRead(userId);
      toast.success(t("common.success"));
      await reload();
    } catch (error) {
      toast.error(String(error instanceof Error ? error.message : error));
    }
  };

  return (
    <div className="drawer-channel" data-testid="notifications-channel">
      {mayWrite && (
        <button type="button" className="btn" onClick={markAll}>
          {t("notifications.markAllRead")}
        </button>
      )}
      {loading && rows.length === 0 ? (
        <SkeletonLines count={6} />
      ) : (
        <DataTable<NotificationRecord>
          columns={columns}
          rows={rows}
          rowKey={(n) => n.id}
          empty={t("notifications.empty")}
          rowClassName={(n) => (n.isRead ? "is-read" : undefined)}
          serverPagination={{ page, pageSize: PAGE_SIZE, total, onPageChange: setPage }}
        />
      )}
    </div>
  );
}
